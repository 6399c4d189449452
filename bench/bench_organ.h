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

    // Scenario names: "silence", "one-note", "chord", "three-divisions".
    explicit BenchOrgan(const std::string& scenario);
    ~BenchOrgan();
    BenchOrgan(const BenchOrgan&) = delete;
    BenchOrgan& operator=(const BenchOrgan&) = delete;

    void renderBlock();
    static const std::vector<std::string>& scenarios();

private:
    void set(int index, float value);
    void notes(int channel, const std::vector<int>& keys);
    AEffect* effect;
    std::vector<float> buffers[4];
    float* outputs[4];
};
