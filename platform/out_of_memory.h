// The report for a failed object creation: a box, then the process ends.
#pragma once

#include <cstddef>
#include <new>

namespace platform {

[[noreturn]] void reportOutOfMemory();

// Windows: the DLL's own runtime is static, so the load hook installs this as
// the process new-handler of that runtime. Linux shares the C++ runtime with
// its host, so a global handler would change the host: the plug-in's objects
// derive from ReportsOutOfMemory instead.
void installOutOfMemoryHandler();

struct ReportsOutOfMemory {
    static void* operator new(std::size_t size) {
        if (void* p = ::operator new(size, std::nothrow)) return p;
        reportOutOfMemory();
    }
    static void operator delete(void* p) noexcept { ::operator delete(p); }
};

}  // namespace platform
