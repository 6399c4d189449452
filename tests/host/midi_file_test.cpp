// The MIDI file reader and the placement of its events on the sample grid.
#include "host/midi_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/midi_schedule.h"
#include "tests/host/smf_builder.h"

namespace {

using testing_smf::Bytes;
using testing_smf::file;

// Builds small MIDI files byte by byte and checks what two stages make of them: readMidiFile
// yields a sequence or an error with a byte offset, and scheduleMidi turns its ticks into frames.
// track, file and rmid assemble the bytes. Placed is the form in which place returns the outcome
// of both stages, so a table row can list its expected frames and bytes. The reader tests cover
// accepted files, malformed files and one file cut at each shorter length; the later tests look at
// the scheduler, partly with sequences made by hand.
struct Placed {
    std::uint64_t frame;
    std::vector<std::uint8_t> bytes;
    bool operator==(const Placed&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Placed& p) {
    os << "{frame " << p.frame << ":";
    // The cast prints a number, not a character, and std::dec after each byte keeps the next frame
    // decimal.
    for (auto b : p.bytes) os << ' ' << std::hex << int(b) << std::dec;
    return os << '}';
}

// 48000 Hz with 96 ticks per quarter at the default 120 beats per minute is
// exactly 250 frames per tick.
constexpr std::uint32_t kRate = 48000;

// Runs both stages and reports the first failure through error, which a success leaves as it was.
// The caller must hand in an empty string and look at it afterwards, as an empty list can also
// come from a file without events.
std::vector<Placed> place(const Bytes& bytes, std::string& error) {
    host::MidiReadResult read = host::readMidiFile(bytes);
    if (!read.ok) {
        error = read.error;
        return {};
    }
    host::ScheduleResult scheduled = host::scheduleMidi(read.sequence, kRate);
    if (!scheduled.ok) {
        error = scheduled.error;
        return {};
    }
    std::vector<Placed> out;
    for (const auto& e : scheduled.events) out.push_back({e.frame, {e.data, e.data + e.size}});
    return out;
}

const Bytes kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

// Appends the end-of-track event unless told not to, so a body can also stop without one or carry
// its own with a delta time.
Bytes track(std::initializer_list<std::uint8_t> events, bool endOfTrack = true) {
    Bytes t(events);
    if (endOfTrack) t.insert(t.end(), kEndOfTrack.begin(), kEndOfTrack.end());
    return t;
}

// A RIFF RMID file holding smf in a chunk of the given tag, after a LIST
// chunk of odd length when padded is set.
Bytes rmid(const char* tag, const Bytes& smf, bool padded = false) {
    // RIFF lengths are little-endian, unlike those in a MIDI file: 26 is written 1A 00 00 00.
    auto append32le = [](Bytes& b, std::size_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    Bytes body{'R', 'M', 'I', 'D'};
    if (padded) {
        testing_smf::append(body, {'L', 'I', 'S', 'T'});
        // The length says 3 while four bytes follow, since RIFF pads an odd chunk to an even size
        // without counting the pad. A reader that ignored this would look for the next tag one
        // byte early.
        append32le(body, 3);
        testing_smf::append(body, {1, 2, 3, 0});
    }
    body.insert(body.end(), tag, tag + 4);
    append32le(body, smf.size());
    body.insert(body.end(), smf.begin(), smf.end());
    Bytes out{'R', 'I', 'F', 'F'};
    // Written once the size of the body is known; it covers the RMID tag and the chunks but not
    // the eight bytes before them.
    append32le(out, body.size());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

struct ReadCase {
    const char* name;
    Bytes bytes;
    std::vector<Placed> expected;
};

TEST(MidiFileReader, ReadsAndPlacesEveryKindOfFile) {
    // The header announces one track although two chunks follow, so a chunk of an unknown kind
    // must not count as a track.
    Bytes unknownChunkFirst = testing_smf::header(0, 1, 96);
    testing_smf::chunk(unknownChunkFirst, "XFIH", {1, 2, 3});
    testing_smf::chunk(unknownChunkFirst, "MTrk", track({0x00, 0x90, 0x3C, 0x64}));

    // 0x60 is 96 ticks, which at 250 frames each is 24000. In the tempo case 0F 42 40 is 1000000
    // microseconds per quarter, so a tick becomes 500 frames and the next 96 end at 24000 + 48000
    // = 72000. The delta 81 00 is 1 * 128 + 0 = 128 ticks, frame 32000. The division E728 holds
    // -25 and 40, so 10 ticks of 1 ms are 480 frames.
    const ReadCase cases[] = {
        {"format 0, note at tick 0",
         file(0, 96, {track({0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x40})}),
         {{0, {0x90, 0x3C, 0x64}}, {24000, {0x80, 0x3C, 0x40}}}},
        {"running status, note on with velocity 0",
         file(0, 96, {track({0x00, 0x90, 0x3C, 0x64, 0x00, 0x3E, 0x64, 0x18, 0x3C, 0x00, 0x00, 0x3E, 0x00})}),
         {{0, {0x90, 0x3C, 0x64}},
          {0, {0x90, 0x3E, 0x64}},
          {6000, {0x90, 0x3C, 0x00}},
          {6000, {0x90, 0x3E, 0x00}}}},
        {"tempo change in the middle",
         file(0, 96, {track({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x60, 0x90, 0x3C, 0x64,
                             0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x60, 0x80, 0x3C, 0x40})}),
         {{24000, {0x90, 0x3C, 0x64}}, {72000, {0x80, 0x3C, 0x40}}}},
        {"format 1: tempo map in track 0, equal times in file order",
         file(1, 96,
              {track({0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}),
               track({0x00, 0xC0, 0x05, 0x30, 0x90, 0x40, 0x50, 0x00, 0xB0, 0x07, 0x64}),
               track({0x30, 0x90, 0x43, 0x50})}),
         {{0, {0xC0, 0x05}},
          {24000, {0x90, 0x40, 0x50}},
          {24000, {0xB0, 0x07, 0x64}},
          {24000, {0x90, 0x43, 0x50}}}},
        {"meta and system-exclusive skipped, two-byte delta, channel pressure",
         file(0, 96, {track({0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x01, 0x03, 'a',  'b',  'c',  0x00,
                             0xF0, 0x02, 0x7E, 0xF7, 0x81, 0x00, 0x80, 0x3C, 0x40, 0x00, 0xD0, 0x22})}),
         {{0, {0x90, 0x3C, 0x64}}, {32000, {0x80, 0x3C, 0x40}}, {32000, {0xD0, 0x22}}}},
        {"SMPTE time: 25 frames of 40 ticks, 1 ms a tick",
         file(0, 0xE728, {track({0x00, 0x90, 0x3C, 0x64, 0x0A, 0x80, 0x3C, 0x40})}),
         {{0, {0x90, 0x3C, 0x64}}, {480, {0x80, 0x3C, 0x40}}}},
        {"events after the end of track are ignored",
         file(0, 96, {Bytes{0x00, 0xFF, 0x2F, 0x00, 0x00, 0x90, 0x3C, 0x64}}),
         {}},
        {"a track without end-of-track ends with its chunk",
         file(0, 96, {track({0x00, 0x90, 0x3C, 0x64}, false)}),
         {{0, {0x90, 0x3C, 0x64}}}},
        {"chunks of unknown kinds are skipped", unknownChunkFirst, {{0, {0x90, 0x3C, 0x64}}}},
        {"running status continues across meta and system-exclusive events",
         file(0, 96, {track({0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x01, 0x00, 0x00, 0x3E, 0x64, 0x00, 0xF0,
                             0x01, 0xF7, 0x60, 0x3C, 0x00, 0x00, 0xF7, 0x01, 0xF8, 0x00, 0x3E, 0x00})}),
         {{0, {0x90, 0x3C, 0x64}},
          {0, {0x90, 0x3E, 0x64}},
          {24000, {0x90, 0x3C, 0x00}},
          {24000, {0x90, 0x3E, 0x00}}}},
        {"RMID: the data chunk after another, odd-sized one",
         rmid("data", file(0, 96, {track({0x00, 0x90, 0x3C, 0x64})}), true),
         {{0, {0x90, 0x3C, 0x64}}}},
    };
    for (const ReadCase& c : cases) {
        std::string error;
        std::vector<Placed> placed = place(c.bytes, error);
        // Tells a refused file from one that has no events, as place returns an empty list for
        // both.
        EXPECT_EQ(error, "") << c.name;
        EXPECT_EQ(placed, c.expected) << c.name;
    }
}

struct ErrorCase {
    const char* name;
    Bytes bytes;
    // Counted from the start of the whole file, also for a track inside RMID: 20 bytes of RIFF and
    // chunk headers plus 18 give the 38 of the cut data chunk.
    std::size_t offset;
    const char* message;  // a part of the error text
};

TEST(MidiFileReader, NamesTheOffsetOfEveryMalformation) {
    const Bytes oneNote = file(0, 96, {track({0x00, 0x90, 0x3C, 0x64})});
    // The chunk claims 100 bytes and holds 4. The expected offset is that of its length field: 14
    // bytes of file header plus 4 of tag, 18.
    Bytes lengthPastEnd = testing_smf::header(0, 1, 96);
    testing_smf::append(lengthPastEnd, {'M', 'T', 'r', 'k', 0, 0, 0, 100, 0x00, 0x90, 0x3C, 0x64});
    Bytes headerTooLong = testing_smf::header(0, 1, 96);
    // Byte 7 is the low byte of the big-endian header length, raised here from 6 to 60.
    headerTooLong[7] = 60;

    // Track data starts at 22, after 14 bytes of file header and 8 of chunk header, and the
    // offsets follow from that. A status in place of the second data byte is at 22 + 3 = 25; the
    // data of a tempo event, after delta, FF, 51 and length, is at 22 + 4 = 26. Format and
    // division are header fields at 8 and 12.
    const ErrorCase cases[] = {
        {"empty file", {}, 0, "truncated: header tag"},
        {"not a MIDI file", {'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E'}, 0, "no MThd header"},
        {"cut in the header", cut(oneNote, 10), 4, "header length 6 runs past the end of the file"},
        {"header length past the end", headerTooLong, 4, "header length 60 runs past the end of the file"},
        {"cut in the chunk header", cut(oneNote, 17), 17, "truncated: chunk header"},
        {"chunk length past the end", lengthPastEnd, 18, "chunk length 100 runs past the end of the file"},
        {"cut in a delta time", file(0, 96, {Bytes{0x00, 0x90, 0x3C, 0x64, 0x81}}), 27,
         "truncated: delta time"},
        {"cut in a channel message", file(0, 96, {Bytes{0x00, 0x90, 0x3C}}), 25,
         "truncated: channel message"},
        {"cut in a meta event", file(0, 96, {Bytes{0x00, 0xFF, 0x51, 0x03, 0x07}}), 26,
         "truncated: meta event"},
        {"cut in a system-exclusive event", file(0, 96, {Bytes{0x00, 0xF0, 0x05, 0x01}}), 25,
         "truncated: system-exclusive event"},
        {"fewer tracks than announced",
         [] {
             // Two tracks are announced and one is added, so the offset is the end of the file: 14
             // + 8 + 4 = 26.
             Bytes b = testing_smf::header(1, 2, 96);
             testing_smf::chunk(b, "MTrk", track({}));
             return b;
         }(),
         26, "announces 2 tracks, the file holds 1"},
        {"data byte without a status", file(0, 96, {Bytes{0x00, 0x3C, 0x64}}), 23, "no running status"},
        {"system-exclusive event before any status",
         file(0, 96, {Bytes{0x00, 0xF0, 0x01, 0xF7, 0x00, 0x3E, 0x64}}), 27, "no running status"},
        {"RMID without a data chunk", rmid("LIST", file(0, 96, {track({})})), 46, "without a data chunk"},
        {"RMID chunk past the end", cut(rmid("data", file(0, 96, {track({})})), 30), 16,
         "RIFF chunk length 26 runs past the end of the file"},
        {"RMID data chunk cut in its track",
         rmid("data", cut(file(0, 96, {track({0x00, 0x90, 0x3C, 0x64})}), 25)), 38,
         "chunk length 8 runs past the end of the RMID data chunk"},
        {"status where a data byte belongs", file(0, 96, {Bytes{0x00, 0x90, 0x3C, 0x90}}), 25,
         "status byte where"},
        {"delta time of five bytes", file(0, 96, {Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}}), 22,
         "longer than four bytes"},
        {"system message inside a track", file(0, 96, {Bytes{0x00, 0xF2, 0x00, 0x00}}), 23, "status 0xF2"},
        {"tempo event of 2 bytes", file(0, 96, {Bytes{0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1}}), 26, "not 3"},
        {"tempo of 0", file(0, 96, {Bytes{0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00}}), 26, "tempo of 0"},
        {"format 2", file(2, 96, {track({})}), 8, "format 2"},
        {"division 0", file(0, 0, {track({})}), 12, "division of 0"},
        {"SMPTE rate 26", file(0, 0xE628, {track({})}), 12, "26 frames per second"},
    };
    for (const ErrorCase& c : cases) {
        host::MidiReadResult read = host::readMidiFile(c.bytes);
        EXPECT_FALSE(read.ok) << c.name;
        EXPECT_EQ(read.errorOffset, c.offset) << c.name << ": " << read.error;
        EXPECT_NE(read.error.find(c.message), std::string::npos) << c.name << ": " << read.error;
        // rfind from position 0 can match only at the start, so this checks that the text opens
        // with the same offset as errorOffset.
        EXPECT_EQ(read.error.rfind("offset " + std::to_string(c.offset) + ": ", 0), 0u) << read.error;
        EXPECT_TRUE(read.sequence.messages.empty()) << c.name;
    }
}

TEST(MidiFileReader, RefusesTheFileCutAtEveryByte) {
    const Bytes whole = file(1, 96,
                             {track({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xF0, 0x01, 0xF7}),
                              track({0x00, 0x90, 0x3C, 0x64, 0x81, 0x00, 0x3C, 0x00})});
    ASSERT_TRUE(host::readMidiFile(whole).ok);
    // Stops one byte short of the whole. Cut exactly after the first track, the file must still be
    // refused, because its header announces two.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        host::MidiReadResult read = host::readMidiFile(cut(whole, size));
        EXPECT_FALSE(read.ok) << "cut at " << size;
        EXPECT_LE(read.errorOffset, size) << "cut at " << size << ": " << read.error;
    }
}

TEST(MidiFileReader, CountsSystemExclusiveMessagesOncePerMessage) {
    // A message in three packets, a whole one, and an escape.
    const Bytes bytes =
        file(0, 96, {track({0x00, 0xF0, 0x02, 0x43, 0x12, 0x10, 0xF7, 0x01, 0x20, 0x10, 0xF7, 0x02,
                            0x30, 0xF7, 0x00, 0xF0, 0x02, 0x7E, 0xF7, 0x00, 0xF7, 0x01, 0xFA})});
    host::MidiReadResult read = host::readMidiFile(bytes);
    ASSERT_TRUE(read.ok) << read.error;
    // Five events make three messages: an F0 and two F7 packets are the first, the F0 that ends in
    // F7 the second, and the lone F7 escape the third.
    EXPECT_EQ(read.sequence.systemExclusive, 3u);
}

TEST(MidiSchedule, EndsAtTheLaterOfTheLastEventAndTheLastEndOfTrack) {
    struct Case {
        const char* name;
        Bytes bytes;
        // One more than the last frame, since frames count from 0: an end at 96 ticks is frame
        // 24000 and gives a length of 24001. With nothing in the track the length is 0.
        std::uint64_t length;
    } cases[] = {
        {"end of track with the last note",
         file(0, 96, {track({0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x40})}), 24001},
        // The tempo change after the last note counts up to the end.
        {"end of track a quarter after the last note, at half the tempo",
         file(1, 96,
              {track({0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x60, 0xFF, 0x2F, 0x00}, false),
               track({0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x40})}),
         72001},
        {"a track without end of track ends at its last event",
         file(0, 96, {track({0x00, 0x90, 0x3C, 0x64, 0x30, 0xFF, 0x01, 0x00}, false)}), 12001},
        {"nothing at all", file(0, 96, {Bytes{}}), 0},
    };
    for (const Case& c : cases) {
        host::MidiReadResult read = host::readMidiFile(c.bytes);
        ASSERT_TRUE(read.ok) << c.name << ": " << read.error;
        host::ScheduleResult scheduled = host::scheduleMidi(read.sequence, kRate);
        ASSERT_TRUE(scheduled.ok) << c.name;
        EXPECT_EQ(scheduled.length, c.length) << c.name;
    }
}

TEST(MidiSchedule, RoundsToTheNearestFrameWithHalvesUp) {
    // One tick per quarter at 120 beats per minute: half a second a tick.
    host::MidiSequence sequence;
    sequence.division = 1;
    for (std::uint64_t tick : {1, 3, 4}) sequence.messages.push_back({tick, 0, 0, 2, {0xC0, 1, 0}});
    // A rate of 1 makes a tick half a frame, so odd ticks fall on exact halves. Rounding halves to
    // even would put the first event at 0.
    host::ScheduleResult at1Hz = host::scheduleMidi(sequence, 1);
    ASSERT_TRUE(at1Hz.ok);
    ASSERT_EQ(at1Hz.events.size(), 3u);
    EXPECT_EQ(at1Hz.events[0].frame, 1u);  // 0.5
    EXPECT_EQ(at1Hz.events[1].frame, 2u);  // 1.5
    EXPECT_EQ(at1Hz.events[2].frame, 2u);  // 2.0
}

TEST(MidiSchedule, AppliesTheLastOfTempoChangesAtTheSameTick) {
    host::MidiSequence sequence;
    sequence.division = 96;
    // The order in the list decides between entries at one tick. The first alone would put the
    // event at frame 12000; the second makes the quarter one second long, 48000 frames.
    sequence.tempo = {{0, 250000}, {0, 1000000}};
    sequence.messages.push_back({96, 0, 0, 2, {0xC0, 1, 0}});
    host::ScheduleResult scheduled = host::scheduleMidi(sequence, kRate);
    ASSERT_TRUE(scheduled.ok);
    EXPECT_EQ(scheduled.events[0].frame, 48000u);
}

TEST(MidiSchedule, RefusesEventsBeyondTheLongestRender) {
    // Ten deltas of 2^28 - 1 ticks at the slowest tempo: centuries.
    Bytes body = {0x00, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF};
    // Each round adds a delta of 268435455 ticks and a program change. With one tick per quarter a
    // tick lasts about 16.8 seconds, so the first event already lies far beyond a day.
    for (int i = 0; i < 10; ++i) testing_smf::append(body, {0xFF, 0xFF, 0xFF, 0x7F, 0xC0, 0x01});
    host::MidiReadResult read = host::readMidiFile(file(0, 1, {body}));
    ASSERT_TRUE(read.ok) << read.error;
    host::ScheduleResult scheduled = host::scheduleMidi(read.sequence, kRate);
    EXPECT_FALSE(scheduled.ok);
    EXPECT_NE(scheduled.error.find("more than 24 hours"), std::string::npos) << scheduled.error;
    // 33 is the status byte of the first program change: 22, plus 7 bytes of tempo event, plus 4
    // of delta time.
    EXPECT_NE(scheduled.error.find("offset 33: "), std::string::npos) << scheduled.error;
}

}  // namespace
