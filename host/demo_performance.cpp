/*
 * Builds a short three-part organ piece from constant tables and returns it as one time-ordered
 * list of MIDI messages. Table positions are sixteenths from the start and become ticks when the
 * tables are expanded: a note turns into a press and a release, a sweep into a run of controller
 * messages. Each event carries a rank beside its tick, and a stable sort on both settles the
 * playing order before the ranks are dropped. The tables can therefore be grouped by part rather
 * than by time.
 */
#include "host/demo_performance.h"

#include <algorithm>
#include <cstdint>

namespace host {
namespace {

constexpr std::uint16_t kTicksPerQuarter = 96;
// 24 ticks. It has to stay even, since sweeps step by half of it, 12 ticks, and an odd value would
// make their spacing uneven.
constexpr std::uint64_t kTicksPerSixteenth = kTicksPerQuarter / 4;
constexpr std::uint32_t kMicrosPerQuarter = 625000;  // 96 beats per minute
constexpr int kSustainProgram = 6;                   // a full registration for the second half

// Bar 1..8 and sixteenth 0..15 within it, as a player counts.
constexpr std::uint16_t at(int bar, int sixteenth) {
    // The result counts from zero: at(1, 0) is 0 and at(3, 8) is 40. The tables also use at(9, 0),
    // which is 128, as the end of bar 8.
    return static_cast<std::uint16_t>((bar - 1) * 16 + sixteenth);
}

// Tables laid out by bar, as a score reads.
// clang-format off
enum Key : std::uint8_t {
    // MIDI key numbers with C4 at 60 and twelve to the octave. The enum is unscoped so that the
    // names go into the note table without a cast.
    F1 = 29, Bb1 = 34, C2 = 36, D2 = 38, E2 = 40, F2 = 41, G2 = 43, A2 = 45, Bb2 = 46,
    C3 = 48, D3 = 50, E3 = 52, F3 = 53, G3 = 55, A3 = 57, Bb3 = 58,
    C4 = 60, D4 = 62, E4 = 64, F4 = 65, G4 = 67, A4 = 69, Bb4 = 70,
    C5 = 72, D5 = 74, E5 = 76, F5 = 77, G5 = 79,
};
// clang-format on

enum Manual : std::uint8_t { kUpper = 1, kLower = 2, kPedal = 3 };

// The key is released at start + length, so a note followed at once by another ends on the tick
// where the next begins. The pedal notes of length 3 on a grid of 4 leave a sixteenth of silence
// between them.
struct Note {
    std::uint16_t start;   // sixteenths
    std::uint16_t length;  // sixteenths
    std::uint8_t channel;  // 1-based
    std::uint8_t key;
    std::uint8_t velocity;
};

// A value set once, with no length: the controller stays there until a later message for the same
// channel and controller moves it.
struct Control {
    std::uint16_t start;
    std::uint8_t channel;
    std::uint8_t controller;
    std::uint8_t value;
};

// A controller moved evenly from one value to another, one message per
// thirty-second note, both ends included.
struct Sweep {
    std::uint16_t start;
    std::uint16_t end;
    std::uint8_t channel;
    std::uint8_t controller;
    std::uint8_t from;
    std::uint8_t to;
};

struct ProgramChange {
    std::uint16_t start;
    std::uint8_t channel;
    std::uint8_t program;
};

// Controllers: 7 volume, 11 expression (swell), 64 sustain; 12..20 move the
// nine drawbars of the channel's manual, 16' first.
constexpr std::uint8_t kExpression = 11, kSustain = 64;
constexpr std::uint8_t kDrawbar16 = 12, kDrawbar4 = 15, kDrawbar2 = 17, kDrawbar1 = 20;

// clang-format off
constexpr Note kNotes[] = {
    // Upper manual: melody, then right-hand chords under the drawbar sweep.
    {at(1, 0), 4, kUpper, A4, 96}, {at(1, 4), 4, kUpper, C5, 100}, {at(1, 8), 6, kUpper, F5, 104},
    {at(1, 14), 2, kUpper, E5, 92},
    {at(2, 0), 6, kUpper, D5, 100}, {at(2, 6), 2, kUpper, C5, 92}, {at(2, 8), 4, kUpper, A4, 96},
    {at(2, 12), 4, kUpper, F4, 90},
    {at(3, 0), 6, kUpper, Bb4, 88}, {at(3, 0), 6, kUpper, D5, 88}, {at(3, 0), 6, kUpper, F5, 92},
    {at(3, 6), 2, kUpper, Bb4, 84}, {at(3, 6), 2, kUpper, D5, 84}, {at(3, 6), 2, kUpper, G5, 90},
    {at(3, 8), 8, kUpper, Bb4, 88}, {at(3, 8), 8, kUpper, D5, 88}, {at(3, 8), 8, kUpper, F5, 92},
    {at(4, 0), 6, kUpper, Bb4, 88}, {at(4, 0), 6, kUpper, C5, 88}, {at(4, 0), 6, kUpper, E5, 92},
    {at(4, 6), 2, kUpper, Bb4, 84}, {at(4, 6), 2, kUpper, C5, 84}, {at(4, 6), 2, kUpper, E5, 90},
    {at(4, 8), 4, kUpper, Bb4, 88}, {at(4, 8), 4, kUpper, C5, 88}, {at(4, 8), 4, kUpper, E5, 92},
    {at(4, 12), 2, kUpper, A4, 94}, {at(4, 14), 2, kUpper, Bb4, 98},
    {at(5, 0), 4, kUpper, C5, 104}, {at(5, 4), 2, kUpper, A4, 96}, {at(5, 6), 2, kUpper, C5, 100},
    {at(5, 8), 8, kUpper, A4, 90}, {at(5, 8), 8, kUpper, C5, 90}, {at(5, 8), 8, kUpper, F5, 108},
    {at(6, 0), 16, kUpper, D4, 84}, {at(6, 0), 16, kUpper, F4, 84},
    {at(6, 0), 4, kUpper, D5, 102}, {at(6, 4), 4, kUpper, F5, 106}, {at(6, 8), 4, kUpper, D5, 100},
    {at(6, 12), 4, kUpper, Bb4, 96},
    {at(7, 0), 8, kUpper, C4, 84}, {at(7, 0), 8, kUpper, F4, 84},
    {at(7, 0), 4, kUpper, A4, 100}, {at(7, 4), 4, kUpper, C5, 104}, {at(7, 8), 8, kUpper, G4, 96},
    {at(7, 8), 8, kUpper, Bb3, 84}, {at(7, 8), 8, kUpper, E4, 84},
    {at(8, 0), 16, kUpper, F4, 92}, {at(8, 0), 16, kUpper, A4, 92}, {at(8, 0), 16, kUpper, C5, 92},
    {at(8, 0), 16, kUpper, F5, 100},

    // Lower manual: a comping figure (beat 1, the "and" of 2, beat 3), then
    // broken chords that the sustain pedal holds, then half and whole notes.
    {at(1, 0), 6, kLower, F3, 72}, {at(1, 0), 6, kLower, A3, 72}, {at(1, 0), 6, kLower, C4, 72},
    {at(1, 6), 2, kLower, F3, 68}, {at(1, 6), 2, kLower, A3, 68}, {at(1, 6), 2, kLower, C4, 68},
    {at(1, 8), 8, kLower, F3, 72}, {at(1, 8), 8, kLower, A3, 72}, {at(1, 8), 8, kLower, C4, 72},
    {at(2, 0), 6, kLower, F3, 72}, {at(2, 0), 6, kLower, A3, 72}, {at(2, 0), 6, kLower, D4, 72},
    {at(2, 6), 2, kLower, F3, 68}, {at(2, 6), 2, kLower, A3, 68}, {at(2, 6), 2, kLower, D4, 68},
    {at(2, 8), 8, kLower, F3, 72}, {at(2, 8), 8, kLower, A3, 72}, {at(2, 8), 8, kLower, D4, 72},
    {at(3, 0), 6, kLower, F3, 72}, {at(3, 0), 6, kLower, Bb3, 72}, {at(3, 0), 6, kLower, D4, 72},
    {at(3, 6), 2, kLower, F3, 68}, {at(3, 6), 2, kLower, Bb3, 68}, {at(3, 6), 2, kLower, D4, 68},
    {at(3, 8), 8, kLower, F3, 72}, {at(3, 8), 8, kLower, Bb3, 72}, {at(3, 8), 8, kLower, D4, 72},
    {at(4, 0), 6, kLower, E3, 72}, {at(4, 0), 6, kLower, Bb3, 72}, {at(4, 0), 6, kLower, C4, 72},
    {at(4, 6), 2, kLower, E3, 68}, {at(4, 6), 2, kLower, Bb3, 68}, {at(4, 6), 2, kLower, C4, 68},
    {at(4, 8), 8, kLower, E3, 72}, {at(4, 8), 8, kLower, Bb3, 72}, {at(4, 8), 8, kLower, C4, 72},
    {at(5, 0), 2, kLower, F3, 74}, {at(5, 2), 2, kLower, A3, 70}, {at(5, 4), 2, kLower, C4, 72},
    {at(5, 6), 2, kLower, F4, 76}, {at(5, 8), 2, kLower, C4, 72}, {at(5, 10), 2, kLower, A3, 70},
    {at(5, 12), 2, kLower, C4, 72}, {at(5, 14), 2, kLower, F4, 74},
    {at(6, 0), 2, kLower, F3, 74}, {at(6, 2), 2, kLower, Bb3, 70}, {at(6, 4), 2, kLower, D4, 72},
    {at(6, 6), 2, kLower, F4, 76}, {at(6, 8), 2, kLower, D4, 72}, {at(6, 10), 2, kLower, Bb3, 70},
    {at(6, 12), 2, kLower, D4, 72}, {at(6, 14), 2, kLower, F4, 74},
    {at(7, 0), 8, kLower, F3, 72}, {at(7, 0), 8, kLower, A3, 72}, {at(7, 0), 8, kLower, C4, 72},
    {at(7, 8), 8, kLower, E3, 72}, {at(7, 8), 8, kLower, G3, 72}, {at(7, 8), 8, kLower, Bb3, 72},
    {at(8, 0), 16, kLower, F3, 72}, {at(8, 0), 16, kLower, A3, 72}, {at(8, 0), 16, kLower, C4, 72},

    // Pedals: a detached walking bass, then longer notes to the final low F.
    {at(1, 0), 3, kPedal, F2, 90}, {at(1, 4), 3, kPedal, A2, 86}, {at(1, 8), 3, kPedal, C3, 88},
    {at(1, 12), 3, kPedal, A2, 86},
    {at(2, 0), 3, kPedal, D2, 90}, {at(2, 4), 3, kPedal, F2, 86}, {at(2, 8), 3, kPedal, A2, 88},
    {at(2, 12), 3, kPedal, C3, 86},
    {at(3, 0), 3, kPedal, G2, 90}, {at(3, 4), 3, kPedal, D3, 86}, {at(3, 8), 3, kPedal, Bb2, 88},
    {at(3, 12), 3, kPedal, G2, 86},
    {at(4, 0), 3, kPedal, C2, 90}, {at(4, 4), 3, kPedal, E2, 86}, {at(4, 8), 3, kPedal, G2, 88},
    {at(4, 12), 3, kPedal, Bb2, 86},
    {at(5, 0), 7, kPedal, F2, 92}, {at(5, 8), 7, kPedal, C3, 88},
    {at(6, 0), 7, kPedal, Bb1, 92}, {at(6, 8), 7, kPedal, D2, 88},
    {at(7, 0), 7, kPedal, C2, 92}, {at(7, 8), 3, kPedal, C2, 88}, {at(7, 12), 3, kPedal, E2, 86},
    {at(8, 0), 16, kPedal, F1, 96},
};

// The pedal lifts at bar 6, tick 1920, where the last bar 5 key is released and the next is
// pressed. Ranks order that tick as release, pedal up, press, so the old harmony ends before the
// new one sounds. The pedal goes down a sixteenth later, while the first key of the bar is still
// held, and so catches it.
constexpr Control kControls[] = {
    {at(1, 0), kUpper, kExpression, 100},
    // Legato pedalling: down just after the chord, up and down again at the change.
    {at(5, 1), kLower, kSustain, 127},
    {at(6, 0), kLower, kSustain, 0},
    {at(6, 1), kLower, kSustain, 127},
    {at(7, 0), kLower, kSustain, 0},
};

// Sweeps of the same controller join up by value: expression starts from the 100 set at bar 1,
// reaches 120 at bar 5 and fades from 120 in bar 8. Change one of these numbers and its neighbour
// must follow, or the level jumps.
constexpr Sweep kSweeps[] = {
    // Pull out 2', then 1', then 4' on the upper manual, and ease the 16' in.
    {at(3, 0), at(3, 8), kUpper, kDrawbar2, 0, 127},
    {at(3, 8), at(4, 0), kUpper, kDrawbar1, 0, 127},
    {at(4, 0), at(4, 8), kUpper, kDrawbar4, 0, 127},
    {at(4, 8), at(5, 0), kUpper, kDrawbar16, 127, 64},
    // Swell crescendo into the second half, and the final chord fading.
    {at(4, 0), at(5, 0), kUpper, kExpression, 100, 120},
    {at(8, 4), at(9, 0), kUpper, kExpression, 120, 60},
};

// This falls on the tick where the 16' and expression sweeps of bar 4 send their last values. It
// has the same rank as they do and is added after them, so it follows them, yet it still comes
// before the notes that open bar 5.
constexpr ProgramChange kProgramChanges[] = {
    {at(5, 0), kUpper, kSustainProgram},
};
// clang-format on

// At equal times: releases first, then controllers and program changes, then
// new notes, as a player's hands and feet produce them.
enum Rank { kRelease = 0, kControl = 1, kPress = 2 };

// The tick is kept both here and in the message; the rank serves the sort and does not reach the
// finished sequence.
struct Pending {
    std::uint64_t tick;
    Rank rank;
    MidiMessage message;
};

Pending pending(std::uint64_t tick, Rank rank, std::uint8_t status, std::uint8_t d1, std::uint8_t d2,
                int size) {
    MidiMessage m{};
    m.tick = tick;
    m.size = static_cast<std::uint8_t>(size);
    m.data[0] = status;
    m.data[1] = d1;
    // A two-byte message, such as a program change, has its third byte cleared whatever d2 holds.
    m.data[2] = size > 2 ? d2 : 0;
    return Pending{tick, rank, m};
}

std::uint8_t status(std::uint8_t kind, std::uint8_t channel) {
    // MIDI keeps the channel in the low four bits, counted from zero, so status(0x90, 3) gives
    // 0x92. The channel must be 1 to 16 and the low half of kind zero.
    return static_cast<std::uint8_t>(kind | (channel - 1));
}

}  // namespace

MidiSequence demoPerformance() {
    std::vector<Pending> events;
    for (const Note& n : kNotes) {
        events.push_back(
            pending(n.start * kTicksPerSixteenth, kPress, status(0x90, n.channel), n.key, n.velocity, 3));
        // A note at sixteenth 4 with length 4 is pressed at tick 96 and released at 192. Bb4 in
        // bar 3 ends and starts again at tick 912; the release has the lower rank, so it ends the
        // old note and not the new one.
        events.push_back(pending((n.start + n.length) * kTicksPerSixteenth, kRelease, status(0x80, n.channel),
                                 n.key, 64, 3));
    }
    for (const Control& c : kControls)
        events.push_back(pending(c.start * kTicksPerSixteenth, kControl, status(0xB0, c.channel),
                                 c.controller, c.value, 3));
    for (const Sweep& s : kSweeps) {
        // Two steps per sixteenth. A sweep must end after it starts, because an empty one would
        // make steps zero and divide by it below.
        const int steps = (s.end - s.start) * 2;
        for (int k = 0; k <= steps; ++k) {
            // Signed arithmetic lets a sweep go down, and multiplying before dividing keeps the
            // steps even. From 0 to 127 in 16 steps gives 0, 7, 15 and so on; from 127 to 64 the
            // second value is 124. At k == steps the result is exactly the end value.
            int value = s.from + (s.to - s.from) * k / steps;
            std::uint64_t tick =
                s.start * kTicksPerSixteenth + static_cast<std::uint64_t>(k) * kTicksPerSixteenth / 2;
            events.push_back(pending(tick, kControl, status(0xB0, s.channel), s.controller,
                                     static_cast<std::uint8_t>(value), 3));
        }
    }
    for (const ProgramChange& p : kProgramChanges)
        events.push_back(
            pending(p.start * kTicksPerSixteenth, kControl, status(0xC0, p.channel), p.program, 0, 2));

    // Stability matters where tick and rank are both equal: those events keep the order in which
    // the loops above added them, so controls come before sweeps and sweeps before program
    // changes.
    std::stable_sort(events.begin(), events.end(), [](const Pending& a, const Pending& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.rank < b.rank;
    });

    // The three channels share one track, as format 0 requires. The single tempo entry at tick 0
    // holds for the whole piece: 32 quarters of 625000 microseconds make 20 seconds.
    MidiSequence sequence;
    sequence.format = 0;
    sequence.trackCount = 1;
    sequence.division = kTicksPerQuarter;
    sequence.tempo.push_back(TempoChange{0, kMicrosPerQuarter});
    sequence.messages.reserve(events.size());
    for (const Pending& p : events) sequence.messages.push_back(p.message);
    return sequence;
}

}  // namespace host
