// The built cabinet library loaded as a host loads it, with a stereo test
// input and the host's own block loop, and the same cabinet made directly
// from the core, to compare the adapter's samples with.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/plugin_instance.h"
#include "rotary/cabinet.h"

namespace rotarytest {

constexpr int kRate = 48000;

// A fixed stereo input: a low and a high tone per side and some noise, built
// from the frame number alone, so that every partition sees the same one.
inline float inputSample(int channel, std::int64_t frame) {
    std::uint64_t z = static_cast<std::uint64_t>(frame + 1) * 0x9E3779B97F4A7C15ull ^
                      static_cast<std::uint64_t>(channel + 1) * 0xD1B54A32D192ED03ull;
    z = (z ^ (z >> 31)) * 0xBF58476D1CE4E5B9ull;
    const double noise = static_cast<double>(z >> 11) / 9007199254740992.0 - 0.5;
    // Triangle waves: no libm, the same on every build.
    auto triangle = [&](std::int64_t period) {
        const double p = static_cast<double>(frame % period) / static_cast<double>(period);
        return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
    };
    return static_cast<float>(0.3 * triangle(channel ? 109 : 97) + 0.1 * triangle(channel ? 13 : 11) +
                              0.05 * noise);
}

struct Stereo {
    std::vector<float> left, right;
    bool operator==(const Stereo&) const = default;
};

struct Event {
    std::int64_t frame;  // from the start of the render
    std::uint8_t bytes[3];
};

class RotaryRig {
public:
    // Loads the library, opens it at rate and block size and resumes.
    RotaryRig(int rate = kRate, int block = 512);
    ~RotaryRig();

    host::PluginInstance& plugin() { return *plugin_; }
    AEffect* effect() { return plugin_->effect(); }

    // Renders frames of the input from frame `from` in blocks of the given
    // sizes (cycled; 0 is a call of no frames), each event sent with the
    // block it falls in at its offset there, through processReplacing.
    Stereo render(std::int64_t from, std::int64_t frames, const std::vector<int>& blocks,
                  const std::vector<Event>& events = {});

private:
    std::unique_ptr<host::PluginInstance> plugin_;
};

// The core alone, at rate, with the events received between process calls
// at their frames.
Stereo renderCore(rotary::Cabinet& cabinet, std::int64_t from, std::int64_t frames,
                  const std::vector<Event>& events);

}  // namespace rotarytest
