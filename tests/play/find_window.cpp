/*
 * Searches the direct children of the default root window for the first whose name equals the
 * title, over a connection opened for this one call.
 */
#include "tests/play/find_window.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <string>

namespace x11_lookup {

void* findWindow(const std::string& title) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    ::Window root, parent, *children = nullptr, found = 0;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            if (XFetchName(display, children[i], &name) && name) {
                if (title == name) found = children[i];
                XFree(name);
            }
        }
        if (children) XFree(children);
    }
    XCloseDisplay(display);
    // A window id is a number, not an address; 0, when nothing matched, becomes null.
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(found));
}

}  // namespace x11_lookup
