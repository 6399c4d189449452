// One MIDI message as the organ takes it: the frame of the block it falls on
// and its three bytes (status, then two data bytes; unused bytes are 0).
#pragma once

#include <cstdint>

struct MidiMessage {
    std::int32_t frame;
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
};
