// The editor base of the toolkit: the window rectangle, the frame, the idle
// step and the process-wide knob mode. Whatever it tells its host goes
// through a gui::EditorHost, so the same editor serves every plug-in format.
#pragma once

#include <atomic>

#include "gui/editor_host.h"
#include "gui/frame.h"
#include "platform/out_of_memory.h"

class GUIEditor : public platform::ReportsOutOfMemory {
public:
    explicit GUIEditor(gui::EditorHost* host) : host(host) {}
    virtual ~GUIEditor();
    GUIEditor(const GUIEditor&) = delete;
    GUIEditor& operator=(const GUIEditor&) = delete;

    // The window's rectangle, from (0, 0).
    const CRect& getRect() const { return rect; }
    // The base's open step: records the parent window.
    virtual bool open(void* parentWindow);
    virtual void close();
    bool hasParent() const { return systemWindow != nullptr; }
    // The idle step: delivers pending window events, then redraws what
    // changed, unless the toolkit is already inside its own idle step.
    virtual void idle();
    virtual void update() {}
    virtual void postUpdate() {}
    virtual bool onWheel(float /*distance*/) { return false; }
    // A parameter's stored value, from the plug-in after every change.
    virtual void setParameter(int /*index*/, float /*value*/) {}
    // Asks for the whole window at the next idle.
    virtual void draw(CRect* /*area*/) {
        if (frame) frame->setDirty();
    }
    // The idle step during a mouse drag: the controls move even when the
    // host sends no idle calls, and the host gets its turn.
    virtual void doIdleStuff();

    static int getKnobMode() { return knobMode.load(std::memory_order_relaxed); }
    static void setKnobMode(int mode) { knobMode.store(mode, std::memory_order_relaxed); }

    // Around a drag, with the control's tag.
    void beginEdit(long tag) { host->beginEdit(tag); }
    void endEdit(long tag) { host->endEdit(tag); }
    // Tells the host that the editor draws without a window, and where.
    void announceHeadlessSurface(VarnoxelHeadlessSurface* surface) { host->headlessSurface(surface); }

    CFrame* getFrame() const { return frame; }

protected:
    gui::EditorHost* host;
    CRect rect;
    CFrame* frame = nullptr;
    void* systemWindow = nullptr;

private:
    bool insideIdle = false;
    static std::atomic<int> knobMode;
};
