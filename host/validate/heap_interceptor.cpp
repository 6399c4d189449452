// The heap interceptor of varnoxel-host: every heap call of the process,
// the plug-in's included, passes here and is counted for the thread that
// asked for counting (host/heap_counter.h).
//
// On Linux a plug-in shares the process's C library, so replacing malloc and
// its relatives in the executable catches its calls too. Under a sanitizer,
// which owns malloc itself, the sanitizer's allocation hooks do the same.
// On Windows each DLL built with a static runtime has a heap of its own that
// nothing in the host can see, so there is no interceptor there at all.
#include "host/heap_counter.h"

#if defined(__linux__)

#include <cerrno>
#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VARNOXEL_HEAP_HOOKS 1
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#undef VARNOXEL_HEAP_HOOKS
#define VARNOXEL_HEAP_HOOKS 1
#endif
#endif

#if defined(VARNOXEL_HEAP_HOOKS)

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                            std::size_t),
                                                         void (*freeHook)(const volatile void*));

namespace {

void onMalloc(const volatile void*, std::size_t) {
    host::heap::markInterceptorActive();
    host::heap::noteAllocation();
}

void onFree(const volatile void* p) {
    if (p != nullptr) host::heap::noteRelease();
}

[[maybe_unused]] const int installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);

}  // namespace

#else

// glibc's own entries, under the names it exports for exactly this use.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);
}

namespace {

inline void counted() noexcept {
    host::heap::markInterceptorActive();
    host::heap::noteAllocation();
}

inline bool powerOfTwo(std::size_t n) { return n != 0 && (n & (n - 1)) == 0; }

void* allocateOrThrow(std::size_t size) {
    if (size == 0) size = 1;
    for (;;) {
        counted();
        if (void* p = __libc_malloc(size)) return p;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

void* allocateAlignedOrThrow(std::size_t size, std::align_val_t alignment) {
    if (size == 0) size = 1;
    for (;;) {
        counted();
        if (void* p = __libc_memalign(static_cast<std::size_t>(alignment), size)) return p;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

inline void release(void* p) noexcept {
    if (p == nullptr) return;
    host::heap::noteRelease();
    __libc_free(p);
}

}  // namespace

// Exported from the executable, so that every library of the process binds
// to these rather than to the C library's.
#define VARNOXEL_EXPORT __attribute__((visibility("default")))

extern "C" {

VARNOXEL_EXPORT void* malloc(std::size_t size) {
    counted();
    return __libc_malloc(size);
}

VARNOXEL_EXPORT void* calloc(std::size_t count, std::size_t size) {
    counted();
    return __libc_calloc(count, size);
}

VARNOXEL_EXPORT void* realloc(void* p, std::size_t size) {
    counted();
    if (p != nullptr) host::heap::noteRelease();
    return __libc_realloc(p, size);
}

VARNOXEL_EXPORT void free(void* p) { release(p); }

VARNOXEL_EXPORT void* memalign(std::size_t alignment, std::size_t size) {
    counted();
    return __libc_memalign(alignment, size);
}

VARNOXEL_EXPORT void* aligned_alloc(std::size_t alignment, std::size_t size) {
    counted();
    return __libc_memalign(alignment, size);
}

VARNOXEL_EXPORT int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    if (!powerOfTwo(alignment) || alignment % sizeof(void*) != 0) return EINVAL;
    counted();
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}

}  // extern "C"

VARNOXEL_EXPORT void* operator new(std::size_t size) { return allocateOrThrow(size); }
VARNOXEL_EXPORT void* operator new[](std::size_t size) { return allocateOrThrow(size); }
VARNOXEL_EXPORT void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocateOrThrow(size);
    } catch (...) {
        return nullptr;
    }
}
VARNOXEL_EXPORT void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocateOrThrow(size);
    } catch (...) {
        return nullptr;
    }
}
VARNOXEL_EXPORT void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateAlignedOrThrow(size, alignment);
}
VARNOXEL_EXPORT void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateAlignedOrThrow(size, alignment);
}
VARNOXEL_EXPORT void operator delete(void* p) noexcept { release(p); }
VARNOXEL_EXPORT void operator delete[](void* p) noexcept { release(p); }
VARNOXEL_EXPORT void operator delete(void* p, std::size_t) noexcept { release(p); }
VARNOXEL_EXPORT void operator delete[](void* p, std::size_t) noexcept { release(p); }
VARNOXEL_EXPORT void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
VARNOXEL_EXPORT void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
VARNOXEL_EXPORT void operator delete(void* p, std::align_val_t) noexcept { release(p); }
VARNOXEL_EXPORT void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
VARNOXEL_EXPORT void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
VARNOXEL_EXPORT void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }

#endif  // VARNOXEL_HEAP_HOOKS
#endif  // __linux__
