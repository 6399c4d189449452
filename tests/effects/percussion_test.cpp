/*
 * Checks percussion voices from start to end. The first tests build a PercussionVoice by hand and
 * step it one sample at a time through perc::render, comparing level, accumulators and the wheel
 * index, which turns to -1 when the voice ends. The later ones call startManualPercussion and
 * startPedalPercussion and inspect the voices these fill in, without rendering. Expected values
 * are exact integers except in the decay-time test, which allows 1%.
 */
#include "engine/percussion.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/coefficients.h"

namespace {

using Phase = PercussionPhase;

// Two wheels, one on each side of the crossover.
struct Wheels {
    // The two samples differ in sign and size, so a product that lands in the wrong accumulator
    // cannot pass for the right one.
    Wheels() {
        bank.sample[kLow] = 400000;
        bank.band[kLow] = wheel::kLowBand;
        bank.sample[kHigh] = -300000;
        bank.band[kHigh] = wheel::kHighBand;
    }
    static constexpr int kLow = 5;
    static constexpr int kHigh = 70;
    ToneWheelBank bank;
};

// Unity gain: the sample reaches the product unscaled, while 1 << 29 halves it.
constexpr int32_t kVelocity = 1 << 30;

// Advances one voice by one sample. The render adds to low and high, so a caller that wants a
// single sample's output clears them first. endLevel matters to the held phase only: in attack and
// release a level of 1000 still sounds with the default of 1000.
template <Phase kPhase>
void renderOne(PercussionVoice& p, const Wheels& w, int64_t& low, int64_t& high, int32_t endLevel = 1000) {
    perc::render<kPhase>(&p, 1, kVelocity, endLevel, w.bank, low, high);
}

TEST(Percussion, ReleaseDuringAttackFallsLinearlyFromTheLevelReached) {
    const Wheels w;
    // Fields are wheel, level, step and decay. The decay is set although neither phase here may
    // apply it: the level has to move by exactly 1000 a sample.
    PercussionVoice p{Wheels::kLow, 0, 1000, 2000000000};
    int64_t low = 0, high = 0;
    for (int i = 1; i <= 37; ++i) {
        low = 0;
        renderOne<Phase::attack>(p, w, low, high);
        ASSERT_EQ(p.level, 1000 * i);
        // The level is stepped before it is used, so the first sample already sounds at 1000. The
        // product needs 64 bits: at i = 6 it is 2,400,000,000, beyond int32_t.
        ASSERT_EQ(low, int64_t{400000} * (1000 * i));
    }
    for (int i = 1; i <= 37; ++i) {
        low = 0;
        renderOne<Phase::release>(p, w, low, high);
        // On the 37th step the level would be 0; the voice is then marked ended and adds nothing,
        // so low keeps the 0 set above.
        if (i < 37) {
            ASSERT_EQ(p.level, 37000 - 1000 * i);
            ASSERT_EQ(low, int64_t{400000} * p.level);
        } else {
            EXPECT_EQ(p.wheel, -1) << "ends on reaching 0";
            EXPECT_EQ(low, 0);
        }
    }
    EXPECT_EQ(high, 0);
}

TEST(Percussion, ACutNoteFallsInAttackAndInRelease) {
    // The top note cut by a higher one carries a negative step; its release
    // must fall by the step's size all the same.
    const Wheels w;
    // The phase is a template argument, so the loop value has to be turned into a compile-time
    // choice by the branch below.
    for (Phase phase : {Phase::attack, Phase::release}) {
        PercussionVoice p{Wheels::kHigh, 5000, -1000, 0};
        int64_t low = 0, high = 0;
        int samples = 0;
        // The limit of 100 keeps a voice that never ends from hanging the test.
        while (p.wheel >= 0 && samples < 100) {
            const int32_t before = p.level;
            if (phase == Phase::attack)
                renderOne<Phase::attack>(p, w, low, high);
            else
                renderOne<Phase::release>(p, w, low, high);
            if (p.wheel >= 0) {
                ASSERT_EQ(p.level, before - 1000);
            }
            ++samples;
        }
        EXPECT_EQ(samples, 5);
        EXPECT_EQ(low, 0);
        // From 5000 the levels heard are 4000, 3000, 2000 and 1000; the fifth step reaches 0 and
        // is silent. high is not cleared between samples, so it holds their sum.
        EXPECT_EQ(high, int64_t{-300000} * (4000 + 3000 + 2000 + 1000));
    }
}

TEST(Percussion, HeldDecayFalls40DecibelsInTheShownTime) {
    const Wheels w;
    for (double fs : {44100.0, 48000.0, 96000.0}) {
        for (int step : {0, 31, 62}) {
            const int32_t shownMs = coeff::percussionDecayShown(step);
            PercussionVoice p{Wheels::kLow, 1 << 28, 0, coeff::percussionDecayQ31(shownMs, fs)};
            int64_t low = 0, high = 0;
            int samples = 0;
            // 40 dB is a factor of 100 in amplitude. The end level of 0 passed below keeps the
            // voice from ending before this threshold is met.
            while (p.level > (1 << 28) / 100) {
                low = 0;  // the engine clears its accumulators every sample
                renderOne<Phase::held>(p, w, low, high, 0);
                ++samples;
            }
            // The products round down, so long decays end a little early.
            const double expected = shownMs * fs / 1000;
            // For example, 59 ms at 48000 Hz is 2832 samples, give or take 28.
            EXPECT_NEAR(samples, expected, expected * 0.01) << "step " << step << " at " << fs;
        }
    }
    EXPECT_EQ(coeff::percussionDecayShown(0), 59);
}

TEST(Percussion, HeldVoiceEndsAtTheAttackReleaseStep) {
    const Wheels w;
    // The decay is a Q31 factor, so 1 << 30 means one half.
    PercussionVoice p{Wheels::kLow, 10000, 0, 1 << 30};  // halves every sample
    int64_t low = 0, high = 0;
    renderOne<Phase::held>(p, w, low, high, 2000);  // 5000 sounds
    renderOne<Phase::held>(p, w, low, high, 2000);  // 2500 sounds
    EXPECT_EQ(p.wheel, Wheels::kLow);
    renderOne<Phase::held>(p, w, low, high, 1250);  // 1250, at the step, does not
    EXPECT_EQ(p.wheel, -1);
    EXPECT_EQ(low, int64_t{400000} * (5000 + 2500));
}

TEST(Percussion, VelocityScalesTheWheelAndTheBandPicksTheAccumulator) {
    const Wheels w;
    PercussionVoice voices[2] = {{Wheels::kLow, 0, 300, 0}, {Wheels::kHigh, 0, 700, 0}};
    int64_t low = 0, high = 0;
    // Half velocity turns 400000 into 200000 and -300000 into -150000; the levels after one step
    // are 300 and 700.
    perc::render<Phase::attack>(voices, 2, 1 << 29, 0, w.bank, low, high);
    EXPECT_EQ(low, int64_t{200000} * 300);
    EXPECT_EQ(high, int64_t{-150000} * 700);
    // The pedal passes one accumulator for both bands.
    int64_t pedal = 0;
    // Both references name the same variable, so render must add through each; overwriting would
    // lose one band. The voices carry on from the call above, hence levels 600 and 1400.
    perc::render<Phase::attack>(voices, 2, 1 << 29, 0, w.bank, pedal, pedal);
    EXPECT_EQ(pedal, int64_t{200000} * 600 + int64_t{-150000} * 1400);
}

// ---- Trigger modes ----

Voice voiceOn(int note) {
    // Wheels differ per drawbar, so a wheel number tells which drawbar a voice took. Notes below
    // 24 would wrap in the uint8_t.
    Voice v;
    v.note = note;
    for (int d = 0; d < voice::kManualDrawbars; ++d) v.wheels[d] = static_cast<uint8_t>(note - 24 + 2 * d);
    return v;
}

TEST(Percussion, TriggerModes) {
    // Each setting is drawbar index, attack step and decay.
    const PercussionSetting settings[2] = {{4, 1111, 2000000000}, {0, 2222, 2100000000}};
    // One bit per percussion voice: bit 0 for perc[0], bit 1 for perc[1].
    constexpr int32_t kBoth = 3;
    constexpr int32_t kFastDamping = 2119634264;
    struct Case {
        const char* what;
        int32_t modeWord;
        int held;          // held voices with the new one
        int topNote;       // 0: no other held voice
        int newNote;
        uint32_t now;      // sample-time milliseconds
        uint32_t window;   // window end before
        bool gives;
        bool cutsTop;
        uint32_t windowAfter;
    };
    // The window is 65 ms and its end is exclusive: opened at 1000 it ends at 1065, so 1064
    // triggers and 1065 does not. In the wrap case 0xFFFFFFF0 + 65 overflows to 0x31.
    const Case cases[] = {
        {"Poly, chord", perc::withTrigger(kBoth, perc::kPoly), 5, 60, 50, 0, 0, true, false, 0},
        {"Mono, alone", perc::withTrigger(kBoth, perc::kMono), 1, 0, 60, 0, 0, true, false, 0},
        {"Mono, second key", perc::withTrigger(kBoth, perc::kMono), 2, 60, 72, 0, 0, false, false, 0},
        {"HiNote, alone", perc::withTrigger(kBoth, perc::kHighNote), 1, 0, 60, 0, 0, true, false, 0},
        {"HiNote, upwards", perc::withTrigger(kBoth, perc::kHighNote), 2, 60, 64, 0, 0, true, true, 0},
        {"HiNote, downwards", perc::withTrigger(kBoth, perc::kHighNote), 2, 64, 60, 0, 0, false, false, 0},
        {"HiNote, same note", perc::withTrigger(kBoth, perc::kHighNote), 2, 60, 60, 0, 0, false, false, 0},
        {"STrgr, first note opens", perc::withTrigger(kBoth, perc::kSingleTrigger), 1, 0, 60, 1000, 0, true,
         false, 1065},
        {"STrgr, inside", perc::withTrigger(kBoth, perc::kSingleTrigger), 3, 64, 67, 1064, 1065, true, false,
         1065},
        {"STrgr, after", perc::withTrigger(kBoth, perc::kSingleTrigger), 3, 64, 67, 1065, 1065, false, false,
         1065},
        {"STrgr, clock wraps", perc::withTrigger(kBoth, perc::kSingleTrigger), 1, 0, 60, 0xFFFFFFF0u, 0, true,
         false, 0x31u},
        {"voices off: no cut", perc::withTrigger(0, perc::kHighNote), 2, 60, 64, 0, 0, false, false, 0},
        {"voices off: no window", perc::withTrigger(0, perc::kSingleTrigger), 1, 0, 60, 500, 7, false, false,
         7},
    };
    for (const Case& c : cases) {
        // Without another held note, this voice is not passed in and must come out unchanged.
        Voice top = voiceOn(c.topNote ? c.topNote : 40);
        top.perc[0] = {3, 5000, 1111, 2000000000};
        top.perc[1] = {3, 6000, -2222, 2000000000};  // cut once already
        Voice v = voiceOn(c.newNote);
        uint32_t windowEnd = c.window;
        startManualPercussion(
            v, {c.modeWord, settings, c.held, c.topNote ? &top : nullptr, c.now, 65, kFastDamping}, windowEnd);
        if (c.gives) {
            EXPECT_EQ(v.perc[0].wheel, v.wheels[4]) << c.what;
            EXPECT_EQ(v.perc[0].step, 1111) << c.what;
            EXPECT_EQ(v.perc[0].decay, 2000000000) << c.what;
            EXPECT_EQ(v.perc[0].level, 0) << c.what;
            EXPECT_EQ(v.perc[1].wheel, v.wheels[0]) << c.what;
            EXPECT_EQ(v.perc[1].step, 2222) << c.what;
        } else {
            EXPECT_EQ(v.perc[0].wheel, -1) << c.what;
            EXPECT_EQ(v.perc[1].wheel, -1) << c.what;
        }
        EXPECT_EQ(windowEnd, c.windowAfter) << c.what;
        // A cut makes the step negative whatever its sign was, rather than flipping it, and swaps
        // in the fast damping as decay.
        EXPECT_EQ(top.perc[0].step, c.cutsTop ? -1111 : 1111) << c.what;
        EXPECT_EQ(top.perc[1].step, -2222) << c.what << ": a second cut keeps it falling";
        EXPECT_EQ(top.perc[0].decay, c.cutsTop ? kFastDamping : 2000000000) << c.what;
    }
}

TEST(Percussion, OnlyTheEnabledManualVoiceSounds) {
    const PercussionSetting settings[2] = {{4, 1111, 1}, {0, 2222, 2}};
    Voice v = voiceOn(60);
    uint32_t windowEnd = 0;
    // Mask 2 enables perc[1] alone.
    startManualPercussion(v, {perc::withTrigger(2, perc::kPoly), settings, 1, nullptr, 0, 65, 0}, windowEnd);
    EXPECT_EQ(v.perc[0].wheel, -1);
    EXPECT_EQ(v.perc[1].wheel, v.wheels[0]);
}

TEST(Percussion, PedalVoiceWithStepZeroStaysSilent) {
    const PercussionSetting settings[4] = {{0, 500, 1}, {1, 0, 2}, {2, 300, 3}, {5, 0, 4}};
    Voice v = voiceOn(36);
    startPedalPercussion(v, settings);
    EXPECT_EQ(v.perc[0].wheel, v.wheels[0]);
    EXPECT_EQ(v.perc[1].wheel, -1);
    EXPECT_EQ(v.perc[2].wheel, v.wheels[2]);
    EXPECT_EQ(v.perc[2].step, 300);
    EXPECT_EQ(v.perc[3].wheel, -1);
}

}  // namespace
