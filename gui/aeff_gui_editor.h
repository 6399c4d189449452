// The editor base of the toolkit: the window rectangle, the frame, the idle
// step, the process-wide knob mode, and the host's edit notifications.
#pragma once

#include <atomic>

#include "gui/frame.h"
#include "vst/aeff_editor.h"
#include "vst/audio_effect.h"
#include "vst/headless_surface.h"

class AEffGUIEditor : public AEffEditor {
public:
    // Registers itself as effect's editor; the effect owns it from then on.
    explicit AEffGUIEditor(AudioEffect* effect);
    ~AEffGUIEditor() override;

    bool getRect(ERect** rect) override;
    // The base's open step: records the parent window.
    bool open(void* parentWindow) override;
    void close() override;
    // The idle step: delivers pending window events, then redraws what
    // changed, unless the toolkit is already inside its own idle step.
    void idle() override;
    virtual void update() {}
    virtual void postUpdate() {}
    bool setKnobMode(VstInt32 mode) override;
    virtual bool onWheel(float /*distance*/) { return false; }
    // A parameter's stored value, from the plug-in after every change.
    virtual void setParameter(VstInt32 /*index*/, float /*value*/) {}
    // Asks for the whole window at the next idle.
    virtual void draw(ERect* /*area*/) {
        if (frame) frame->setDirty();
    }
    // The idle step during a mouse drag: the controls move even when the
    // host sends no idle calls, and the host hears audioMasterIdle.
    virtual void doIdleStuff();

    static VstInt32 getKnobMode() { return knobMode.load(std::memory_order_relaxed); }

    // Around a drag: audioMasterBeginEdit and audioMasterEndEdit with the tag.
    void beginEdit(VstInt32 tag);
    void endEdit(VstInt32 tag);
    // Tells the host that the editor draws without a window, and where.
    void announceHeadlessSurface(VarnoxelHeadlessSurface* surface);

    CFrame* getFrame() const { return frame; }

protected:
    VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr);

    ERect rect{};
    CFrame* frame = nullptr;

private:
    bool insideIdle = false;
    static std::atomic<VstInt32> knobMode;
};
