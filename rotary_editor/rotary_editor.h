// The cabinet's window: its face, the speed switch, a lever each for bypass
// and the switch mode, and a knob for every other control, kept in step
// with the plug-in's values in both directions.
#pragma once

#include <atomic>
#include <cstdint>

#include "gui/gui_editor.h"
#include "gui/control.h"
#include "rotary/parameters.h"

class RotaryEditor : public GUIEditor, public CControlListener {
public:
    static constexpr int kNumControls = rotary::kNumParams;

    explicit RotaryEditor(gui::EditorHost* host);
    ~RotaryEditor() override;

    bool open(void* parentWindow) override;
    void close() override;
    void idle() override;
    // From the plug-in, on whatever thread changed the parameter (the audio
    // thread for a MIDI speed switch): only records the normalized value for
    // the next idle (no lock, no allocation, no call).
    void setParameter(int index, float value) override;

    void valueChanged(CControl* control) override;

    // What the window shows, for tests.
    CControl* getControl(int index) const {
        return index >= 0 && index < kNumControls ? controls[index] : nullptr;
    }
    bool windowIsOpen() const { return isOpen.load(std::memory_order_acquire); }

private:
    void applyPendingValues();

    CBitmap* face = nullptr;
    CControl* controls[kNumControls] = {};
    std::atomic<bool> isOpen{false};

    // The hand-over from setParameter to idle: the latest value of each
    // parameter and one bit per parameter that has a value waiting.
    static constexpr int kPendingWords = (kNumControls + 31) / 32;
    std::atomic<std::uint32_t> pendingValue[kNumControls] = {};
    std::atomic<std::uint32_t> pendingMask[kPendingWords] = {};
    static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
};
