// A top-level X11 window of the UI's own, for hosts that show the UI through
// ui:showInterface instead of giving it a parent: fixed in size, titled, and
// closed by the window manager's close button, which the UI reads at idle.
#pragma once

#include <X11/Xlib.h>

#include "gui/x11_connection.h"
#include "platform/out_of_memory.h"

namespace lv2ui {

class TopLevelWindow : public platform::ReportsOutOfMemory {
public:
    TopLevelWindow() = default;
    ~TopLevelWindow();
    TopLevelWindow(const TopLevelWindow&) = delete;
    TopLevelWindow& operator=(const TopLevelWindow&) = delete;

    // Makes and maps the window; false when there is no server or it fails.
    bool create(int width, int height, const char* title);
    // The window as the toolkit's parent handle.
    void* handle() const;
    // True once the user asked the window manager to close it; takes only
    // the window's own close requests off the queue.
    bool closeRequested();

private:
    gui::x11::Connection connection;
    Display* display = nullptr;
    ::Window window = 0;
    Atom deleteWindow = 0;
};

}  // namespace lv2ui
