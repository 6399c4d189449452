// The effects tests' notes and times, on the organ rig.
#pragma once

#include "tests/support/organ_rig.h"
#include "tests/support/signal_measures.h"

// A message at a frame of the whole run, on a 1-based channel.
inline Midi noteOn(int frame, int note, int channel = 1) {
    return {frame, static_cast<uint8_t>(0x90 | (channel - 1)), static_cast<uint8_t>(note), 100};
}
inline Midi noteOff(int frame, int note, int channel = 1) {
    return {frame, static_cast<uint8_t>(0x80 | (channel - 1)), static_cast<uint8_t>(note), 0};
}
inline Midi sustain(int frame, bool down, int channel = 1) {
    return {frame, static_cast<uint8_t>(0xB0 | (channel - 1)), 64, static_cast<uint8_t>(down ? 127 : 0)};
}

// Frames of a time at 44100 Hz.
inline int framesOf(double ms) { return static_cast<int>(ms * 44.1 + 0.5); }
