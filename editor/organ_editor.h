// The plug-in's window: background, two tab rows, the Manual and Global
// panels, the Upper, Lower and Pedal pages, and one control per parameter,
// kept in step with the plug-in's stored values in both directions. It
// knows its host only as a gui::EditorHost, so every plug-in format shows
// the same window.
#pragma once

#include <atomic>
#include <cstdint>

#include "editor/editor_layout.h"
#include "gui/control.h"
#include "gui/gui_editor.h"
#include "gui/switches.h"

class OrganEditor : public GUIEditor, public CControlListener {
public:
    static constexpr int kNumControls = 74;
    static constexpr int kNumPanels = 2;
    static constexpr int kNumPages = 3;

    explicit OrganEditor(gui::EditorHost* host);
    ~OrganEditor() override;

    bool open(void* parentWindow) override;
    void close() override;
    void idle() override;
    // From the plug-in, on whatever thread changed the parameter: only
    // records the value for the next idle (no lock, no allocation, no call).
    void setParameter(int index, float value) override;

    void valueChanged(CControl* control) override;

    // What the window shows, for tests.
    int getCurrentPanel() const { return currentPanel; }
    int getCurrentPage() const { return currentPage; }
    CControl* getControl(int index) const {
        return index >= 0 && index < kNumControls ? controls[index] : nullptr;
    }
    CViewContainer* getPanel(int i) const { return panels[i]; }
    CViewContainer* getPage(int i) const { return pages[i]; }
    CHorizontalSwitch* getPanelTabs() const { return panelTabs; }
    CHorizontalSwitch* getPageTabs() const { return pageTabs; }
    bool windowIsOpen() const { return isOpen.load(std::memory_order_acquire); }

private:
    void addControls(CViewContainer* container, const editor::ControlRow* rows, int count, int indexOffset);
    CBitmap* openBitmap(long id) const { return bitmaps[id - editor::kFirstBitmap]; }
    void applyPendingValues();
    void showPanel(int panel);
    void showPage(int page);

    CBitmap* background = nullptr;
    CBitmap* bitmaps[editor::kOpenBitmaps] = {};
    CControl* controls[kNumControls] = {};
    CViewContainer* panels[kNumPanels] = {};
    CViewContainer* pages[kNumPages] = {};
    CHorizontalSwitch* panelTabs = nullptr;
    CHorizontalSwitch* pageTabs = nullptr;
    int currentPanel = 0;
    int currentPage = 0;
    std::atomic<bool> isOpen{false};

    // The hand-over from setParameter to idle: the latest value of each
    // parameter and one bit per parameter that has a value waiting. Controls
    // are touched only on the user-interface thread, at idle.
    static constexpr int kPendingWords = (kNumControls + 31) / 32;
    std::atomic<std::uint32_t> pendingValue[kNumControls] = {};
    std::atomic<std::uint32_t> pendingMask[kPendingWords] = {};
    static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
};
