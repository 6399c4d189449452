// The cabinet as the benchmarks run it: both rotors fast, a stereo input of
// organ-like partials, blocks of 256 frames at 48 kHz.
#pragma once

#include <string>
#include <vector>

#include "rotary/cabinet.h"
#include "rotary/parameters.h"
#include "rotary_render/scenarios.h"

class BenchCabinet {
public:
    static constexpr int kBlock = 256;
    static constexpr double kSampleRate = 48000.0;

    // "rotary-fast" (drive 0) or "rotary-fast-drive" (drive 0.7, bias 0.3).
    static bool known(const std::string& scenario) {
        return scenario == "rotary-fast" || scenario == "rotary-fast-drive";
    }

    explicit BenchCabinet(const std::string& scenario) : input_(kLength) {
        cabinet_.setParameter(rotary::kSpeed, rotary::kFast);
        cabinet_.setParameter(rotary::kDrive, scenario == "rotary-fast-drive" ? 0.7f : 0.0f);
        cabinet_.reset();
        const double partials[] = {220.0, 440.0, 659.3, 880.0, 1318.5, 1760.0, 2637.0};
        for (double hz : partials) {
            const std::vector<float> s = rotary_render::sine(hz, 0.08, kLength);
            for (int i = 0; i < kLength; ++i)
                input_[static_cast<std::size_t>(i)] += s[static_cast<std::size_t>(i)];
        }
        left_.resize(kBlock);
        right_.resize(kBlock);
        // Past the spin-up: both rotors at speed.
        for (int i = 0; i < 4 * 48000 / kBlock; ++i) renderBlock();
    }

    void renderBlock() {
        const float* in = &input_[static_cast<std::size_t>(at_)];
        cabinet_.process(in, in, left_.data(), right_.data(), kBlock);
        at_ = (at_ + kBlock) % (kLength - kBlock);
    }
    float last() const { return left_[kBlock - 1] + right_[kBlock - 1]; }

private:
    static constexpr int kLength = 48000;
    rotary::Cabinet cabinet_;
    std::vector<float> input_, left_, right_;
    int at_ = 0;
};
