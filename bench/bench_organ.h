// The scenarios the benchmarks and the instruction count measure: one organ
// driven through its core interface, set up, then rendered block by block
// at 44100 Hz.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/organ_rig.h"

class BenchOrgan {
public:
    static constexpr float kSampleRate = 44100.0f;
    static constexpr int kBlock = 256;

    // Scenario names: "silence", "one-note", "chord", "three-divisions";
    // the effects on the chord: "chord-percussion", "chord-phz8",
    // "chord-phz12", "chord-dlyln", "retrigger" and "retrigger-click" (the
    // chord struck again every block, so that voices attack and release
    // all the time), and program 0 as construction loads it
    // ("program0-silence", "program0-chord"); "thirty-two-voices": the
    // whole voice pool sounding with the longest attacks and releases,
    // voices ending and starting in every block.
    explicit BenchOrgan(const std::string& scenario);

    void renderBlock();
    static const std::vector<std::string>& scenarios();

private:
    void notes(int channel, const std::vector<int>& keys);
    void effectsScenario(const std::string& scenario, const std::vector<int>& chord);
    // Key-up and key-down of every key, built once and sent before each block.
    void prepareRetrigger(int channel, const std::vector<int>& keys);
    std::vector<MidiMessage> retrigger;
    // Messages per block, in turn (one list per block of the pattern).
    void prepareFullPool();
    std::vector<std::vector<MidiMessage>> schedule;
    std::size_t blocks = 0;
    std::unique_ptr<OrganRig> rig;
    std::vector<float> buffers[Organ::kOutputs];
    float* outputs[Organ::kOutputs];
};
