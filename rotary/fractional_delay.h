// A delay line read at fractional delays through a Kaiser-windowed sinc of
// 16 taps (256 phases, linearly interpolated): flat to within 1e-3 and
// images 70 dB down up to 0.35 of the sample rate, so that a moving read
// (the Doppler shift of a turning source) adds no audible floor. Samples are
// stored twice, so that every read is one contiguous run.
#pragma once

#include <vector>

namespace rotary {

class SincTable {
public:
    static constexpr int kTaps = 16;
    static constexpr int kPhases = 256;
    static constexpr int kMinimumDelay = kTaps / 2;  // whole samples a read needs behind the newest
    SincTable();
    // Taps for phase p (0..kPhases), in the order of the samples read (oldest
    // first), each twice: for the two channels of a pair.
    const float* phase(int p) const { return &taps_[static_cast<std::size_t>(p) * 2 * kTaps]; }

private:
    std::vector<float> taps_;
};

// A line of pairs of channels (both read with the same delay).
class PairDelayLine {
public:
    void resize(int minimumLength);  // not real-time
    void clear();
    void write(float a, float b) {
        at_ = (at_ + 1) & mask_;
        float* p = &data_[2 * static_cast<std::size_t>(at_)];
        p[0] = a;
        p[1] = b;
        p[2 * (mask_ + 1)] = a;
        p[2 * (mask_ + 1) + 1] = b;
    }
    // The pair delay samples ago (delay >= kMinimumDelay, below the length).
    void read(const SincTable& table, double delay, float& a, float& b) const;
    int length() const { return mask_ + 1; }

private:
    std::vector<float> data_;
    int mask_ = 0, at_ = 0;
};

}  // namespace rotary
