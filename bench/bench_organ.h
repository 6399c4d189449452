// The scenarios the benchmarks and the instruction count measure: one
// instance driven through its effect record, set up, then rendered block by
// block at 44100 Hz.
#pragma once

#include <string>
#include <vector>

#include "vst/aeffect.h"

class BenchOrgan {
public:
    static constexpr float kSampleRate = 44100.0f;
    static constexpr int kBlock = 256;

    // Scenario names: "silence", "one-note", "chord", "three-divisions";
    // the effects on the chord: "chord-percussion", "chord-phz8",
    // "chord-phz12", "chord-dlyln", "retrigger" and "retrigger-click" (the
    // chord struck again every block, so that voices attack and release
    // all the time), and program 0 as construction loads it
    // ("program0-silence", "program0-chord").
    explicit BenchOrgan(const std::string& scenario);
    ~BenchOrgan();
    BenchOrgan(const BenchOrgan&) = delete;
    BenchOrgan& operator=(const BenchOrgan&) = delete;

    void renderBlock();
    static const std::vector<std::string>& scenarios();

private:
    void set(int index, float value);
    void setStep(int index, int step, int max);
    void notes(int channel, const std::vector<int>& keys);
    void effectsScenario(const std::string& scenario, const std::vector<int>& chord);
    // Key-up and key-down of every key, built once and sent before each block.
    void prepareRetrigger(int channel, const std::vector<int>& keys);
    std::vector<VstMidiEvent> retriggerMidi;
    std::vector<unsigned char> retriggerList;
    AEffect* effect;
    std::vector<float> buffers[4];
    float* outputs[4];
};
