/*
 * Creates a fixed-size X11 window that serves as parent for the editor, and polls for its close
 * request instead of running an event loop. The display and window fields tell the other methods
 * whether there is anything to act on, so create must succeed before handle is of use.
 */
#include "lv2/ui/top_level_window.h"

#include <X11/Xutil.h>

#include <cstdint>

namespace lv2ui {

bool TopLevelWindow::create(int width, int height, const char* title) {
    display = connection.display();
    if (!display) return false;
    gui::x11::ErrorCheck check(display);
    const int screen = DefaultScreen(display);
    // No events selected: the window manager's close request comes anyway,
    // and everything else happens in the editor's child window.
    window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 0, BlackPixel(display, screen),
                                 BlackPixel(display, screen));
    if (!window || !check.passed()) {
        // A zero window keeps the destructor and closeRequested from using a failed one.
        window = 0;
        return false;
    }
    // The window manager keeps it at the editor's one size.
    XSizeHints* hints = XAllocSizeHints();
    if (hints) {
        // Equal minimum and maximum sizes rule out resizing; if the allocation fails, the window
        // merely goes without hints.
        hints->flags = PMinSize | PMaxSize;
        hints->min_width = hints->max_width = width;
        hints->min_height = hints->max_height = height;
        XSetWMNormalHints(display, window, hints);
        XFree(hints);
    }
    XStoreName(display, window, title);
    deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    // Without this protocol, a window manager would typically close the window by cutting the
    // client's connection.
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XMapWindow(display, window);
    XFlush(display);
    return true;
}

TopLevelWindow::~TopLevelWindow() {
    if (!display || !window) return;
    gui::x11::ErrorCheck check(display);
    XDestroyWindow(display, window);
    check.passed();
    XEvent event;
    // Discards client messages still queued for the destroyed window.
    while (XCheckTypedWindowEvent(display, window, ClientMessage, &event)) {
    }
}

void* TopLevelWindow::handle() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)); }

bool TopLevelWindow::closeRequested() {
    if (!display || !window) return false;
    bool requested = false;
    XEvent event;
    // The queue is drained completely, so two pending close requests give a single true.
    while (XCheckTypedWindowEvent(display, window, ClientMessage, &event))
        if (static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) requested = true;
    return requested;
}

}  // namespace lv2ui
