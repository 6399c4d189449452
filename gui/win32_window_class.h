// The window class of the editor's child windows: registered when the
// module's first window is made, unregistered when its last one is gone, so
// that the library can be unloaded whenever no window is open. Used on the
// host's user-interface thread only.
#pragma once

#include <windows.h>

namespace gui::win32 {

class WindowClass {
public:
    explicit WindowClass(WNDPROC procedure);
    ~WindowClass();
    WindowClass(const WindowClass&) = delete;
    WindowClass& operator=(const WindowClass&) = delete;

    // Null when the class could not be registered.
    const char* name() const { return registered ? className : nullptr; }
    HINSTANCE module() const { return instance; }

private:
    static char className[64];
    static int users;
    HINSTANCE instance;
    bool registered = false;
};

}  // namespace gui::win32
