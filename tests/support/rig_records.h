// What the test rigs take and give: a MIDI message at a frame, and the four
// outputs of a render.
#pragma once

#include <cstdint>
#include <vector>

struct Midi {
    int frame;  // within the next block (send) or the whole run (play)
    std::uint8_t status;
    std::uint8_t d1;
    std::uint8_t d2;
};

// The messages the tests send, on 1-based channels; the rigs take them over.
struct MidiMessages {
    static Midi noteOn(int channel, int note, int velocity = 100, int frame = 0) {
        return {frame, static_cast<std::uint8_t>(0x90 | (channel - 1)), static_cast<std::uint8_t>(note),
                static_cast<std::uint8_t>(velocity)};
    }
    static Midi noteOff(int channel, int note, int frame = 0) {
        return {frame, static_cast<std::uint8_t>(0x80 | (channel - 1)), static_cast<std::uint8_t>(note), 0};
    }
    static Midi controller(int channel, int number, int value, int frame = 0) {
        return {frame, static_cast<std::uint8_t>(0xB0 | (channel - 1)), static_cast<std::uint8_t>(number),
                static_cast<std::uint8_t>(value)};
    }
};

struct Block {
    std::vector<float> out[4];
    int frames() const { return static_cast<int>(out[0].size()); }
};
