#include "bench/bench_organ.h"

#include <cstring>
#include <stdexcept>

#include "engine/engine_parameters.h"
#include "plugin/organ_plugin.h"

namespace {

VstIntPtr VSTCALLBACK hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// The registrations: drawbar steps of a division.
constexpr float kAllOut = 1.0f;

}  // namespace

const std::vector<std::string>& BenchOrgan::scenarios() {
    static const std::vector<std::string> names = {
        "silence",     "one-note",    "chord",     "three-divisions", "chord-percussion",
        "chord-phz8",  "chord-phz12", "chord-dlyln", "retrigger",     "retrigger-click",
        "program0-silence", "program0-chord"};
    return names;
}

BenchOrgan::BenchOrgan(const std::string& scenario) {
    effect = (new OrganPlugin(hostCallback))->getAeffect();
    effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0);
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, kSampleRate);
    effect->dispatcher(effect, effSetBlockSize, 0, kBlock, nullptr, 0);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0);
    for (int c = 0; c < 4; ++c) {
        buffers[c].assign(kBlock, 0.0f);
        outputs[c] = buffers[c].data();
    }
    // The engine alone: no percussion, no click, modulation off, one band.
    // (The program 0 scenarios keep the registration construction loads.)
    if (!scenario.starts_with("program0")) {
        for (int i : {param::kUPrcEnb, param::kLPrcEnb, param::kPPrcEnb, param::kUClckEnb, param::kLClckEnb,
                      param::kVibMode, param::kXOvrEnb})
            set(i, 0);
        set(param::kWhlMode, 0.0f);
        for (int d = 0; d < 9; ++d) {
            set(param::kUpperDrawbars + d, kAllOut);
            set(param::kLowerDrawbars + d, kAllOut);
        }
        for (int d = 0; d < 6; ++d) set(param::kPedalDrawbars + d, kAllOut);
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

BenchOrgan::~BenchOrgan() { effect->dispatcher(effect, effClose, 0, 0, nullptr, 0); }

void BenchOrgan::renderBlock() {
    if (!retriggerList.empty())
        effect->dispatcher(effect, effProcessEvents, 0, 0, retriggerList.data(), 0);
    effect->processReplacing(effect, nullptr, outputs, kBlock);
}

void BenchOrgan::set(int index, float value) { effect->setParameter(effect, index, value); }

void BenchOrgan::setStep(int index, int step, int max) {
    set(index, static_cast<float>(step) / static_cast<float>(max));
}

// Each effect on top of the engine-alone chord, so that the difference to
// "chord" (or "retrigger") is the effect's own cost.
void BenchOrgan::effectsScenario(const std::string& scenario, const std::vector<int>& chord) {
    if (scenario == "chord-percussion") {
        // Both voices, every note (Poly), the longest decay: still sounding
        // through the measurement.
        set(param::kUPrcEnb, 1);
        setStep(param::kUPrcMode, 0, 3);
        for (int k = 0; k < 2; ++k) {
            setStep(param::kUPrcHrm1 + 3 * k, k == 0 ? 4 : 2, 8);
            setStep(param::kUPrcHrm1 + 3 * k + 1, 44, 62);
            setStep(param::kUPrcHrm1 + 3 * k + 2, 62, 62);
        }
        notes(1, chord);
    } else if (scenario == "chord-phz8" || scenario == "chord-phz12" || scenario == "chord-dlyln") {
        setStep(param::kVibMode, scenario == "chord-phz8" ? 1 : scenario == "chord-phz12" ? 2 : 3, 3);
        setStep(param::kVibMix, 31, 62);
        notes(1, chord);
    } else if (scenario == "retrigger" || scenario == "retrigger-click") {
        if (scenario == "retrigger-click") {
            set(param::kUClckEnb, 1);
            setStep(param::kUClckLvl, 12, 62);
        }
        prepareRetrigger(1, chord);
    } else if (scenario == "program0-silence") {
    } else if (scenario == "program0-chord") {
        notes(1, chord);
    } else {
        throw std::invalid_argument("unknown scenario " + scenario);
    }
}

void BenchOrgan::prepareRetrigger(int channel, const std::vector<int>& keys) {
    retriggerMidi.assign(2 * keys.size(), VstMidiEvent{});
    retriggerList.assign(sizeof(VstEvents) + sizeof(VstEvent*) * retriggerMidi.size(), 0);
    auto* events = reinterpret_cast<VstEvents*>(retriggerList.data());
    events->numEvents = static_cast<VstInt32>(retriggerMidi.size());
    for (std::size_t i = 0; i < retriggerMidi.size(); ++i) {
        VstMidiEvent& m = retriggerMidi[i];
        m.type = kVstMidiType;
        m.byteSize = sizeof m;
        const bool up = i < keys.size();
        m.midiData[0] = static_cast<char>((up ? 0x80 : 0x90) | (channel - 1));
        m.midiData[1] = static_cast<char>(keys[i % keys.size()]);
        m.midiData[2] = up ? 0 : 100;
        events->events[i] = reinterpret_cast<VstEvent*>(&m);
    }
}

void BenchOrgan::notes(int channel, const std::vector<int>& keys) {
    std::vector<VstMidiEvent> midi(keys.size());
    std::vector<unsigned char> list(sizeof(VstEvents) + sizeof(VstEvent*) * keys.size());
    auto* events = reinterpret_cast<VstEvents*>(list.data());
    events->numEvents = static_cast<VstInt32>(keys.size());
    VstEvent** pointers = events->events;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        std::memset(&midi[i], 0, sizeof midi[i]);
        midi[i].type = kVstMidiType;
        midi[i].byteSize = sizeof midi[i];
        midi[i].midiData[0] = static_cast<char>(0x90 | (channel - 1));
        midi[i].midiData[1] = static_cast<char>(keys[i]);
        midi[i].midiData[2] = 100;
        pointers[i] = reinterpret_cast<VstEvent*>(&midi[i]);
    }
    effect->dispatcher(effect, effProcessEvents, 0, 0, events, 0);
}
