// The intake: MIDI messages into internal events, the controllers' actions
// when they fall due, and the reports the audio thread leaves for the host's
// user-interface thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/organ_parameters.h"
#include "midi/event_queue.h"
#include "tests/support/organ_rig.h"
#include "tests/support/signal_measures.h"

namespace {

// Equality compares time, code and value together, so comparing two vectors of these checks the
// order of the events as well as their content.
struct Queued {
    uint32_t time;
    int32_t code;
    int32_t value;
    bool operator==(const Queued&) const = default;
};

// Empties the queue from its earliest event on. Each event is copied before consume(), because
// consuming hands its node back to the pool. The emptied queue lets callers reuse one host for
// many cases.
std::vector<Queued> drain(EventQueue& q) {
    std::vector<Queued> out;
    for (EventNode* e = q.earliest(); e != nullptr; e = q.earliest()) {
        out.push_back({e->time, e->code, e->value});
        q.consume(e);
    }
    return out;
}

// Reads the queue straight after send(), with no render in between, so the events are seen as
// queued and before their actions run.
std::vector<Queued> intake(OrganRig& host, const std::vector<Midi>& events) {
    host.send(events);
    return drain(host.inspect().eventQueue());
}

// Parameter events have no codes of their own in the table below: the code is this base plus the
// parameter's index.
constexpr int32_t kParameterCode = evcode::kParameter;

TEST(Intake, ControllersBecomeTheirEventsOnTheirChannels) {
    struct Case {
        int channel;
        int controller;
        int value;
        std::vector<Queued> expected;
    };
    // An empty expected list means the message must queue nothing. Drawbar codes count up from 9,
    // 31 and 59 for channels 1, 2 and 3: controller 77 on channel 2 is the ninth drawbar of the
    // second set, so 31 + 8 = 39.
    const Case cases[] = {
        {1, 7, 90, {{0, 5, 90}}},
        {2, 11, 3, {{0, 4, 3}}},
        {1, 12, 127, {{0, 9, 127}}},  // drawbar 1
        {1, 18, 64, {{0, 15, 64}}},   // drawbar 7 on the upper channel
        {3, 18, 64, {}},              // the pedals have six
        {3, 17, 64, {{0, 64, 64}}},   // pedal drawbar 6
        {2, 20, 1, {{0, 39, 1}}},     // lower drawbar 9
        {1, 31, 5, {{0, 9, 5}}},      // the second set: 31, then 70..77
        {2, 70, 5, {{0, 32, 5}}},
        {2, 77, 5, {{0, 39, 5}}},
        {3, 31, 5, {{0, 59, 5}}},  // pedal drawbars 1..6 from 31 and 70..74
        {3, 74, 5, {{0, 64, 5}}},
        {3, 75, 5, {}},
        {1, 64, 63, {{0, 0, 63}}},  // damper up
        {2, 64, 64, {{0, 1, 64}}},  // damper down
        {3, 120, 9, {{0, 2, 0}}},
        {1, 121, 9, {{0, 2, 0}}},
        {2, 122, 9, {{0, 2, 0}}},
        {1, 78, 10, {{0, kParameterCode + param::kMnAtkRel, 10}}},
        {2, 79, 10, {{0, kParameterCode + param::kClickFrq, 10}}},
        {1, 80, 10, {{0, kParameterCode + param::kClickAux, 10}}},
        {1, 81, 10, {{0, kParameterCode + param::kUClckEnb, 10}}},
        {2, 81, 10, {{0, kParameterCode + param::kLClckEnb, 10}}},
        {2, 82, 10, {{0, kParameterCode + param::kLClckLvl, 10}}},
        {3, 78, 10, {}},  // manual controls stay off the pedal channel
        {3, 85, 10, {{0, kParameterCode + param::kVibMode, 10}}},
        {1, 89, 10, {{0, kParameterCode + param::kVibDelay, 10}}},
        {2, 92, 10, {{0, kParameterCode + param::kXOvrEnb, 10}}},
        {1, 93, 10, {{0, kParameterCode + param::kXOvrFreq, 10}}},
        {3, 94, 10, {{0, kParameterCode + param::kDBHFTrm, 10}}},
        {1, 95, 10, {{0, kParameterCode + param::kWhlMode, 10}}},
        {1, 6, 10, {}},
        {1, 21, 10, {}},
        {1, 90, 10, {}},
        {1, 123, 10, {}},
        {4, 7, 10, {}},  // a channel no division uses
    };
    OrganRig host;
    for (const Case& c : cases)
        EXPECT_EQ(intake(host, {OrganRig::controller(c.channel, c.controller, c.value)}), c.expected)
            << "channel " << c.channel << " controller " << c.controller;
}

// A key down packs the key in the low byte and the velocity above it: key 60 at velocity 100 gives
// 60 + 256 * 100 = 25660. A key up carries the key alone.
TEST(Intake, NotesProgramsBendsAndTheirFrames) {
    OrganRig host(44100.0f, 256);
    EXPECT_EQ(intake(host, {OrganRig::noteOn(1, 60, 100, 7)}),
              (std::vector<Queued>{{7, 7, 60 + 256 * 100}}));
    EXPECT_EQ(intake(host, {OrganRig::noteOn(2, 60, 0)}), (std::vector<Queued>{{0, 30, 60}}))
        << "velocity 0 is a key up";
    EXPECT_EQ(intake(host, {OrganRig::noteOff(3, 40)}), (std::vector<Queued>{{0, 58, 40}}));
    // Only programs 0 to 31 exist, so 31 is the last one queued, and 32 and 200 leave no event.
    EXPECT_EQ(intake(host, {{0, 0xC0, 31, 0}, {0, 0xC0, 32, 0}, {0, 0xC0, 200, 0}}),
              (std::vector<Queued>{{0, 6, 31}}));
    // The second data byte is the high one, so 0 and 0x40 make the centre position, queued as
    // 131072. Full up gives 147123, about 1.1225 times as much, the frequency ratio of a whole
    // tone.
    EXPECT_EQ(intake(host, {{0, 0xE1, 0, 0x40}, {0, 0xE0, 0x7F, 0x7F}}),
              (std::vector<Queued>{{0, 3, 131072}, {0, 3, 147123}}));
    // Frames: before the block is its first frame, beyond the announced
    // block its last.
    EXPECT_EQ(
        intake(host, {OrganRig::noteOn(1, 60, 1, -3), OrganRig::noteOn(1, 61, 1, 255),
                      OrganRig::noteOn(1, 62, 1, 256), OrganRig::noteOn(1, 63, 1, 1 << 30)}),
        (std::vector<Queued>{{0, 7, 60 + 256}, {255, 7, 61 + 256}, {255, 7, 62 + 256}, {255, 7, 63 + 256}}));
    // Pressure, system messages and other channels: nothing.
    EXPECT_TRUE(intake(host, {{0, 0xA0, 60, 10}, {0, 0xD0, 10, 0}, {0, 0xF8, 0, 0}, OrganRig::noteOn(4, 60)})
                    .empty());
}

// Sending only queues the events; the parameters change and the owner is told once render()
// reaches their frame. The automations list is never cleared here, so its expected sizes are
// running totals: 1, 1, then 3.
TEST(Intake, ControllerCodesChangeParametersAndTellTheOwner) {
    OrganRig host;
    host.send({OrganRig::controller(1, 14, 64)});  // drawbar 3 (Upr H1) to step 12
    host.render(16);
    EXPECT_FLOAT_EQ(host.getParameter(param::kUpperDrawbars + 2), 0.5f);
    ASSERT_EQ(host.automations.size(), 1u);
    EXPECT_EQ(host.automations[0].index, 2);
    EXPECT_EQ(host.automations[0].value, static_cast<float>(12 * (1.0 / 24)));
    host.send({OrganRig::controller(1, 14, 66)});  // the same step: no change to tell
    host.render(16);
    EXPECT_EQ(host.automations.size(), 1u);

    // Both controllers must move their parameter to a new step for the total to reach 3. A
    // starting program with kUClckEnb already off would add only one.
    host.send({OrganRig::controller(2, 85, 127), OrganRig::controller(1, 81, 0)});
    host.render(16);
    EXPECT_FLOAT_EQ(host.getParameter(param::kVibMode), 1.0f);
    EXPECT_FLOAT_EQ(host.getParameter(param::kUClckEnb), 0.0f);
    EXPECT_EQ(host.automations.size(), 3u);

    host.send({{0, 0xC0, 5, 0}});
    host.render(16);
    EXPECT_EQ(host.programChanges, std::vector<int>{5});
    EXPECT_EQ(host.program(), 5);
}

// The flood must be larger than EventQueue::kPoolSize, or nothing is refused and no report
// appears. Taking i modulo 128 keeps each controller value within MIDI's seven bits.
TEST(Intake, AFullPoolDropsTheEventAndTellsTheOwner) {
    OrganRig host;
    std::vector<Midi> flood;
    for (int i = 0; i < 420; ++i) flood.push_back(OrganRig::controller(1, 7, i % 128, 100));
    host.send(flood);
    EXPECT_EQ(host.inspect().eventQueue().pending(), EventQueue::kPoolSize);
    // Without this check an empty list would let the loop below pass without comparing anything.
    ASSERT_FALSE(host.reports.empty());
    for (OrganReport r : host.reports) EXPECT_EQ(r, OrganReport::eventPoolExhausted);
    // The block still renders every queued event.
    host.render(256);
    // All events were sent for frame 100, inside the 256 frames rendered, so none may stay behind.
    EXPECT_EQ(host.inspect().eventQueue().pending(), 0);
}

}  // namespace
