#include "engine/parabolic_sine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

using fx::parabolicSine;

TEST(ParabolicSine, QuadrantPointsAreExact) {
    struct Case {
        uint32_t phase;
        int32_t expected;
    };
    const Case cases[] = {
        {0u, -(1 << 30)},          // -1 at the start of the cycle
        {1u << 30, 0},             // a quarter
        {1u << 31, 1 << 30},       // +1 at half a cycle
        {3u << 30, 0},             // three quarters
        {0xFFFFFFFFu, -(1 << 30)}  // the cycle closes on itself
    };
    for (const Case& c : cases) EXPECT_EQ(parabolicSine(c.phase), c.expected) << "phase " << c.phase;
}

TEST(ParabolicSine, IsContinuousAndFollowsMinusCosine) {
    // Each quadrant is its own parabola: a wrong sign or orientation shows up
    // as a jump at a quadrant edge (steps of 2^20 move it by at most 2^21)
    // or as a large error against -cos.
    const double twoPi = 6.283185307179586;
    int32_t previous = parabolicSine(0);
    for (uint64_t p = 1 << 20; p < (uint64_t{1} << 32); p += 1 << 20) {
        const int32_t value = parabolicSine(static_cast<uint32_t>(p));
        EXPECT_LE(std::abs(int64_t{value} - previous), int64_t{1} << 22) << "phase " << p;
        const double reference = -std::cos(twoPi * static_cast<double>(p) / 4294967296.0);
        EXPECT_NEAR(value / 1073741824.0, reference, 0.06) << "phase " << p;
        previous = value;
    }
}

}  // namespace
