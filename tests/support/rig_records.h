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

struct Block {
    std::vector<float> out[4];
    int frames() const { return static_cast<int>(out[0].size()); }
};
