// The plug-in's own connection to the X server, shared by all of its windows
// in the process and closed with the last of them. The host's connection is
// never used: its events belong to the host's loop.
//
// While the connection is open, the X errors on it are counted instead of
// handled by Xlib's default, which exits the process: a host that destroys
// its window (and our child with it) before closing the editor must not die
// of our next request. Errors of other connections go on to the handler that
// was installed before.
#pragma once

#include <X11/Xlib.h>

namespace gui::x11 {

// One use of the shared connection. display() is null when there is no
// server (no DISPLAY, or it does not answer). Used on the host's
// user-interface thread only, like everything of the editor.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* display() const { return held; }

private:
    Display* held = nullptr;
};

// Tells whether the requests sent after its construction failed.
class ErrorCheck {
public:
    explicit ErrorCheck(Display* display);
    // Waits until the server has answered everything sent so far; true when
    // none of it failed.
    bool passed();

private:
    Display* display;
    unsigned long errorsBefore;
};

}  // namespace gui::x11
