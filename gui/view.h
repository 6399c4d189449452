// Something drawn in the window. A view's rectangle is in its container's
// coordinates; views are reference counted and owned by the container that
// holds them.
#pragma once

#include "gui/draw_context.h"
#include "gui/geometry.h"
#include "gui/reference_counter.h"

class CFrame;
class CViewContainer;

// What a view does with a mouse press.
enum class MouseAnswer {
    kIgnored,   // not for this view
    kHandled,   // done with the press
    kTracking,  // wants the moves and the release until the button goes up
};

class CView : public CReferenceCounter {
public:
    explicit CView(const CRect& size) : size(size) { ++live; }
    ~CView() override { --live; }
    // Views in existence, for leak checks (user-interface thread only).
    static int liveCount() { return live; }

    virtual void draw(CDrawContext& /*context*/) { setDirty(false); }
    // True when the view must be drawn again at the next idle.
    virtual bool isDirty() const { return dirty; }
    virtual void setDirty(bool state = true) { dirty = state; }

    // Mouse events, with where in the coordinates of the view's container.
    virtual MouseAnswer onMouseDown(CPoint /*where*/, long /*buttons*/) { return MouseAnswer::kIgnored; }
    virtual void onMouseMoved(CPoint /*where*/, long /*buttons*/) {}
    virtual void onMouseUp(CPoint /*where*/, long /*buttons*/) {}

    virtual CViewContainer* asContainer() { return nullptr; }

    const CRect& getViewSize() const { return size; }
    CFrame* getFrame() const { return frame; }
    void setFrame(CFrame* newFrame) { frame = newFrame; }

    void setTransparency(bool state) { transparent = state; }
    bool getTransparency() const { return transparent; }

protected:
    CRect size;
    CFrame* frame = nullptr;
    bool dirty = false;
    bool transparent = false;

private:
    static inline int live = 0;
};
