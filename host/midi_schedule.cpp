/*
 * Turns the ticks of a MidiSequence into frame numbers at a given sample rate. The messages and
 * the tempo changes are each sorted by tick, then walked together while a running integer time
 * grows from one to the next. That time becomes a frame only at each event, so rounding never
 * accumulates. The end of the file is placed last, by the same walk, and can only extend the
 * length.
 */
#include "host/midi_schedule.h"

#include <algorithm>
#include <new>

namespace host {
namespace {

constexpr std::uint32_t kDefaultMicrosPerQuarter = 500000;

// Time in units of 1/denominator seconds, kept as an integer so that frames
// come out exactly: a tick at tempo T adds T units of 1/(ppq × 10^6) s; SMPTE
// time adds fixed units per tick.
struct TimeBase {
    std::uint64_t denominator;
    bool smpte;
    std::uint64_t unitsPerTick;  // SMPTE only
};

// At 480 ticks per quarter the denominator is 480000000; a tick at tempo 500000 adds 500000 units,
// so 480 ticks make half a second. SMPTE at 25 frames of 40 ticks gives a denominator of 1000 and
// one unit, a millisecond, per tick.
TimeBase timeBaseOf(std::uint16_t division) {
    if (division & 0x8000) {
        std::uint64_t fps =
            static_cast<std::uint64_t>(-static_cast<int>(static_cast<std::int8_t>(division >> 8)));
        std::uint64_t ticksPerFrame = division & 0xFF;
        // 29 stands for the 29.97 frames of drop-frame time code.
        if (fps == 29) return TimeBase{30000 * ticksPerFrame, true, 1001};
        return TimeBase{fps * ticksPerFrame, true, 1};
    }
    return TimeBase{static_cast<std::uint64_t>(division) * 1000000, false, 0};
}

std::uint64_t frameOf(std::uint64_t units, std::uint64_t denominator, std::uint64_t rate) {
    // units < 86400 s × denominator, denominator < 2^45 and rate <= 10^6, so
    // neither product overflows 64 bits.
    std::uint64_t whole = units / denominator, part = units % denominator;
    // Adding half the denominator rounds halves up. One tick at 96 per quarter and tempo 500000 is
    // 500000 / 96000000 s; at 44100 Hz that is 229.69 frames, so 230.
    return whole * rate + (part * rate + denominator / 2) / denominator;
}

}  // namespace

ScheduleResult scheduleMidi(const MidiSequence& sequence, std::uint32_t sampleRate) noexcept {
    ScheduleResult result;
    try {
        TimeBase base = timeBaseOf(sequence.division);
        if (base.denominator == 0) {
            result.error = "division of 0 ticks";
            return result;
        }
        if (sampleRate == 0 || sampleRate > kMaxScheduleRate) {
            result.error = "sample rate " + std::to_string(sampleRate) + " is out of range";
            return result;
        }
        const std::uint64_t limit = kMaxSequenceSeconds * base.denominator;

        std::vector<TempoChange> tempo = sequence.tempo;
        // Must be stable: changes at the same tick keep the order in which they were written, and
        // the last one applied wins.
        std::stable_sort(tempo.begin(), tempo.end(),
                         [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });

        std::vector<const MidiMessage*> order;
        order.reserve(sequence.messages.size());
        for (const MidiMessage& m : sequence.messages) order.push_back(&m);
        std::stable_sort(order.begin(), order.end(),
                         [](const MidiMessage* a, const MidiMessage* b) { return a->tick < b->tick; });

        // Walk the messages in time order with the tempo map alongside.
        std::uint64_t units = 0, unitsTick = 0;
        std::uint32_t micros = kDefaultMicrosPerQuarter;
        std::size_t nextTempo = 0;
        // Moves the running time to tick at the tempo in force. The tick must not lie before
        // unitsTick, as the subtraction is unsigned; the sorted walk sees to that.
        auto advance = [&](std::uint64_t tick, std::uint32_t offset) -> bool {
            std::uint64_t ticks = tick - unitsTick;
            std::uint64_t perTick = base.smpte ? base.unitsPerTick : micros;
            // Dividing the remaining room avoids a product that could overflow. It needs perTick
            // above 0, which holds for SMPTE and for any tempo the reader lets through.
            if (ticks > (limit - units) / perTick) {
                result.error = "offset " + std::to_string(offset) + ": event at tick " +
                               std::to_string(tick) + " lies more than " +
                               std::to_string(kMaxSequenceSeconds / 3600) + " hours from the start";
                return false;
            }
            units += ticks * perTick;
            unitsTick = tick;
            return true;
        };

        result.events.reserve(order.size());
        for (const MidiMessage* m : order) {
            // The stretch up to a change is counted at the old tempo before the switch. At 96
            // ticks per quarter, with 250000 from tick 96, a message at tick 192 lies at 0.5 +
            // 0.25 = 0.75 s.
            while (!base.smpte && nextTempo < tempo.size() && tempo[nextTempo].tick <= m->tick) {
                if (!advance(tempo[nextTempo].tick, m->offset)) return result;
                micros = tempo[nextTempo].microsPerQuarter;
                ++nextTempo;
            }
            if (!advance(m->tick, m->offset)) return result;
            TimedMidiEvent event{
                frameOf(units, base.denominator, sampleRate), m->size, {m->data[0], m->data[1], m->data[2]}};
            result.events.push_back(event);
        }
        // A length, not a position: a single event on frame 0 gives 1.
        if (!result.events.empty()) result.length = result.events.back().frame + 1;
        if (sequence.endTick > 0) {
            while (!base.smpte && nextTempo < tempo.size() && tempo[nextTempo].tick <= sequence.endTick) {
                if (!advance(tempo[nextTempo].tick, sequence.endOffset)) return result;
                micros = tempo[nextTempo].microsPerQuarter;
                ++nextTempo;
            }
            // Relies on endTick not lying before the last message, which holds for a sequence from
            // the reader.
            if (!advance(sequence.endTick, sequence.endOffset)) return result;
            result.length = std::max(result.length, frameOf(units, base.denominator, sampleRate) + 1);
        }
        result.ok = true;
    } catch (const std::bad_alloc&) {
        result.events.clear();
        result.error = "out of memory while placing the events";
    }
    return result;
}

}  // namespace host
