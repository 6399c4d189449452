/*
 * Turns a wheel position into a pitch factor: setup picks one slope for each side of the centre,
 * and factorQ17 scales the deflection by it.
 */
#include "engine/pitch_wheel.h"

#include "engine/fixed_point.h"

void PitchWheel::setup(int32_t mode) {
    static constexpr int32_t kCoefficients[4][2] = {{0, 0}, {5462, 5462}, {8620, 32883}, {5462, 65765}};
    const int row = mode < -1 ? 0 : mode > 2 ? 3 : mode + 1;
    up = kCoefficients[row][0];
    down = kCoefficients[row][1];
}

int32_t PitchWheel::factorQ17(int32_t position) const {
    // Fourth-order series of 2^(x / 2^28), x the deflection in octaves.
    const int32_t t = position - 8192;
    // Full deflection at 5462 is 8192 * 5462, about 2^28 / 6: a sixth of an octave.
    const int32_t x = t * (t >= 0 ? up : down);
    const int32_t h1 = fx::hi32(x, 82619100);
    const int32_t h2 = fx::hi32(x, h1 + 29798541);
    const int32_t h3 = fx::hi32(x, h2 + 8060664);
    const int32_t h4 = fx::hi32(x, h3 + 1453635);
    return h4 + fx::kQ17One;
}
