/*
 * Builds the organ's window from the layout tables, swaps its panels and pages, and carries values
 * both ways between controls and plug-in. User changes go from valueChanged to the host at once;
 * values from the plug-in are parked in atomics by setParameter and reach the controls in idle.
 * The frame holds one panel and one page at a time, and the editor itself keeps the detached ones
 * until close releases them.
 */
#include "editor/organ_editor.h"

#include <bit>
#include <cstring>

#include "gui/anim_knob.h"
#include "gui/on_off_button.h"

using namespace editor;

OrganEditor::OrganEditor(gui::EditorHost* host) : GUIEditor(host) {
    // Held from construction to destruction, unlike the other bitmaps, because the window's size
    // is taken from it before any open.
    background = new CBitmap(kBackgroundBitmap);
    rect = {0, 0, background->getWidth(), background->getHeight()};
}

OrganEditor::~OrganEditor() {
    // A host may destroy the plug-in with the window still open.
    if (frame) close();
    background->forget();
}

bool OrganEditor::open(void* parentWindow) {
    if (frame) close();  // a second open without a close: start again
    GUIEditor::open(parentWindow);
    // Values recorded before this point are read below from the plug-in;
    // anything recorded from here on reaches the controls at the first idle.
    for (auto& word : pendingMask) word.store(0, std::memory_order_relaxed);

    // These references last only until the end of open, so everything that calls openBitmap has to
    // run before the release loop below.
    for (long id = kFirstBitmap; id <= kLastBitmap; ++id) bitmaps[id - kFirstBitmap] = new CBitmap(id);
    openBitmap(kKnobBitmap)->setTransparentColor(kKnobKey);

    const int width = background->getWidth();
    const int height = background->getHeight();
    frame = new CFrame({0, 0, width, height}, parentWindow, this);
    frame->setBackground(background);

    CBitmap* manual = openBitmap(kManualPanelBitmap);
    CRect panelRect{0, 0, manual->getWidth(), manual->getHeight()};
    panels[0] = new CViewContainer(panelRect, frame, manual);
    // Only the first panel and page are added to the frame below; the others are built and filled
    // now, so that a tab change merely swaps containers.
    panels[1] = new CViewContainer(panelRect, frame, openBitmap(kGlobalPanelBitmap));
    CRect pageRect{0, kPageTop, width, height};
    pages[0] = new CViewContainer(pageRect, frame, openBitmap(kManualPageBitmap));
    pages[1] = new CViewContainer(pageRect, frame, openBitmap(kManualPageBitmap));
    pages[2] = new CViewContainer(pageRect, frame, openBitmap(kPedalPageBitmap));

    pageTabs =
        new CHorizontalSwitch(kPageTabsRect, this, kTagPageTabs, kPageTabCount, kTabHeight, kPageTabCount,
                              openBitmap(kPageTabsBitmap), {kPageTabsRect.left, kPageTabsRect.top});
    pageTabs->setValue(0.0f);
    frame->addView(pageTabs);
    panelTabs =
        new CHorizontalSwitch(kPanelTabsRect, this, kTagPanelTabs, kPanelTabCount, kTabHeight, kPanelTabCount,
                              openBitmap(kPanelTabsBitmap), {kPanelTabsRect.left, kPanelTabsRect.top});
    panelTabs->setValue(0.0f);
    frame->addView(panelTabs);

    frame->addView(pages[0]);
    currentPage = 0;
    frame->addView(panels[0]);
    currentPanel = 0;

    addControls(panels[0], kManualPanelRows, std::size(kManualPanelRows), 0);
    addControls(panels[1], kGlobalPanelRows, std::size(kGlobalPanelRows), 0);
    addControls(pages[0], kManualPageRows, std::size(kManualPageRows), 0);
    addControls(pages[1], kManualPageRows, std::size(kManualPageRows), kLowerIndexOffset);
    addControls(pages[2], kPedalPageRows, std::size(kPedalPageRows), 0);

    setKnobMode(kLinearMode);

    // Every view that draws a bitmap holds its own reference.
    for (CBitmap*& bitmap : bitmaps) {
        bitmap->forget();
        bitmap = nullptr;
    }
    // Set last, once all controls exist, because idle applies pending values and valueChanged acts
    // only while this is true.
    isOpen.store(true, std::memory_order_release);
    return true;
}

// Creates one control per row and registers it under its parameter index, which is also its tag.
// The offset lets one table serve two pages: row 13 becomes parameter 33 on the Lower page. Rows
// plus offset must stay below kNumControls, as nothing checks the index here.
void OrganEditor::addControls(CViewContainer* container, const ControlRow* rows, int count, int indexOffset) {
    for (int i = 0; i < count; ++i) {
        const ControlRow& row = rows[i];
        const int index = row.index + indexOffset;
        CBitmap* bitmap = openBitmap(row.bitmap);
        CPoint corner{row.rect.left, row.rect.top};
        CControl* control = nullptr;
        switch (row.kind) {
            case Kind::kVerticalSwitch:
                control = new CVerticalSwitch(row.rect, this, index, row.frames, row.frameHeight, row.frames,
                                              bitmap, corner);
                break;
            case Kind::kAnimKnob:
                control = new CAnimKnob(row.rect, this, index, row.frames, row.frameHeight, bitmap, corner);
                break;
            case Kind::kOnOffButton:
                control = new COnOffButton(row.rect, this, index, bitmap);
                break;
        }
        controls[index] = control;
        control->setValue(host->storedValue(index));
        if (row.kind == Kind::kAnimKnob) control->setTransparency(true);
        container->addView(control);
    }
}

void OrganEditor::close() {
    isOpen.store(false, std::memory_order_release);
    for (int p = 0; p < kNumPanels; ++p) {
        // A detached panel belongs to no frame, so it is released here; the attached one is left
        // to the frame, as forgetting it here as well would release it twice.
        if (p != currentPanel && panels[p]) panels[p]->forget();
        panels[p] = nullptr;
    }
    for (int p = 0; p < kNumPages; ++p) {
        if (p != currentPage && pages[p]) pages[p]->forget();
        pages[p] = nullptr;
    }
    if (frame) {
        // Takes the attached panel and page, the tabs and the controls with it.
        frame->forget();
        frame = nullptr;
    }
    panelTabs = pageTabs = nullptr;
    // The controls went with their containers, and applyPendingValues takes a null entry to mean
    // that there is nothing to update.
    std::memset(static_cast<void*>(controls), 0, sizeof(controls));
    GUIEditor::close();
}

// Can run on another thread than idle, so it touches no control. The value is stored before its
// bit is set with release order, and the acquire exchange in applyPendingValues then sees it.
// Index 40 sets bit 8 of word 1. Several values for one index between two idles collapse into the
// latest.
void OrganEditor::setParameter(int index, float value) {
    if (index < 0 || index >= kNumControls) return;
    pendingValue[index].store(std::bit_cast<std::uint32_t>(value), std::memory_order_relaxed);
    pendingMask[index / 32].fetch_or(1u << (index % 32), std::memory_order_release);
}

void OrganEditor::applyPendingValues() {
    for (int w = 0; w < kPendingWords; ++w) {
        // Takes and clears the whole word in one step, so a bit set after this is kept for the
        // next idle.
        std::uint32_t bits = pendingMask[w].exchange(0, std::memory_order_acquire);
        while (bits) {
            int index = w * 32 + std::countr_zero(bits);
            // Clears the lowest set bit, so the loop runs once per changed parameter.
            bits &= bits - 1;
            float value = std::bit_cast<float>(pendingValue[index].load(std::memory_order_relaxed));
            if (controls[index]) controls[index]->setValue(value);
        }
    }
}

void OrganEditor::idle() {
    if (isOpen.load(std::memory_order_relaxed)) applyPendingValues();
    GUIEditor::idle();
}

void OrganEditor::showPanel(int panel) {
    if (panel == currentPanel) return;
    panelTabs->setValue(static_cast<float>(panel));
    frame->removeView(panels[currentPanel], false);  // back to the editor, not freed
    frame->addView(panels[panel]);
    // Must always name the attached panel, because close relies on it to decide which ones to
    // release itself.
    currentPanel = panel;
    frame->setDirty();
}

void OrganEditor::showPage(int page) {
    if (page == currentPage) return;
    // Three tabs lie at 0, 0.5 and 1, hence the division by the last page's number.
    pageTabs->setValue(static_cast<float>(page) / 2.0f);
    frame->removeView(pages[currentPage], false);
    frame->addView(pages[page]);
    currentPage = page;
    frame->setDirty();
}

void OrganEditor::valueChanged(CControl* control) {
    // A drag can outlive the window by one event when the host closes it.
    if (!isOpen.load(std::memory_order_relaxed)) return;
    const long tag = control->getTag();
    const float value = control->getValue();
    if (tag == kTagPanelTabs) {
        showPanel(value >= 0.5f ? 1 : 0);
    } else if (tag == kTagPageTabs) {
        // The inverse of the scaling in showPage: 0.5 gives 1.5 and so page 1, while 1 gives 3,
        // which the next line brings back to page 2.
        int page = static_cast<int>(3.0f * value);
        showPage(page >= 3 ? 2 : (page < 0 ? 0 : page));
    } else if (tag >= 0 && tag < kNumControls) {
        // The stored, quantised value comes back through setParameter.
        host->changedByUser(static_cast<int>(tag), value);
        control->setDirty();
    }
}
