// Renders of the cabinet shared by its tool and its tests: a stereo input,
// settings and MIDI events at fixed frames, in blocks of a given partition.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "rotary/cabinet.h"
#include "rotary/parameters.h"
#include "rotary/rotary_math.h"

namespace rotary_render {

struct Stereo {
    std::vector<float> left, right;
};

// A timed change: a parameter (index >= 0) or a controller message.
struct Event {
    long long frame;
    int index;  // parameter, or -1 for the MIDI bytes
    float value;
    std::uint8_t midi[3];
};

inline Event setAt(long long frame, int index, float value) { return {frame, index, value, {0, 0, 0}}; }
inline Event controllerAt(long long frame, int channel, int controller, int value) {
    return {frame,
            -1,
            0.0f,
            {static_cast<std::uint8_t>(0xB0 | channel), static_cast<std::uint8_t>(controller),
             static_cast<std::uint8_t>(value)}};
}

// A sine in both channels (phase from sample 0), in the portable maths so
// the tool renders the same input on every build.
inline std::vector<float> sine(double hz, double amplitude, long long frames, double rate = 48000.0) {
    std::vector<float> x(static_cast<std::size_t>(frames));
    for (long long i = 0; i < frames; ++i)
        x[static_cast<std::size_t>(i)] =
            static_cast<float>(amplitude * rotary::rmath::sinTurns(hz * static_cast<double>(i) / rate));
    return x;
}

// Renders the input through the cabinet; events apply before their frame,
// blocks end at every event and otherwise follow `blocks` cyclically.
inline Stereo render(rotary::Cabinet& cabinet, const std::vector<float>& left,
                     const std::vector<float>& right, std::vector<Event> events,
                     const std::vector<int>& blocks = {512}) {
    const long long frames = static_cast<long long>(left.size());
    Stereo out{std::vector<float>(left.size()), std::vector<float>(left.size())};
    std::size_t nextEvent = 0, nextBlock = 0;
    long long at = 0;
    while (at < frames || nextEvent < events.size()) {
        while (nextEvent < events.size() && events[nextEvent].frame <= at) {
            const Event& e = events[nextEvent++];
            if (e.index >= 0)
                cabinet.setParameter(e.index, e.value);
            else
                cabinet.receiveMidi(e.midi, 3);
        }
        if (at >= frames) break;
        long long n = blocks[nextBlock++ % blocks.size()];
        if (n > frames - at) n = frames - at;
        if (nextEvent < events.size() && events[nextEvent].frame - at < n) n = events[nextEvent].frame - at;
        cabinet.process(&left[at], &right[at], &out.left[at], &out.right[at], static_cast<int>(n));
        at += n;
    }
    return out;
}

// FNV-1a over the bits of both channels.
inline std::uint64_t hashOf(const Stereo& s) {
    std::uint64_t h = 1469598103934665603ull;
    for (const std::vector<float>* channel : {&s.left, &s.right}) {
        for (float v : *channel) {
            std::uint32_t bits;
            std::memcpy(&bits, &v, 4);
            for (int b = 0; b < 4; ++b) {
                h ^= (bits >> (8 * b)) & 0xFF;
                h *= 1099511628211ull;
            }
        }
    }
    return h;
}

// The fixed scenario whose hash every build must give: ten seconds at 48 kHz
// of two sines and a chord-like mix, overdriven with bias, the horn and drum
// switched slow, fast, stopped and slow again by MIDI and by parameters, the
// geometry and levels moved on the way, with odd block lengths.
inline Stereo goldenScenario(const std::vector<int>& blocks = {333, 17, 1, 4096, 64}) {
    const long long frames = 10 * 48000;
    std::vector<float> left(static_cast<std::size_t>(frames)), right(static_cast<std::size_t>(frames));
    const std::vector<float> a = sine(220.0, 0.3, frames), b = sine(1661.2, 0.2, frames),
                             c = sine(5003.0, 0.1, frames);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = a[i] + b[i];
        right[i] = a[i] + c[i];
    }
    rotary::Cabinet cabinet;
    cabinet.setParameter(rotary::kDrive, 0.7f);
    cabinet.setParameter(rotary::kBias, 0.5f);
    const std::vector<Event> events = {
        controllerAt(24000, 0, 64, 127),             // hold: fast
        setAt(96000, rotary::kMicAngle, 60.0f),      //
        controllerAt(144000, 3, 64, 0),              // slow
        setAt(168000, rotary::kHornLevel, -6.0f),    //
        controllerAt(216000, 15, 1, 64),             // stop
        setAt(240000, rotary::kBrakeAngle, 90.0f),   //
        setAt(288000, rotary::kMicDistance, 70.0f),  //
        setAt(312000, rotary::kSpeed, 2.0f),         // fast
        setAt(384000, rotary::kBypass, 1.0f),        //
        setAt(408000, rotary::kBypass, 0.0f),        //
        setAt(432000, rotary::kDrive, 0.0f),         //
    };
    return render(cabinet, left, right, events, blocks);
}

}  // namespace rotary_render
