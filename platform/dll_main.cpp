// The library's load hook on Windows: keeps the module handle and installs
// the out-of-memory handler, on every call whatever the reason.
#include <windows.h>

#include "platform/module_path.h"
#include "platform/out_of_memory.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD /*reason*/, LPVOID /*reserved*/) {
    platform::setModuleHandle(instance);
    platform::installOutOfMemoryHandler();
    return TRUE;
}
