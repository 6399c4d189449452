#include "bench/bench_organ.h"

#include <stdexcept>

#include "engine/organ_parameters.h"

namespace {

constexpr float kAllOut = 1.0f;

}  // namespace

const std::vector<std::string>& BenchOrgan::scenarios() {
    static const std::vector<std::string> names = {
        "silence",     "one-note",    "chord",     "three-divisions", "chord-percussion",
        "chord-phz8",  "chord-phz12", "chord-dlyln", "retrigger",     "retrigger-click",
        "program0-silence", "program0-chord", "thirty-two-voices"};
    return names;
}

BenchOrgan::BenchOrgan(const std::string& scenario) : rig(std::make_unique<OrganRig>(kSampleRate, kBlock)) {
    for (int c = 0; c < Organ::kOutputs; ++c) {
        buffers[c].assign(kBlock, 0.0f);
        outputs[c] = buffers[c].data();
    }
    // The engine alone: no percussion, no click, modulation off, one band.
    // (The program 0 scenarios keep the registration construction loads.)
    if (!scenario.starts_with("program0")) {
        for (int i : {param::kUPrcEnb, param::kLPrcEnb, param::kPPrcEnb, param::kUClckEnb, param::kLClckEnb,
                      param::kVibMode, param::kXOvrEnb})
            rig->setParameter(i, 0);
        rig->setParameter(param::kWhlMode, 0.0f);
        for (int d = 0; d < param::kManualDrawbarCount; ++d) {
            rig->setParameter(param::kUpperDrawbars + d, kAllOut);
            rig->setParameter(param::kLowerDrawbars + d, kAllOut);
        }
        for (int d = 0; d < param::kPedalDrawbarCount; ++d) rig->setParameter(param::kPedalDrawbars + d, kAllOut);
    }

    const std::vector<int> chord = {36, 40, 43, 48, 52, 55, 60, 64, 67, 72};  // C2 E2 G2 C3 E3 G3 C4 E4 G4 C5
    if (scenario == "silence") {
    } else if (scenario == "one-note") {
        notes(1, {60});
    } else if (scenario == "chord") {
        notes(1, chord);
    } else if (scenario == "three-divisions") {
        notes(1, {60, 64, 67, 72});
        notes(2, {48, 52, 55});
        notes(3, {36});
    } else {
        effectsScenario(scenario, chord);
    }
    // Past every attack and ramp: the steady state.
    for (int i = 0; i < 64; ++i) renderBlock();
}

void BenchOrgan::renderBlock() {
    Organ& organ = rig->organ();
    for (const MidiMessage& m : retrigger) organ.receiveMidi(m);
    if (!schedule.empty())
        for (const MidiMessage& m : schedule[blocks++ % schedule.size()]) organ.receiveMidi(m);
    organ.render(outputs, kBlock);
}

// Each effect on top of the engine-alone chord, so that the difference to
// "chord" (or "retrigger") is the effect's own cost.
void BenchOrgan::effectsScenario(const std::string& scenario, const std::vector<int>& chord) {
    if (scenario == "chord-percussion") {
        // Both voices, every note (Poly), the longest decay: still sounding
        // through the measurement.
        rig->setParameter(param::kUPrcEnb, 1);
        rig->setStep(param::kUPrcMode, 0, 3);
        for (int k = 0; k < 2; ++k) {
            rig->setStep(param::percussionHarmonic(k), k == 0 ? 4 : 2, 8);
            rig->setStep(param::percussionLevel(k), 44, 62);
            rig->setStep(param::percussionDecay(k), 62, 62);
        }
        notes(1, chord);
    } else if (scenario == "chord-phz8" || scenario == "chord-phz12" || scenario == "chord-dlyln") {
        rig->setStep(param::kVibMode, scenario == "chord-phz8" ? 1 : scenario == "chord-phz12" ? 2 : 3, 3);
        rig->setStep(param::kVibMix, 31, 62);
        notes(1, chord);
    } else if (scenario == "retrigger" || scenario == "retrigger-click") {
        if (scenario == "retrigger-click") {
            rig->setParameter(param::kUClckEnb, 1);
            rig->setStep(param::kUClckLvl, 12, 62);
        }
        prepareRetrigger(1, chord);
    } else if (scenario == "thirty-two-voices") {
        prepareFullPool();
    } else if (scenario == "program0-silence") {
    } else if (scenario == "program0-chord") {
        notes(1, chord);
    } else {
        throw std::invalid_argument("unknown scenario " + scenario);
    }
}

void BenchOrgan::prepareRetrigger(int channel, const std::vector<int>& keys) {
    for (int down = 0; down < 2; ++down)
        for (int key : keys)
            retrigger.push_back({0, static_cast<uint8_t>((down ? 0x90 : 0x80) | (channel - 1)), static_cast<uint8_t>(key),
                                 static_cast<uint8_t>(down ? 100 : 0)});
}

// Every voice of the pool sounding, with the longest attacks and releases.
// Past fourteen held keys the oldest manual voice is released to make room,
// but a pedal voice never is: twenty-one pedal keys stay down and four are
// struck again in every block (each old voice releasing beside its new one),
// and one manual key is struck in every block, on the upper and the lower
// manual in turn. More voices are wanted than the pool has, so every block
// ends the oldest releasing voices for the new ones: at each block's end 32
// voices sound (31 pedal voices, ten of them releasing, and one manual
// voice).
void BenchOrgan::prepareFullPool() {
    rig->setStep(param::kMnAtkRel, 62, 62);
    rig->setStep(param::kPAtkRel, 62, 62);
    constexpr uint8_t kUpper = 0, kLower = 1, kPedal = 2;  // channels 1..3
    constexpr int kPedalKeys = 21;
    std::vector<Midi> down;
    for (int k = 0; k < kPedalKeys; ++k) down.push_back(OrganRig::noteOn(kPedal + 1, 36 + k, 100));
    rig->send(down);
    schedule.resize(kPedalKeys * 2);
    for (int b = 0; b < kPedalKeys * 2; ++b) {
        std::vector<MidiMessage>& m = schedule[b];
        for (int k = 0; k < 4; ++k) {
            const auto key = static_cast<uint8_t>(36 + (b * 4 + k) % kPedalKeys);
            m.push_back({0, static_cast<uint8_t>(0x80 | kPedal), key, 0});
            m.push_back({0, static_cast<uint8_t>(0x90 | kPedal), key, 100});
        }
        const uint8_t manual = b % 2 == 0 ? kUpper : kLower;
        const auto key = static_cast<uint8_t>(60 + b % 12);
        m.push_back({0, static_cast<uint8_t>(0x80 | (manual ^ 1)), static_cast<uint8_t>(60 + (b + 11) % 12), 0});
        m.push_back({0, static_cast<uint8_t>(0x90 | manual), key, 100});
    }
}

void BenchOrgan::notes(int channel, const std::vector<int>& keys) {
    std::vector<Midi> on;
    for (int key : keys) on.push_back(OrganRig::noteOn(channel, key, 100));
    rig->send(on);
}
