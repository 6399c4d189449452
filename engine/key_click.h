// The key click: while a manual voice's envelope moves (attack and release)
// it sounds a three-level pulse from an oscillator of its own, swept by a
// slow parabolic LFO over the attack time. Its loudness is the division's
// click level times the key's own level, fading to seven eighths as the
// envelope rises. It always feeds the high band, so with the crossover on it
// comes out of the high output, and it passes through the modulation effect.
#pragma once

#include <cstdint>

#include "engine/fixed_point.h"
#include "engine/parabolic_sine.h"
#include "engine/voices.h"

// Engine-wide click oscillator settings, written by the click calculators.
struct ClickSettings {
    uint32_t baseIncrement = 0;  // click frequency, 2^32 a cycle
    int32_t fmDepth = 0;         // swing of the increment at the LFO's peaks
    uint32_t lfoIncrement = 0;   // the sweep spread over the attack
    uint32_t startPhase = 0;     // LFO phase at voice start and at release
};

namespace click {

constexpr int32_t kPulse = 4194304;  // 2^22: the wave's two non-zero levels

// One sample of a voice's click at level L (Q28: the division's ramp value;
// for the key-up click its half). Silent and frozen while L is 0.
inline void render(Voice& v, int32_t levelQ28, const ClickSettings& s, int64_t& highAcc) {
    if (levelQ28 == 0) return;
    const int32_t amplitude =
        fx::mulQ28(fx::kQ28One - (v.envelope >> 3), fx::mulQ28(levelQ28, v.clickLevel));
    // 0, +, 0, - over one cycle: the wave is read before the phase moves.
    const uint32_t phase = v.clickPhase;
    const int32_t wave = (phase & (1u << 30)) == 0 ? 0 : (phase & (1u << 31)) == 0 ? kPulse : -kPulse;
    highAcc += fx::product64(fx::mulQ30(wave, v.velocityGain), amplitude);
    v.clickLfoPhase += s.lfoIncrement;
    const int32_t sweep = fx::mulQ30(fx::parabolicSine(v.clickLfoPhase), s.fmDepth);
    v.clickPhase = phase + s.baseIncrement + static_cast<uint32_t>(sweep);
}

inline void renderKeyDown(Voice& v, int32_t keyDownLevelQ28, const ClickSettings& s, int64_t& highAcc) {
    render(v, keyDownLevelQ28, s, highAcc);
}
inline void renderKeyUp(Voice& v, int32_t keyUpLevelQ28, const ClickSettings& s, int64_t& highAcc) {
    render(v, keyUpLevelQ28 >> 1, s, highAcc);
}

}  // namespace click
