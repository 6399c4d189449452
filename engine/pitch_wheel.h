// The pitch wheel: a Q17 pitch factor from the 14-bit wheel position.
#pragma once

#include <cstdint>

class PitchWheel {
public:
    // Coefficients by wheel mode -1..2 (no effect, +-2 semitones, 1.2 up and
    // an octave down, 2 semitones up and 37203/131072 down).
    void setup(int32_t mode);
    int32_t factorQ17(int32_t position) const;

    int32_t up = 5462;
    int32_t down = 5462;
};
