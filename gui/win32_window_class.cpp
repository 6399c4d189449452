#include "gui/win32_window_class.h"

#include <cstdio>

#include "platform/module_path.h"

namespace gui::win32 {

char WindowClass::className[64] = {};
int WindowClass::users = 0;

WindowClass::WindowClass(WNDPROC procedure) {
    instance = static_cast<HINSTANCE>(platform::moduleHandle());
    if (!instance) instance = GetModuleHandleA(nullptr);  // linked into a program, not loaded as a library
    if (users == 0) {
        // Two copies of the library (from two folders) in one host each need
        // a class of their own: the name carries the module.
        std::snprintf(className, sizeof className, "VarnoxelFrame%p", static_cast<void*>(instance));
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512) /* IDC_ARROW */);
        windowClass.lpszClassName = className;
        if (!RegisterClassExA(&windowClass)) return;
    }
    ++users;
    registered = true;
}

WindowClass::~WindowClass() {
    if (registered && --users == 0) UnregisterClassA(className, instance);
}

}  // namespace gui::win32
