// The editor's window: the top container, its frame buffer and its back
// end. Views are drawn only at idle, and only those that changed.
#pragma once

#include <memory>

#include "gui/frame_buffer.h"
#include "gui/view_container.h"
#include "gui/window_backend.h"

class GUIEditor;

class CFrame : public CViewContainer, private gui::WindowEvents {
public:
    // Creates the child window of parent, sized to size (headless without a
    // parent).
    CFrame(const CRect& size, void* parent, GUIEditor* editor);
    ~CFrame() override;

    GUIEditor* getEditor() const { return editor; }
    gui::WindowBackend& getBackend() { return *backend; }
    const gui::FrameBuffer& getFrameBuffer() const { return buffer; }

    // true: the next idle redraws the whole window.
    void setDirty(bool state = true) override { wholeWindowDirty = state; }
    bool isDirty() const override { return wholeWindowDirty; }

    // Draws what changed since the last idle and shows it.
    void idle();
    // Lets the back end deliver what its window system queued.
    void pumpEvents();
    // The view that has the mouse until the button goes up, or until a second
    // button goes down, if any.
    CView* getMouseTarget() const { return target; }

private:
    // The changed parts of one idle; merged into one when there are many.
    struct Region {
        static constexpr int kMaxRects = 16;
        CRect rects[kMaxRects];
        int count = 0;
        void add(const CRect& r);
    };

    void windowMouseDown(CPoint where, long buttons) override;
    void windowMouseMoved(CPoint where, long buttons) override;
    void windowMouseUp(CPoint where, long buttons) override;
    void windowExposed(const CRect& area) override;
    // Ends the drag; a drag cut short by the window's end is told so first.
    void endDrag(bool cutShort);

    GUIEditor* editor;
    gui::FrameBuffer buffer;
    std::unique_ptr<gui::WindowBackend> backend;
    bool wholeWindowDirty = true;
    CView* target = nullptr;
    CPoint targetOrigin;
    CPoint lastWhere;  // of the drag, in the target's coordinates
};
