// Percussion, key click and the modulation effects as a host hears them:
// MIDI in, parameters set, blocks rendered through the effect record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/coefficients.h"
#include "engine/organ_parameters.h"
#include "tests/effects/effects_events.h"

namespace {

constexpr int kDrawbarMax = 24;
constexpr int kContinuousMax = 62;

int frames(double ms) { return framesOf(ms); }

// Every drawbar in, percussion, click, crossover and effect off, so that a
// test hears only what it switches on.
void quiet(OrganRig& h) {
    for (int i = 0; i < 9; ++i) {
        h.setParameter(param::kUpperDrawbars + i, 0);
        h.setParameter(param::kLowerDrawbars + i, 0);
    }
    for (int i = 0; i < 6; ++i) h.setParameter(param::kPedalDrawbars + i, 0);
    for (int i : {param::kUPrcEnb, param::kLPrcEnb, param::kPPrcEnb, param::kUClckEnb, param::kLClckEnb,
                  param::kXOvrEnb, param::kVibMode, param::kUVelEnb, param::kLVelEnb, param::kPVelEnb})
        h.setParameter(i, 0);
    h.setParameter(param::kTune, 0.5f);      // 0 cents
    h.setParameter(param::kWhlMode, 0.75f);  // equal temperament, no fold
    h.setParameter(param::kDBHFTrm, 1.0f);
    h.setStep(param::kMnAtkRel, 37, kContinuousMax);
    h.play({}, 4096);  // the drawbar ramps reach 0
}

// Upper percussion voice 1 alone, on drawbar `harmonic` (2 = H1, the
// note's own pitch).
void upperPercussion(OrganRig& h, int trigger, int decayStep = 31, int harmonic = 2, int level = 50) {
    h.setParameter(param::kUPrcEnb, 1);
    h.setStep(param::kUPrcMode, trigger, 3);
    h.setStep(param::kUPrcHrm1, harmonic, 8);
    h.setStep(param::kUPrcHrm1 + 1, level, kContinuousMax);
    h.setStep(param::kUPrcHrm1 + 2, decayStep, kContinuousMax);
    h.setParameter(param::kUPrcHrm1 + 4, 0);  // voice 2 off
}

void upperDrawbars(OrganRig& h) {
    for (int i = 0; i < 9; ++i) h.setStep(param::kUpperDrawbars + i, (i * 5) % 25, kDrawbarMax);
}

// ---- Percussion ----

struct Check {
    int note;
    double fromMs;  // a 50 ms window from here
    bool sounds;
};

struct TriggerCase {
    const char* what;
    int trigger;
    int decayStep;
    std::vector<Midi> events;
    std::vector<Check> checks;
};

class PercussionSound : public ::testing::Test {
protected:
    // The percussion tone of `note` struck alone at 0, in the same window
    // relative to its strike as a check uses.
    double alone(int note, double fromMs, int decayStep) {
        OrganRig h;
        quiet(h);
        upperPercussion(h, perc::kPoly, decayStep);
        const Block t = h.play({noteOn(0, note)}, frames(fromMs + 60));
        return toneAmplitude(t.out[0], frames(fromMs), frames(50), noteHz(note));
    }

    void expectChecks(const TriggerCase& c, const Block& t) {
        for (const Check& check : c.checks) {
            double struck = 0;
            for (const Midi& e : c.events)
                if (e.status == 0x90 && e.d1 == check.note) struck = e.frame / 44.1;
            const double reference = alone(check.note, check.fromMs - struck, c.decayStep);
            ASSERT_GT(reference, 1e-4) << c.what;
            const double a = toneAmplitude(t.out[0], frames(check.fromMs), frames(50), noteHz(check.note));
            if (check.sounds)
                EXPECT_NEAR(a / reference, 1.0, 0.05) << c.what << ": note " << check.note << " at " << check.fromMs;
            else
                EXPECT_LT(a / reference, 0.01) << c.what << ": note " << check.note << " at " << check.fromMs;
        }
    }
};

std::vector<TriggerCase> triggerCases() {
    using perc::kHighNote, perc::kMono, perc::kPoly, perc::kSingleTrigger;
    const auto at = [](double ms) { return frames(ms); };
    return {
        {"Poly: every note", kPoly, 31,
         {noteOn(0, 48), noteOn(at(100), 60), noteOn(at(200), 72)},
         {{48, 20, true}, {60, 120, true}, {72, 220, true}}},
        {"Mono: a second key while the first is held", kMono, 31,
         {noteOn(0, 48), noteOn(at(100), 60)},
         {{48, 20, true}, {60, 120, false}}},
        {"Mono: the first key's percussion long over", kMono, 0,
         {noteOn(0, 48), noteOn(at(400), 60)},
         {{60, 410, false}}},
        {"Mono: a key the sustain pedal holds counts", kMono, 31,
         {noteOn(0, 48), sustain(at(50), true), noteOff(at(80), 48), noteOn(at(100), 60)},
         {{60, 120, false}}},
        {"Mono: a released key does not", kMono, 31,
         {noteOn(0, 48), noteOff(at(50), 48), noteOn(at(100), 60)},
         {{60, 120, true}}},
        {"HiNote: upwards, each new top note cuts the last", kHighNote, 31,
         {noteOn(0, 48), noteOn(at(100), 60), noteOn(at(200), 72)},
         {{48, 20, true}, {48, 140, false}, {60, 120, true}, {60, 240, false}, {72, 220, true}}},
        {"HiNote: a lower note gets none and cuts nothing", kHighNote, 31,
         {noteOn(0, 72), noteOn(at(100), 60)},
         {{72, 120, true}, {60, 120, false}}},
        {"STrgr: a chord within the window", kSingleTrigger, 31,
         {noteOn(0, 48), noteOn(at(30), 60), noteOn(at(60), 72)},
         {{48, 20, true}, {60, 50, true}, {72, 80, true}}},
        {"STrgr: a note added after the window", kSingleTrigger, 31,
         {noteOn(0, 48), noteOn(at(30), 60), noteOn(at(100), 72)},
         {{60, 50, true}, {72, 120, false}}},
        {"STrgr: all keys up, a new strike opens a new window", kSingleTrigger, 31,
         {noteOn(0, 48), noteOff(at(50), 48), noteOn(at(200), 60), noteOn(at(230), 72)},
         {{60, 220, true}, {72, 250, true}}},
    };
}

TEST_F(PercussionSound, TriggerModes) {
    for (const TriggerCase& c : triggerCases()) {
        OrganRig h;
        quiet(h);
        upperPercussion(h, c.trigger, c.decayStep);
        const Block t = h.play(c.events, frames(480));
        expectChecks(c, t);
    }
}

TEST_F(PercussionSound, TriggerWindowRunsOnSampleTimeNotTheWallClock) {
    // Rendered as fast as it goes and paced to real time, the late note of a
    // single-trigger chord is judged the same: on the frames rendered.
    const TriggerCase late = triggerCases()[8];
    ASSERT_EQ(std::string(late.what), "STrgr: a note added after the window");
    Block takes[2];
    for (bool realTime : {false, true}) {
        OrganRig h;
        quiet(h);
        upperPercussion(h, late.trigger, late.decayStep);
        takes[realTime] = h.play(late.events, frames(180), 0, realTime);
    }
    EXPECT_EQ(takes[0].out[0], takes[1].out[0]);
    expectChecks({late.what, late.trigger, late.decayStep, late.events, {{72, 120, false}}}, takes[0]);
}

TEST_F(PercussionSound, HeldDecayFalls40DecibelsInTheShownTime) {
    for (int step : {10, 31}) {
        OrganRig h;
        quiet(h);
        upperPercussion(h, perc::kPoly, step, 8, kContinuousMax);  // H8: a fast tone to follow
        const double shownMs = coeff::percussionDecayShown(step);
        const Block t = h.play({noteOn(0, 60)}, frames(shownMs * 1.3 + 50));
        // Peak of each 2 ms: the envelope of the tone.
        std::vector<double> envelope;
        for (int from = 0; from + frames(2) <= static_cast<int>(t.out[0].size()); from += frames(2))
            envelope.push_back(peakOf(t.out[0], from, from + frames(2)));
        size_t top = 0;
        for (size_t i = 0; i < envelope.size(); ++i)
            if (envelope[i] > envelope[top]) top = i;
        size_t fallen = top;
        while (fallen < envelope.size() && envelope[fallen] > envelope[top] / 100) ++fallen;
        ASSERT_LT(fallen, envelope.size());
        EXPECT_NEAR((fallen - top) * 2.0, shownMs, shownMs * 0.02 + 4) << "decay step " << step;
    }
}

TEST_F(PercussionSound, ReleaseDuringAttackFallsLinearly) {
    // A 15 ms attack released after 8 ms: the percussion falls from where it
    // got to as fast as it rose, and then nothing sounds (no drawbars, no click).
    OrganRig h;
    quiet(h);
    h.setStep(param::kMnAtkRel, kContinuousMax, kContinuousMax);
    upperPercussion(h, perc::kPoly, 31, 8, kContinuousMax);
    const Block t = h.play({noteOn(0, 60), noteOff(frames(8), 60)}, frames(40));
    // The peak of each millisecond: mirrored about the release, and in
    // equal steps on the way up.
    const auto level = [&](double ms) { return peakOf(t.out[0], frames(ms - 0.5), frames(ms + 0.5)); };
    ASSERT_GT(level(8), 0);
    for (double d : {2.0, 4.0, 6.0}) EXPECT_NEAR(level(8 + d) / level(8 - d), 1.0, 0.03) << d << " ms";
    EXPECT_NEAR((level(6) - level(4)) / (level(4) - level(2)), 1.0, 0.05);
    EXPECT_EQ(peakOf(t.out[0], frames(16.5)), 0.0);
}

TEST_F(PercussionSound, CutTopNoteReleasedFallsToSilence) {
    // 48 rises for 5 ms, is cut by 72 and falls for 2 ms of its attack, then
    // is released: its steps are negative now, and it must still fall, to
    // nothing by 10 ms. The crossover puts 48 alone on output 0.
    OrganRig h;
    quiet(h);
    h.setStep(param::kMnAtkRel, kContinuousMax, kContinuousMax);  // 15 ms attack
    h.setParameter(param::kXOvrEnb, 1);
    h.setParameter(param::kXOvrFreq, 0.5f);  // wheels from about 800 Hz up are high
    upperPercussion(h, perc::kHighNote, 31, 2, kContinuousMax);
    const Block t = h.play({noteOn(0, 48), noteOn(frames(5), 72), noteOff(frames(7), 48)}, frames(60));
    EXPECT_GT(peakOf(t.out[0], frames(6), frames(8)), 0.0);
    EXPECT_EQ(peakOf(t.out[0], frames(10.5)), 0.0);
    EXPECT_GT(peakOf(t.out[1], frames(20)), 0.0) << "the new top note percusses";
}

TEST_F(PercussionSound, PedalVoicesWithoutAStepStaySilent) {
    // Pedal voices 1..4 on H1, H2, H3, H4 (the note's pitch, its octave,
    // twelfth and double octave); a level of 0 gives a voice no step.
    const double ratio[4] = {1, 2, 3, 4};
    double amplitude[2][4];
    for (const bool allOn : {true, false}) {
        OrganRig h;
        quiet(h);
        h.setParameter(param::kPPrcEnb, 1);
        for (int k = 0; k < 4; ++k) {
            h.setStep(param::kPPrcHrm1 + 3 * k, 2 + k, 5);
            h.setStep(param::kPPrcHrm1 + 3 * k + 1, (k == 0 || allOn) ? 50 : 0, kContinuousMax);
            h.setStep(param::kPPrcHrm1 + 3 * k + 2, 31, kContinuousMax);
        }
        const Block t = h.play({noteOn(0, 48, 3)}, frames(100));
        EXPECT_EQ(t.out[2], t.out[3]);
        EXPECT_EQ(peakOf(t.out[0]), 0.0) << "pedal percussion stays off the manual outputs";
        for (int k = 0; k < 4; ++k)
            amplitude[allOn][k] = toneAmplitude(t.out[2], frames(20), frames(50), noteHz(48) * ratio[k]);
    }
    EXPECT_NEAR(amplitude[false][0] / amplitude[true][0], 1.0, 0.01);
    for (int k = 1; k < 4; ++k) {
        EXPECT_GT(amplitude[true][k], amplitude[true][0] * 0.1) << "voice " << k + 1 << " with a level";
        EXPECT_LT(amplitude[false][k], amplitude[true][k] * 0.003) << "voice " << k + 1 << " at level 0";
    }
}

TEST_F(PercussionSound, UnaffectedByTheEffectAndVibMix) {
    // Percussion alone: whatever the routine and the mix, the manual outputs
    // carry exactly what Off gives.
    const std::vector<Midi> chord = {noteOn(0, 48), noteOn(frames(3), 60), noteOn(frames(9), 67),
                                      noteOff(frames(60), 60)};
    Block reference;
    {
        OrganRig h;
        quiet(h);
        upperPercussion(h, perc::kPoly);
        reference = h.play(chord, frames(150));
        ASSERT_GT(peakOf(reference.out[0]), 0.0);
    }
    for (int mode = 1; mode <= 3; ++mode) {
        for (float mix : {0.0f, 0.5f, 1.0f}) {
            OrganRig h;
            quiet(h);
            upperPercussion(h, perc::kPoly);
            h.setStep(param::kVibMode, mode, 3);
            h.setParameter(param::kVibMix, mix);
            h.play({}, 4096);  // the mix ramp settles
            const Block t = h.play(chord, frames(150));
            EXPECT_EQ(t.out[0], reference.out[0]) << "mode " << mode << " mix " << mix;
        }
    }
}

TEST_F(PercussionSound, HarmonicChangeRescalesTheLevel) {
    // A harmonic changed after its level must sound as if set first.
    Block takes[2];
    for (int order = 0; order < 2; ++order) {
        OrganRig h;
        quiet(h);
        if (order == 0) {
            upperPercussion(h, perc::kPoly, 31, 2, 50);
            h.setStep(param::kUPrcHrm1, 6, 8);  // H5, live
        } else {
            upperPercussion(h, perc::kPoly, 31, 6, 50);
        }
        takes[order] = h.play({noteOn(0, 60)}, frames(60));
    }
    ASSERT_GT(peakOf(takes[1].out[0]), 0.0);
    EXPECT_EQ(takes[0].out[0], takes[1].out[0]);
}

// ---- Key click ----

void upperClick(OrganRig& h, bool on, int level) {
    h.setParameter(param::kUClckEnb, on ? 1.0f : 0.0f);
    h.setParameter(param::kUClckLvl, 0);  // a change even if the level is the same
    h.setStep(param::kUClckLvl, level, kContinuousMax);
}

const std::vector<Midi> kTap = {noteOn(0, 36), noteOff(frames(50), 36)};

TEST(ClickSound, ComesOnlyFromTheHighOutputWithTheCrossover) {
    // Note 36's wheels all lie in the low band; its click still goes high.
    OrganRig h;
    quiet(h);
    h.setParameter(param::kXOvrEnb, 1);
    upperClick(h, true, kContinuousMax);
    const Block t = h.play(kTap, frames(100));
    EXPECT_EQ(peakOf(t.out[0]), 0.0);
    EXPECT_GT(peakOf(t.out[1], 0, frames(5)), 0.0);
}

TEST(ClickSound, SilentWithTheSwitchOffOrAtLevelZero) {
    struct Case {
        bool on;
        int level;
        bool sounds;
    };
    for (const Case c : {Case{true, kContinuousMax, true}, Case{false, kContinuousMax, false}, Case{true, 0, false}}) {
        OrganRig h;
        quiet(h);
        upperClick(h, c.on, c.level);
        const Block t = h.play(kTap, frames(100));
        EXPECT_EQ(peakOf(t.out[0]) > 0, c.sounds) << "switch " << c.on << " level " << c.level;
        EXPECT_EQ(t.out[0], t.out[1]);
    }
}

TEST(ClickSound, KeyUpClickFollowsTheReleaseSetting) {
    // KClkRel percent of the key-down level, sounded at half: at 0 the
    // release is silent, at 50 a quarter as loud as the key-down click.
    double keyDown[2], keyUp[2];
    for (const int rel : {0, 50}) {
        ConfigBlock configuration = defaultConfigBlock();
        configuration[ConfigKey::KClkRel] = rel;
        OrganRig h(44100.0f, 256, configuration);
        quiet(h);
        upperClick(h, true, kContinuousMax);
        const Block t = h.play({noteOn(0, 60), noteOff(frames(50), 60)}, frames(100));
        keyDown[rel != 0] = peakOf(t.out[0], 0, frames(50));
        keyUp[rel != 0] = peakOf(t.out[0], frames(50));
    }
    EXPECT_GT(keyDown[0], 0.0);
    EXPECT_EQ(keyDown[0], keyDown[1]);
    EXPECT_EQ(keyUp[0], 0.0);
    EXPECT_NEAR(keyUp[1] / keyDown[1], 0.25, 0.04);
}

// ---- Modulation ----

const std::vector<Midi> kChord = {noteOn(0, 48), noteOn(frames(2), 55),  noteOn(frames(4), 60),
                                   noteOn(frames(6), 64), noteOff(frames(120), 55), noteOff(frames(150), 48)};

// Drawbars, percussion and click of the upper manual, the effect `mode`
// at `mix`, settled.
void fullRegistration(OrganRig& h, int mode, float mix) {
    quiet(h);
    upperDrawbars(h);
    upperPercussion(h, perc::kPoly);
    upperClick(h, true, 40);
    h.setStep(param::kVibMode, mode, 3);
    h.setParameter(param::kVibMix, mix);
    h.play({}, 4096);
}

TEST(ModulationSound, VibMixZeroPassesTheDrySignalAndPercussion) {
    Block reference;
    {
        OrganRig h;
        fullRegistration(h, 0, 0);
        reference = h.play(kChord, frames(200));
    }
    for (int mode = 1; mode <= 3; ++mode) {
        OrganRig h;
        fullRegistration(h, mode, 0);
        const Block t = h.play(kChord, frames(200));
        EXPECT_EQ(t.out[0], reference.out[0]) << "mode " << mode;
    }
}

TEST(ModulationSound, BlockSizesGiveTheSameSound) {
    // One-sample blocks, odd blocks, the announced size: the effects carry
    // their state between blocks without a seam.
    for (int mode = 0; mode <= 3; ++mode) {
        Block takes[3];
        const int sizes[3] = {256, 1, 77};
        for (int i = 0; i < 3; ++i) {
            OrganRig h;
            fullRegistration(h, mode, 0.5f);
            takes[i] = h.play(kChord, frames(200), sizes[i]);
        }
        for (int i = 1; i < 3; ++i) {
            EXPECT_EQ(takes[i].out[0], takes[0].out[0]) << "mode " << mode << ", blocks of " << sizes[i];
            EXPECT_EQ(takes[i].out[1], takes[0].out[1]) << "mode " << mode << ", blocks of " << sizes[i];
        }
    }
}

TEST(ModulationSound, DelayLineReadsZerosBeforeItsFirstBlock) {
    // Fully wet, 2 ms of delay, the lines never written: the first frames
    // are silent, then the delayed chord arrives.
    OrganRig h;
    fullRegistration(h, 0, 1.0f);
    h.setParameter(param::kUPrcEnb, 0);
    h.setParameter(param::kUClckEnb, 0);
    h.setParameter(param::kVibDelay, 0);
    h.setParameter(param::kVibDepth, 0);
    h.play({}, 4096);
    h.setStep(param::kVibMode, 3, 3);
    const Block t = h.play(kChord, frames(20));
    EXPECT_EQ(peakOf(t.out[0], 0, 85), 0.0);
    EXPECT_GT(peakOf(t.out[0], 100, 200), 0.0);
}

TEST(ModulationSound, SuspendClearsThePhasersButKeepsTheDelayLines) {
    for (int mode : {1, 2, 3}) {
        OrganRig h;
        fullRegistration(h, mode, 1.0f);
        h.setParameter(param::kVibDelay, 1.0f);  // 24 ms
        h.play({}, 4096);
        h.play(kChord, frames(100));
        h.suspend();
        h.resume();
        const Block t = h.play({}, frames(60));
        if (mode == 3) {
            EXPECT_GT(peakOf(t.out[0], 0, frames(10)), 0.0) << "the delayed tail plays out";
            EXPECT_EQ(peakOf(t.out[0], frames(30)), 0.0);
        } else {
            EXPECT_EQ(peakOf(t.out[0]), 0.0) << "mode " << mode;
        }
    }
}

TEST(ModulationSound, OnlyTheEffectsMoveTheLfo) {
    for (int mode = 0; mode <= 3; ++mode) {
        OrganRig h;
        fullRegistration(h, mode, 0.5f);
        const uint32_t before = h.inspect().lfoPhase();
        h.play({}, 1000);
        const uint32_t speed = static_cast<uint32_t>(h.inspect().ramps().current(ramp::kVibSpeed));
        ASSERT_GT(speed, 0u);
        EXPECT_EQ(h.inspect().lfoPhase() - before, mode == 0 ? 0u : 1000u * speed) << "mode " << mode;
    }
}

TEST(ModulationSound, SwingAndDelayKeepTheirLengthWhenTheLinesGrow) {
    // Both are fractions of the line: a longer line must get smaller words.
    // The lines grow with a larger block and with a higher sample rate.
    struct Case {
        float rate;
        int block;
    };
    OrganRig h(44100.0f, 256);
    h.setParameter(param::kVibDepth, 1.0f);
    h.setParameter(param::kVibDelay, 1.0f);
    uint32_t size = h.inspect().delayLines().size;
    for (const Case c : {Case{44100.0f, 256}, Case{44100.0f, 8192}, Case{96000.0f, 8192}}) {
        h.suspend();
        h.setSampleRate(c.rate);
        h.setBlockSize(c.block);
        h.resume();
        OrganInspector o = h.inspect();
        EXPECT_GE(o.delayLines().size, size);
        size = o.delayLines().size;
        const double swingSamples = o.ramps()[ramp::kVibDepth].target / 4.0 * size / 4294967296.0;
        const double delaySamples =
            static_cast<uint32_t>(o.ramps()[ramp::kVibDelay].target) * double(size) / 4294967296.0;
        // The shown values at the top step: 99 % and 23.99 ms.
        const double shownPercent = coeff::vibDepthShown(kContinuousMax);
        const double shownMs = coeff::vibDelayShown(kContinuousMax) / 100.0;
        EXPECT_NEAR(swingSamples, o.shortDelay() * shownPercent / 100, 0.01) << c.rate << " Hz, block " << c.block;
        EXPECT_NEAR(delaySamples, shownMs * c.rate / 1000, 0.01) << c.rate << " Hz, block " << c.block;
    }
    EXPECT_EQ(size, 16384u);
}

// ---- Every parameter of the effects ----

TEST(EffectsParameters, EachChangesTheSound) {
    // Everything switched on, then one parameter moved at a time: the
    // rendered outputs must differ from the base, or the parameter is not
    // wired to the sound.
    struct Setting {
        int index, base, other, max;
    };
    std::vector<Setting> settings;
    for (int manual : {param::kUPrcEnb, param::kLPrcEnb}) {
        settings.push_back({manual, 1, 0, 1});
        settings.push_back({manual + 1, 0, 1, 3});  // Poly, Mono
        for (int k = 0; k < 2; ++k) {
            settings.push_back({manual + 2 + 3 * k, 2 + 2 * k, 7, 8});
            settings.push_back({manual + 3 + 3 * k, 40, 55, 62});
            settings.push_back({manual + 4 + 3 * k, 20, 45, 62});
        }
        settings.push_back({manual + 8, 1, 0, 1});    // click switch
        settings.push_back({manual + 9, 30, 50, 62});  // click level
    }
    settings.push_back({param::kVibMode, 2, 3, 3});
    settings.push_back({param::kVibMix, 31, 50, 62});
    settings.push_back({param::kVibSpeed, 40, 59, 62});
    settings.push_back({param::kVibDepth, 35, 60, 62});
    settings.push_back({param::kVibDelay, 22, 40, 62});
    settings.push_back({param::kMnAtkRel, 37, 50, 62});
    settings.push_back({param::kClickFrq, 18, 40, 62});
    settings.push_back({param::kClickAux, 34, 0, 62});
    settings.push_back({param::kPPrcEnb, 1, 0, 1});
    settings.push_back({param::kPAtkRel, 37, 20, 62});
    for (int k = 0; k < 4; ++k) {
        settings.push_back({param::kPPrcHrm1 + 3 * k, k, 5, 5});
        settings.push_back({param::kPPrcHrm1 + 3 * k + 1, 40, 20, 62});
        settings.push_back({param::kPPrcHrm1 + 3 * k + 2, 20, 40, 62});
    }
    const std::vector<Midi> notes = {noteOn(0, 60),        noteOn(frames(10), 64),     noteOn(frames(20), 67),
                                      noteOn(frames(5), 48, 2), noteOn(frames(15), 55, 2), noteOn(frames(8), 36, 3),
                                      noteOff(frames(150), 64), noteOff(frames(160), 55, 2)};
    const auto render = [&](int moved) {
        OrganRig h;
        quiet(h);
        for (int i = 0; i < 9; ++i) {
            h.setStep(param::kUpperDrawbars + i, i < 3 ? 16 : 0, kDrawbarMax);
            h.setStep(param::kLowerDrawbars + i, i < 3 ? 12 : 0, kDrawbarMax);
        }
        for (std::size_t i = 0; i < settings.size(); ++i) {
            const Setting& s = settings[i];
            h.setStep(s.index, static_cast<int>(i) == moved ? s.other : s.base, s.max);
        }
        h.play({}, 4096);
        return h.play(notes, frames(400));
    };
    const Block base = render(-1);
    for (std::size_t i = 0; i < settings.size(); ++i) {
        const Block t = render(static_cast<int>(i));
        bool differs = false;
        for (int c = 0; c < 4; ++c) differs = differs || t.out[c] != base.out[c];
        EXPECT_TRUE(differs) << "parameter " << settings[i].index << " from step " << settings[i].base << " to "
                             << settings[i].other;
    }
}

}  // namespace
