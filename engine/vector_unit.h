// Whether the processor has AVX2. The tonewheel advance uses its 256-bit
// integer operations, the phasers 128-bit ones (both channels in one
// register) from the instruction sets every AVX2 processor has. Each of
// those routines has a portable twin that computes the same integers; an
// organ asks once, when it is made, and keeps its choice. Tests switch the
// vector unit off to compare the two.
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

// Tests only: organs made afterwards take the portable paths.
inline void disableForTests() { enabledFlag() = false; }

}  // namespace vector_unit

// Read when an organ (its wheel bank and its routine table) is made.
inline bool vectorUnitAvailable() { return vector_unit::enabledFlag(); }
