#include "rotary_editor/rotary_editor.h"

#include <bit>
#include <cstring>

#include "gui/anim_knob.h"
#include "gui/on_off_button.h"
#include "gui/switches.h"
#include "rotary_editor/rotary_layout.h"

using namespace rotary_editor;

RotaryEditor::RotaryEditor(gui::EditorHost* host) : GUIEditor(host) {
    face = new CBitmap(kFaceBitmap);
    rect = {0, 0, face->getWidth(), face->getHeight()};
}

RotaryEditor::~RotaryEditor() {
    // A host may destroy the plug-in with the window still open.
    if (frame) close();
    face->forget();
}

bool RotaryEditor::open(void* parentWindow) {
    if (frame) close();  // a second open without a close: start again
    GUIEditor::open(parentWindow);
    // Values recorded before this point are read below from the plug-in;
    // anything recorded from here on reaches the controls at the first idle.
    for (auto& word : pendingMask) word.store(0, std::memory_order_relaxed);

    auto* speedStrip = new CBitmap(kSpeedSwitchBitmap);
    auto* lever = new CBitmap(kOnOffBitmap);
    auto* knob = new CBitmap(kKnobBitmap);
    knob->setTransparentColor(kKnobKey);

    frame = new CFrame({0, 0, face->getWidth(), face->getHeight()}, parentWindow, this);
    frame->setBackground(face);
    for (const ControlRow& row : kControls) {
        const CRect place = controlRect(row);
        const CPoint corner{place.left, place.top};
        CControl* control = nullptr;
        switch (row.kind) {
            case Kind::kSpeedSwitch:
                control = new CVerticalSwitch(place, this, row.index, kSpeedFrames, kSpeedFrameHeight,
                                              kSpeedFrames, speedStrip, corner);
                break;
            case Kind::kKnob:
                control = new CAnimKnob(place, this, row.index, kKnobFrames, kKnobSize, knob, corner);
                control->setTransparency(true);
                break;
            case Kind::kOnOff:
                control = new COnOffButton(place, this, row.index, lever);
                break;
        }
        control->setValue(host->storedValue(row.index));
        controls[row.index] = control;
        frame->addView(control);
    }
    setKnobMode(kLinearMode);

    // Every view that draws a bitmap holds its own reference.
    speedStrip->forget();
    lever->forget();
    knob->forget();
    isOpen.store(true, std::memory_order_release);
    return true;
}

void RotaryEditor::close() {
    isOpen.store(false, std::memory_order_release);
    if (frame) {
        // Takes the controls with it.
        frame->forget();
        frame = nullptr;
    }
    std::memset(static_cast<void*>(controls), 0, sizeof(controls));
    GUIEditor::close();
}

void RotaryEditor::setParameter(int index, float value) {
    if (index < 0 || index >= kNumControls) return;
    pendingValue[index].store(std::bit_cast<std::uint32_t>(value), std::memory_order_relaxed);
    pendingMask[index / 32].fetch_or(1u << (index % 32), std::memory_order_release);
}

void RotaryEditor::applyPendingValues() {
    for (int w = 0; w < kPendingWords; ++w) {
        std::uint32_t bits = pendingMask[w].exchange(0, std::memory_order_acquire);
        while (bits) {
            const int index = w * 32 + std::countr_zero(bits);
            bits &= bits - 1;
            const float value = std::bit_cast<float>(pendingValue[index].load(std::memory_order_relaxed));
            if (controls[index]) controls[index]->setValue(value);
        }
    }
}

void RotaryEditor::idle() {
    if (isOpen.load(std::memory_order_relaxed)) applyPendingValues();
    GUIEditor::idle();
}

void RotaryEditor::valueChanged(CControl* control) {
    // A drag can outlive the window by one event when the host closes it.
    if (!isOpen.load(std::memory_order_relaxed)) return;
    const long tag = control->getTag();
    if (tag < 0 || tag >= kNumControls) return;
    // The stored value (a switch's position, for one) comes back through
    // setParameter.
    host->changedByUser(static_cast<int>(tag), control->getValue());
    control->setDirty();
}
