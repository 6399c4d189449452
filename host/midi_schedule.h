// Places a sequence's messages on the sample grid: every message gets the
// frame at which it sounds, in exact integer arithmetic so that every build
// places every event on the same frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/midi_file.h"

namespace host {

struct TimedMidiEvent {
    std::uint64_t frame;
    std::uint8_t size;
    std::uint8_t data[3];
};

struct ScheduleResult {
    bool ok = false;
    std::string error;
    // Ordered by frame; messages at the same time keep their file order
    // (tracks in order, then as written within a track).
    std::vector<TimedMidiEvent> events;
    // Frames from the start to just after the file's end, the later of its
    // last event and its last end-of-track; 0 for a file without either.
    std::uint64_t length = 0;
};

// Sequences longer than this, and higher rates, are refused; the limits
// also keep the arithmetic exact in 64 bits.
constexpr std::uint64_t kMaxSequenceSeconds = 24 * 3600;
constexpr std::uint32_t kMaxScheduleRate = 1000000;

// Rounds each time to the nearest frame (halves up). Tempo changes apply
// from their tick on, from whichever track; at equal ticks the last one
// written wins. The tempo is 120 beats per minute until the first change.
ScheduleResult scheduleMidi(const MidiSequence& sequence, std::uint32_t sampleRate) noexcept;

}  // namespace host
