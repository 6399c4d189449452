// Whether the processor offers the 256-bit integer vector unit (AVX2) that
// the hot loops use when present. Both paths compute the same integers; the
// portable one runs everywhere else, and tests switch the vector unit off to
// compare the two.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#define VARNOXEL_VECTOR_PATH 1
#endif

namespace vector_unit {

inline bool& enabledFlag() {
    static bool enabled = [] {
#ifdef VARNOXEL_VECTOR_PATH
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
#else
        return false;
#endif
    }();
    return enabled;
}

// Tests only: engines made afterwards take the portable paths.
inline void disableForTests() { enabledFlag() = false; }

}  // namespace vector_unit

// Read when an engine is made.
inline bool vectorUnitAvailable() { return vector_unit::enabledFlag(); }
