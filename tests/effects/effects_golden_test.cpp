// Effect scenarios rendered through the effect record, their raw output
// hashed and compared with the committed hashes, on the vector and on the
// portable paths. VARNOXEL_REGENERATE_GOLDEN=1 rewrites the committed file
// instead of comparing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/organ_parameters.h"
#include "engine/vector_unit.h"
#include "tests/effects/effects_events.h"
#include "tests/support/golden_hashes.h"

namespace {

uint64_t fnv1a(uint64_t hash, const std::vector<float>& samples) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(samples.data());
    for (std::size_t i = 0; i < samples.size() * sizeof(float); ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

struct Recorder {
    OrganRig host;
    uint64_t hash = 14695981039346656037ull;
    void play(const std::vector<Midi>& events, int frames, int block = 0) {
        const Block t = host.play(events, frames, block);
        for (const auto& channel : t.out) hash = fnv1a(hash, channel);
    }
    void step(int index, int s, int max) { host.setStep(index, s, max); }
};

int ms(double t) { return framesOf(t); }

void registration(Recorder& r, const std::vector<int>& upper) {
    for (int i = 0; i < 9; ++i) r.step(param::kUpperDrawbars + i, upper[static_cast<std::size_t>(i)], 24);
}

// The four triggers one after another on both manuals, with the sustain
// pedal, two harmonics per manual and the four pedal voices; crossover split.
uint64_t percussionScenario() {
    Recorder r;
    registration(r, {0, 0, 12, 0, 0, 0, 0, 0, 6});
    for (int i = 0; i < 9; ++i) r.step(param::kLowerDrawbars + i, i == 2 ? 10 : 0, 24);
    r.step(param::kVibMode, 0, 3);
    r.step(param::kXOvrEnb, 1, 1);
    r.step(param::kUClckEnb, 0, 1);
    r.step(param::kLClckEnb, 0, 1);
    for (int manual : {param::kUPrcEnb, param::kLPrcEnb}) {
        r.step(manual, 1, 1);
        r.step(manual + 2, 4, 8);
        r.step(manual + 3, 50, 62);
        r.step(manual + 4, 12, 62);
        r.step(manual + 5, 7, 8);
        r.step(manual + 6, 30, 62);
        r.step(manual + 7, 40, 62);
    }
    r.step(param::kPPrcEnb, 1, 1);
    for (int k = 0; k < 4; ++k) {
        r.step(param::kPPrcHrm1 + 3 * k, k + 1, 5);
        r.step(param::kPPrcHrm1 + 3 * k + 1, 20 + 10 * k, 62);
        r.step(param::kPPrcHrm1 + 3 * k + 2, 10 * k, 62);
    }
    for (int trigger = 0; trigger < 4; ++trigger) {
        r.step(param::kUPrcMode, trigger, 3);
        r.step(param::kLPrcMode, 3 - trigger, 3);
        r.play({noteOn(0, 60), noteOn(ms(20), 64), noteOn(ms(40), 55, 2), noteOn(ms(50), 67),
                sustain(ms(60), true), noteOff(ms(70), 60), noteOn(ms(90), 72), noteOn(ms(95), 48, 2),
                noteOn(ms(100), 36, 3), noteOff(ms(150), 64), sustain(ms(160), false), noteOff(ms(170), 67),
                noteOff(ms(180), 72), noteOff(ms(185), 55, 2), noteOff(ms(190), 48, 2), noteOff(ms(200), 36, 3)},
               ms(260));
    }
    return r.hash;
}

// The click on both manuals with its sweep and FM depth changed, a long
// attack, retriggered keys, crossover split.
uint64_t clickScenario() {
    Recorder r;
    registration(r, {0, 0, 8, 0, 0, 0, 0, 0, 0});
    r.step(param::kVibMode, 0, 3);
    r.step(param::kUPrcEnb, 0, 1);
    r.step(param::kLPrcEnb, 0, 1);
    r.step(param::kXOvrEnb, 1, 1);
    r.step(param::kUClckEnb, 1, 1);
    r.step(param::kUClckLvl, 40, 62);
    r.step(param::kLClckEnb, 1, 1);
    r.step(param::kLClckLvl, 62, 62);
    for (const auto& [aux, attack] : {std::pair{0, 37}, std::pair{62, 62}, std::pair{31, 0}}) {
        r.step(param::kClickAux, aux, 62);
        r.step(param::kMnAtkRel, attack, 62);
        r.step(param::kClickFrq, aux / 2, 62);
        r.play({noteOn(0, 84), noteOn(ms(3), 48, 2), noteOn(ms(30), 84), noteOff(ms(60), 84),
                noteOff(ms(61), 48, 2), noteOn(ms(62), 36)},
               ms(120));
    }
    return r.hash;
}

// A chord with drawbars, percussion and click through the effect; speed,
// depth, delay and mix move while it sounds; blocks of odd sizes.
uint64_t modulationScenario(int mode) {
    Recorder r;
    registration(r, {24, 18, 24, 0, 6, 0, 0, 3, 8});
    r.step(param::kUPrcEnb, 1, 1);
    r.step(param::kUPrcMode, 0, 3);
    r.step(param::kUClckEnb, 1, 1);
    r.step(param::kUClckLvl, 20, 62);
    r.step(param::kVibMode, mode, 3);
    r.step(param::kVibMix, 31, 62);
    r.step(param::kVibSpeed, 59, 62);
    r.step(param::kVibDepth, 35, 62);
    r.step(param::kVibDelay, 22, 62);
    r.play({noteOn(0, 48), noteOn(ms(1), 55), noteOn(ms(2), 64), noteOn(ms(3), 72)}, ms(150), 100);
    r.step(param::kVibSpeed, 20, 62);
    r.step(param::kVibDepth, 62, 62);
    r.step(param::kVibDelay, 50, 62);
    r.step(param::kVibMix, 62, 62);
    r.play({noteOff(ms(80), 55)}, ms(200), 37);
    r.step(param::kVibMix, 10, 62);
    r.play({noteOff(0, 48), noteOff(ms(5), 64), noteOff(ms(6), 72)}, ms(100), 1);
    return r.hash;
}

// The routine changed between blocks while the chord sounds: each effect
// picks up its own kept state.
uint64_t modeSwitchScenario() {
    Recorder r;
    registration(r, {24, 24, 24, 0, 0, 0, 0, 0, 0});
    r.step(param::kVibMix, 50, 62);
    r.step(param::kXOvrEnb, 1, 1);
    r.play({noteOn(0, 52), noteOn(0, 59), noteOn(0, 76)}, ms(20));
    for (int mode : {1, 3, 2, 0, 3, 1, 2}) {
        r.step(param::kVibMode, mode, 3);
        r.play({}, ms(25));
    }
    return r.hash;
}

const golden::Scenarios kScenarios = {
    {"percussion", percussionScenario},
    {"click", clickScenario},
    {"phz8", [] { return modulationScenario(1); }},
    {"phz12", [] { return modulationScenario(2); }},
    {"dlyln", [] { return modulationScenario(3); }},
    {"mode-switch", modeSwitchScenario},
};

TEST(EffectsGoldenRenders, MatchTheCommittedHashesOnEveryPath) {
    golden::expectCommittedHashesOnEveryPath(kScenarios, VARNOXEL_EFFECTS_GOLDEN_FILE);
}

}  // namespace
