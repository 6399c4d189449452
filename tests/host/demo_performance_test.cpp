// The built-in demo is a playable performance: every note ends, nothing is
// struck twice while it sounds, and it holds what the demo promises.
#include "host/demo_performance.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

#include "host/midi_schedule.h"

namespace {

// Schedules the built-in demo at 44100 Hz and replays the events against counters. The first test
// counts held notes per channel and key, gathers what each channel plays, and judges the totals
// after the loop. The second compares neighbouring events, so both rely on the order in which
// scheduleMidi returns them.
TEST(DemoPerformance, IsAWellFormedTwentySecondPerformance) {
    const host::MidiSequence demo = host::demoPerformance();
    host::ScheduleResult scheduled = host::scheduleMidi(demo, 44100);
    ASSERT_TRUE(scheduled.ok) << scheduled.error;
    ASSERT_FALSE(scheduled.events.empty());
    EXPECT_EQ(scheduled.events.back().frame, 20u * 44100);

    std::map<std::pair<int, int>, int> sounding;  // (channel, key) -> notes held
    std::map<int, int> notesPerChannel;
    std::set<int> upperDrawbarControllers;
    int sustainDown = 0, sustainUp = 0, expression = 0;
    std::uint64_t programChangeFrame = 0;
    for (const host::TimedMidiEvent& e : scheduled.events) {
        const int kind = e.data[0] & 0xF0, channel = (e.data[0] & 0x0F) + 1;
        // A note-on with velocity 0 matches no branch, so a note ended that way would stay held
        // and fail the check after the loop.
        if (kind == 0x90 && e.data[2] > 0) {
            const std::pair<int, int> note{channel, e.data[1]};
            // The map starts a new pair at 0, and the postfix step compares the count from before
            // this note.
            EXPECT_EQ(sounding[note]++, 0) << "key " << int(e.data[1]) << " struck twice, frame " << e.frame;
            ++notesPerChannel[channel];
            // Every key lies on the organ's keyboards.
            EXPECT_GE(e.data[1], 24);
            EXPECT_LE(e.data[1], 98);
        } else if (kind == 0x80) {
            const std::pair<int, int> note{channel, e.data[1]};
            EXPECT_EQ(sounding[note]--, 1) << "key " << int(e.data[1]) << " released unheld";
        } else if (kind == 0xB0) {
            if (channel == 1 && e.data[1] >= 12 && e.data[1] <= 20) upperDrawbarControllers.insert(e.data[1]);
            if (e.data[1] == 64) ++(e.data[2] >= 64 ? sustainDown : sustainUp);
            if (e.data[1] == 11) ++expression;
        } else if (kind == 0xC0) {
            programChangeFrame = e.frame;
        }
    }
    for (const auto& [note, held] : sounding)
        EXPECT_EQ(held, 0) << "key " << note.second << " never released";
    EXPECT_GE(notesPerChannel[1], 20);  // melody and chords
    EXPECT_GE(notesPerChannel[2], 20);  // accompaniment
    EXPECT_GE(notesPerChannel[3], 15);  // bass line
    // The lookups above add channels 1 to 3 even without notes, so a size of 3 says that no other
    // channel plays.
    EXPECT_EQ(notesPerChannel.size(), 3u);
    EXPECT_GE(upperDrawbarControllers.size(), 3u);
    EXPECT_GE(sustainDown, 1);
    EXPECT_EQ(sustainDown, sustainUp);
    EXPECT_GT(expression, 10);
    // Frame 441000, ten seconds in. The variable keeps the last program change and stays 0 if
    // there is none.
    EXPECT_EQ(programChangeFrame, 10u * 44100);
}

TEST(DemoPerformance, ReleasesBeforeNewNotesAtTheSameTime) {
    host::ScheduleResult scheduled = host::scheduleMidi(host::demoPerformance(), 44100);
    ASSERT_TRUE(scheduled.ok);
    for (std::size_t i = 1; i < scheduled.events.size(); ++i) {
        const auto& before = scheduled.events[i - 1];
        const auto& after = scheduled.events[i];
        // A release directly after a note-on in the same frame fails, whatever their keys and
        // channels.
        if (before.frame == after.frame && (after.data[0] & 0xF0) == 0x80) {
            EXPECT_NE(before.data[0] & 0xF0, 0x90) << "note on before a release at frame " << after.frame;
        }
    }
}

}  // namespace
