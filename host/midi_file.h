// Standard MIDI File reader. Parses from a byte span, never throws, and
// allocates at most in proportion to the input; a malformed file gives an
// error that names the byte offset where reading stopped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace host {

// A channel message (note, controller, program, pressure, pitch bend).
// System-exclusive and meta events are skipped (the system-exclusive ones
// counted), tempo changes kept apart.
struct MidiMessage {
    std::uint64_t tick;    // from the start of its track
    std::uint32_t offset;  // of its first byte in the file (status or data)
    std::uint16_t track;
    std::uint8_t size;  // 2 or 3
    std::uint8_t data[3];
};

struct TempoChange {
    std::uint64_t tick;
    std::uint32_t microsPerQuarter;
};

struct MidiSequence {
    int format = 0;
    int trackCount = 0;
    // The header's division word: ticks per quarter note, or with bit 15 set
    // the negated SMPTE frame rate in the high byte and ticks per frame below.
    std::uint16_t division = 96;
    // Messages and tempo changes in file order: track by track, within a
    // track in the order written.
    std::vector<MidiMessage> messages;
    std::vector<TempoChange> tempo;
    // Where the file ends: the latest tick at which a track ends (its
    // end-of-track event, or its last event in a track without one), and
    // the offset of that track's last event.
    std::uint64_t endTick = 0;
    std::uint32_t endOffset = 0;
    // System-exclusive messages, each counted once however many packets it
    // is written in; escapes (F7 events outside a message) count one each.
    std::uint32_t systemExclusive = 0;
};

struct MidiReadResult {
    bool ok = false;
    std::string error;  // "offset N: ..." when not ok
    std::size_t errorOffset = 0;
    MidiSequence sequence;
};

// Reads a Standard MIDI File, or one wrapped in a RIFF RMID file (its "data"
// chunk). Offsets in errors count from the start of the whole file.
MidiReadResult readMidiFile(std::span<const std::uint8_t> bytes) noexcept;

}  // namespace host
