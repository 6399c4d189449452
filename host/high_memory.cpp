#include "host/high_memory.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#ifdef _WIN64
#include <windows.h>
#endif

namespace host {

#ifdef _WIN64
namespace {

constexpr std::uintptr_t kLow = std::uintptr_t{1} << 32;
constexpr std::uintptr_t kGranularity = 0x10000;  // where a reservation may start

bool isLow(const void* p) { return reinterpret_cast<std::uintptr_t>(p) < kLow; }

// Every free region below 4 GiB, reserved and never released.
void reserveLowRegions() {
    MEMORY_BASIC_INFORMATION info;
    for (std::uintptr_t at = kGranularity; at < kLow;) {
        if (VirtualQuery(reinterpret_cast<void*>(at), &info, sizeof info) == 0) break;
        const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(info.BaseAddress);
        const std::uintptr_t end = base + info.RegionSize;
        if (info.State == MEM_FREE) {
            const std::uintptr_t from = (base + kGranularity - 1) & ~(kGranularity - 1);
            const std::uintptr_t to = end < kLow ? end : kLow;
            if (from < to) VirtualAlloc(reinterpret_cast<void*>(from), to - from, MEM_RESERVE, PAGE_NOACCESS);
        }
        at = end;
    }
}

// The room left in a heap's low segments, taken in falling sizes until the
// heap answers from above; the blocks are kept. Bounded: the low segments
// are a few MiB.
template <typename Allocate, typename Release>
bool fillLowHeap(Allocate allocate, Release release) {
    for (std::size_t size : {65536u, 4096u, 256u, 16u}) {
        void* p = nullptr;
        for (int i = 0; i < (1 << 20) && (p = allocate(size)) != nullptr && isLow(p); ++i) {
        }
        if (p == nullptr || isLow(p)) return false;
        release(p);
    }
    return true;
}

}  // namespace

std::string applyHighMemoryRequest() {
    const char* asked = std::getenv("VARNOXEL_HOST_HIGH_MEMORY");
    if (asked == nullptr || *asked == 0) return {};
    reserveLowRegions();
    const HANDLE processHeap = GetProcessHeap();
    // The C runtime's heap (malloc and new, also the plug-in's) and the
    // process heap of the system's own calls.
    const bool runtime =
        fillLowHeap([](std::size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
    const bool process = fillLowHeap([&](std::size_t n) { return HeapAlloc(processHeap, 0, n); },
                                     [&](void* p) { HeapFree(processHeap, 0, p); });
    if (!runtime || !process) return "VARNOXEL_HOST_HIGH_MEMORY: the heap still answers below 4 GiB";
    return {};
}
#else
std::string applyHighMemoryRequest() {
    const char* asked = std::getenv("VARNOXEL_HOST_HIGH_MEMORY");
    if (asked == nullptr || *asked == 0) return {};
    return "VARNOXEL_HOST_HIGH_MEMORY works only in the 64-bit Windows build";
}
#endif

}  // namespace host
