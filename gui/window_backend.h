// Where the frame buffer becomes a window: the one interface between the
// toolkit and a window system. A back end makes a child window of the
// host's parent, shows regions of the frame buffer in it, and delivers mouse
// events with their modifier keys to the frame.
#pragma once

#include <memory>

#include "gui/frame_buffer.h"
#include "gui/geometry.h"

struct VarnoxelHeadlessSurface;

namespace gui {

// What a window system tells the frame. Points are in window coordinates;
// buttons carries the mouse buttons and modifier keys (MouseButtons).
class WindowEvents {
public:
    virtual void windowMouseDown(CPoint where, long buttons) = 0;
    virtual void windowMouseMoved(CPoint where, long buttons) = 0;
    virtual void windowMouseUp(CPoint where, long buttons) = 0;
    // The window lost what it showed of area (it was covered, or is new).
    virtual void windowExposed(const CRect& area) = 0;

protected:
    ~WindowEvents() = default;
};

class WindowBackend {
public:
    virtual ~WindowBackend() = default;
    // Puts this region of the frame buffer on the screen.
    virtual void show(const CRect& area) = 0;
    // While on, the window gets the mouse even outside itself (drags).
    virtual void captureMouse(bool on) = 0;
    // Delivers what the window system has queued; called at every idle, for
    // systems whose events do not come through the host's own loop.
    virtual void pumpEvents() {}
    // The headless back end's description of itself, for the host.
    virtual VarnoxelHeadlessSurface* headlessSurface() { return nullptr; }
    // The window system's handle of the child window (an X11 window id, a
    // Win32 HWND), for hosts that embed it by handle; null without a window.
    virtual void* nativeWindow() const { return nullptr; }
};

// A window for parent, the host's handle; without a parent, or where no
// window can be made, the headless back end, which draws into the frame
// buffer only.
std::unique_ptr<WindowBackend> createWindowBackend(void* parent, const FrameBuffer& buffer,
                                                   WindowEvents& events);

// The window system's back end for a real parent; null when there is none.
std::unique_ptr<WindowBackend> createNativeBackend(void* parent, const FrameBuffer& buffer,
                                                   WindowEvents& events);

}  // namespace gui
