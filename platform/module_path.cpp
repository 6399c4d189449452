#include "platform/module_path.h"

#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <climits>
#include <cstdlib>
#endif

namespace platform {

#ifdef _WIN32
namespace {
HMODULE ownModule = nullptr;
}

void setModuleHandle(void* module) { ownModule = static_cast<HMODULE>(module); }

void* moduleHandle() { return ownModule; }

bool moduleFilePath(char* buffer, std::size_t size) {
    if (size == 0) return false;
    buffer[0] = 0;
    DWORD n = GetModuleFileNameA(ownModule, buffer, static_cast<DWORD>(size));
    // A full buffer means the path was cut.
    if (n == 0 || n >= size) {
        buffer[0] = 0;
        return false;
    }
    return true;
}
#else
bool moduleFilePath(char* buffer, std::size_t size) {
    if (size == 0) return false;
    buffer[0] = 0;
    Dl_info info{};
    static const int anchor = 0;
    if (dladdr(&anchor, &info) == 0 || info.dli_fname == nullptr) return false;
    // The loader keeps the name the host passed to dlopen, which may be
    // relative to a working directory the host changes later.
    char resolved[PATH_MAX];
    const char* name = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
    std::size_t n = std::strlen(name);
    if (n >= size) return false;
    std::memcpy(buffer, name, n + 1);
    return true;
}
#endif

}  // namespace platform
