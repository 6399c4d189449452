// Percussion: a short tone from one of the key's own tonewheels at the start
// of a note. A percussion voice rises linearly while its key attacks, decays
// exponentially while the key is held and falls linearly in the release; the
// key's envelope does not scale it. Manual percussion feeds the percussion
// accumulators, which bypass the modulation effect; pedal percussion feeds
// the pedal accumulator.
#pragma once

#include <cstdint>

#include "engine/fixed_point.h"
#include "engine/tonewheels.h"
#include "engine/voices.h"

// What a voice start copies into one of its percussion voices; written by
// the percussion calculators.
struct PercussionSetting {
    int32_t harmonic = 0;  // drawbar whose wheel sounds: 0..8 manuals, 0..5 pedal
    int32_t step = 0;      // rise per sample; 0 keeps the voice off
    int32_t decay = 0;     // Q31 factor per held sample: 40 dB in the set decay time
};

// A manual's mode word: bits 0 and 1 enable its two percussion voices, bits
// 2-3 choose the trigger.
namespace perc {
constexpr int32_t kEnableMask = 3;
constexpr int kTriggerShift = 2;
enum Trigger : int32_t { kPoly = 0, kMono = 1, kHighNote = 2, kSingleTrigger = 3 };
constexpr int32_t trigger(int32_t modeWord) { return (modeWord >> kTriggerShift) & 3; }
constexpr int32_t withTrigger(int32_t modeWord, int32_t trigger) {
    return (modeWord & kEnableMask) | ((trigger & 3) << kTriggerShift);
}
constexpr int32_t withVoice(int32_t modeWord, int voice, bool on) {
    return on ? (modeWord | (1 << voice)) : (modeWord & ~(1 << voice));
}
}  // namespace perc

// Everything a manual voice start decides its percussion by.
struct ManualTrigger {
    int32_t modeWord;
    const PercussionSetting* settings;  // the manual's two
    int heldCount;                      // held voices of the division, the new one included
    Voice* top;                         // the division's highest held voice before this one, or null
    uint32_t nowMs;                     // the instance's sample-time clock
    uint32_t windowMs;                  // how long a single-trigger chord stays open
    int32_t fastDampingQ31;             // cuts the previous top note: 60 dB in 12 ms
};

// Gives or withholds the percussion of a new manual voice by its trigger,
// cutting the previous top note ("HiNote") or opening the chord window
// ("STrgr", `windowEnd` in the clock's milliseconds).
void startManualPercussion(Voice& voice, const ManualTrigger& trigger, uint32_t& windowEnd);
// Every pedal percussion voice with a step sounds.
void startPedalPercussion(Voice& voice, const PercussionSetting (&settings)[voice::kPedalPercussion]);

namespace perc {

// The magnitude of a step: a cut note's step is negative, but its release
// still falls.
constexpr int32_t magnitude(int32_t step) { return step < 0 ? fx::wrapNeg(step) : step; }

// One sample of `count` percussion voices in the given phase of their key.
// `endLevel` is the division's attack-release step: below it a held voice is
// inaudible and ends. A contribution goes to the accumulator of its wheel's
// band (the pedal passes its one accumulator twice).
template <PercussionPhase kPhase>
inline void render(PercussionVoice* p, int count, int32_t velocityGain, int32_t endLevel,
                   const ToneWheelBank& wheels, int64_t& lowAcc, int64_t& highAcc) {
#pragma GCC unroll 4
    for (; count > 0; --count, ++p) {
        const int32_t w = p->wheel;
        if (w < 0) continue;
        int32_t level;
        bool sounds;
        if constexpr (kPhase == PercussionPhase::attack) {
            // At the top level the last step of the rise may pass the
            // range; it stops there.
            level = fx::saturatingAdd(p->level, p->step);
            sounds = level > 0;
        } else if constexpr (kPhase == PercussionPhase::held) {
            level = fx::mulQ31(p->level, p->decay);
            sounds = level > endLevel;
        } else {
            level = fx::wrapSub(p->level, magnitude(p->step));
            sounds = level > 0;
        }
        p->level = level;
        if (!sounds) {
            p->wheel = -1;
            continue;
        }
        const int64_t contribution = fx::product64(fx::mulQ30(wheels.sample[w], velocityGain), level);
        if (wheels.band[w] == wheel::kLowBand)
            lowAcc += contribution;
        else
            highAcc += contribution;
    }
}

// The levels of one sounding percussion voice over the first `length`
// samples of a run, as render moves them, into `levels` (0 in the samples
// where it no longer sounds, and after the run): the voice's state moves on
// as well, so a voice that falls silent is off from that sample on.
template <PercussionPhase kPhase>
inline void levelsRun(PercussionVoice& p, int32_t endLevel, int length, int32_t* levels) {
    // Locals: the stores to `levels` could otherwise alias the voice's words.
    const int32_t step = p.step;
    const int32_t decay = p.decay;
    const int32_t fall = magnitude(step);
    int32_t level = p.level;
    int i = 0;
    for (; i < length; ++i) {
        bool sounds;
        if constexpr (kPhase == PercussionPhase::attack) {
            level = fx::saturatingAdd(level, step);
            sounds = level > 0;
        } else if constexpr (kPhase == PercussionPhase::held) {
            level = fx::mulQ31(level, decay);
            sounds = level > endLevel;
        } else {
            level = fx::wrapSub(level, fall);
            sounds = level > 0;
        }
        if (!sounds) {
            p.wheel = -1;
            break;
        }
        levels[i] = level;
    }
    p.level = level;
    for (; i < wheel::kRun; ++i) levels[i] = 0;
}

}  // namespace perc
