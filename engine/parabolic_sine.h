// A sine made of two parabolas, for the slow oscillators (the key-click sweep
// and the modulation LFO), where a table lookup would cost more than it gives.
#pragma once

#include <cstdint>

#include "engine/fixed_point.h"

namespace fx {

// Phase (2^32 = one cycle) to Q30: -1 at phase 0, 0 at a quarter, +1 at half
// a cycle, 0 at three quarters; an approximation of minus the cosine.
constexpr int32_t parabolicSine(uint32_t phase) {
    // x runs over a half cycle twice per cycle, so x^2 is one parabola per
    // half cycle; the top two bits choose its sign and orientation.
    const int32_t x = static_cast<int32_t>(phase << 1);
    const int32_t t = hi32(x, x);  // 0 .. 2^30
    const uint32_t quadrant = phase >> 30;
    return (quadrant == 1 || quadrant == 2) ? kQ30One - t : t - kQ30One;
}

}  // namespace fx
