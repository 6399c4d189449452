// The host tool's MIDI file reader on any bytes: never a crash, an error
// that names an offset inside the file, and, when it reads, messages that
// lie inside the file and have a status byte and a size of two or three;
// placed on the sample grid, a length that reaches past every event.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "host/midi_file.h"
#include "host/midi_schedule.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const host::MidiReadResult result = host::readMidiFile(std::span<const std::uint8_t>(data, size));
    if (!result.ok) {
        if (result.error.empty() || result.errorOffset > size) std::abort();
        return 0;
    }
    for (const host::MidiMessage& m : result.sequence.messages) {
        if (m.size != 2 && m.size != 3) std::abort();
        if ((m.data[0] & 0x80) == 0 || (m.data[0] & 0xF0) == 0xF0) std::abort();
        if (m.offset >= size) std::abort();
        if (m.track >= result.sequence.trackCount) std::abort();
    }
    for (const host::TempoChange& t : result.sequence.tempo)
        if (t.microsPerQuarter == 0 || t.microsPerQuarter > 0xFFFFFF) std::abort();
    if (result.sequence.endOffset > size) std::abort();
    const host::ScheduleResult scheduled = host::scheduleMidi(result.sequence, 44100);
    if (scheduled.ok && !scheduled.events.empty() && scheduled.length <= scheduled.events.back().frame)
        std::abort();
    return 0;
}
