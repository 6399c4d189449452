// The back end without a window: everything but the screen. Regions are
// "shown" by counting them; mouse events come from whoever drives it (tests,
// or a host through the surface).
#pragma once

#include "gui/window_backend.h"
#include "surface/headless_surface.h"

namespace gui {

class HeadlessBackend : public WindowBackend {
public:
    HeadlessBackend(const FrameBuffer& buffer, WindowEvents& events);

    void show(const CRect& area) override;
    void captureMouse(bool on) override { captured = on; }
    VarnoxelHeadlessSurface* headlessSurface() override { return &surface; }

    void mouseDown(CPoint where, long buttons) { events.windowMouseDown(where, buttons); }
    void mouseMoved(CPoint where, long buttons) { events.windowMouseMoved(where, buttons); }
    void mouseUp(CPoint where, long buttons) { events.windowMouseUp(where, buttons); }

    bool isCaptured() const { return captured; }
    // The union of what was shown since the last call.
    CRect takeShownArea();

private:
    const FrameBuffer& buffer;
    WindowEvents& events;
    VarnoxelHeadlessSurface surface{};
    CRect shownArea;
    bool captured = false;
};

}  // namespace gui
