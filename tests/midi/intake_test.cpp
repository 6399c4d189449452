// The intake: MIDI messages into internal events, the controllers' actions
// when they fall due, and the reports the audio thread leaves for the host's
// user-interface thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_parameters.h"
#include "midi/event_queue.h"
#include "platform/report.h"
#include "tests/engine/organ_host.h"

namespace {

struct Queued {
    uint32_t time;
    int32_t code;
    int32_t value;
    bool operator==(const Queued&) const = default;
};

std::vector<Queued> drain(EventQueue& q) {
    std::vector<Queued> out;
    for (EvNode* e = q.earliest(); e != nullptr; e = q.earliest()) {
        out.push_back({e->time, e->code, e->value});
        q.consume(e);
    }
    return out;
}

std::vector<Queued> intake(OrganHost& host, const std::vector<Midi>& events) {
    host.send(events);
    return drain(host.probe().eventQueue);
}

constexpr int32_t kParameterCode = evcode::kParameter;

TEST(Intake, ControllersBecomeTheirEventsOnTheirChannels) {
    struct Case {
        int channel;
        int controller;
        int value;
        std::vector<Queued> expected;
    };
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
    OrganHost host;
    for (const Case& c : cases)
        EXPECT_EQ(intake(host, {OrganHost::controller(c.channel, c.controller, c.value)}), c.expected)
            << "channel " << c.channel << " controller " << c.controller;
}

TEST(Intake, NotesProgramsBendsAndTheirFrames) {
    OrganHost host(44100.0f, 256);
    EXPECT_EQ(intake(host, {OrganHost::noteOn(1, 60, 100, 7)}),
              (std::vector<Queued>{{7, 7, 60 + 256 * 100}}));
    EXPECT_EQ(intake(host, {OrganHost::noteOn(2, 60, 0)}), (std::vector<Queued>{{0, 30, 60}}))
        << "velocity 0 is a key up";
    EXPECT_EQ(intake(host, {OrganHost::noteOff(3, 40)}), (std::vector<Queued>{{0, 58, 40}}));
    EXPECT_EQ(intake(host, {{0, 0xC0, 31, 0}, {0, 0xC0, 32, 0}, {0, 0xC0, 200, 0}}),
              (std::vector<Queued>{{0, 6, 31}}));
    EXPECT_EQ(intake(host, {{0, 0xE1, 0, 0x40}, {0, 0xE0, 0x7F, 0x7F}}),
              (std::vector<Queued>{{0, 3, 131072}, {0, 3, 147123}}));
    // Frames: before the block is its first frame, beyond the announced
    // block its last.
    EXPECT_EQ(
        intake(host, {OrganHost::noteOn(1, 60, 1, -3), OrganHost::noteOn(1, 61, 1, 255),
                      OrganHost::noteOn(1, 62, 1, 256), OrganHost::noteOn(1, 63, 1, 1 << 30)}),
        (std::vector<Queued>{{0, 7, 60 + 256}, {255, 7, 61 + 256}, {255, 7, 62 + 256}, {255, 7, 63 + 256}}));
    // Pressure, system messages and other channels: nothing.
    EXPECT_TRUE(intake(host, {{0, 0xA0, 60, 10}, {0, 0xD0, 10, 0}, {0, 0xF8, 0, 0}, OrganHost::noteOn(4, 60)})
                    .empty());
}

TEST(Intake, ControllerCodesChangeParametersAndTellTheHost) {
    OrganHost host;
    host.send({OrganHost::controller(1, 14, 64)});  // drawbar 3 (Upr H1) to step 12
    host.render(16);
    EXPECT_FLOAT_EQ(host.getParameter(param::kUpperDrawbars + 2), 0.5f);
    int automations = 0;
    for (const HostCall& c : host.calls())
        if (c.opcode == audioMasterAutomate && c.index == 2) {
            ++automations;
            EXPECT_FLOAT_EQ(c.opt, static_cast<float>(12 * (1.0 / 24)));
        }
    EXPECT_EQ(automations, 1);
    host.clearCalls();
    host.send({OrganHost::controller(1, 14, 66)});  // the same step: no automation
    host.render(16);
    for (const HostCall& c : host.calls()) EXPECT_NE(c.opcode, audioMasterAutomate);

    host.send({OrganHost::controller(2, 85, 127), OrganHost::controller(1, 81, 0)});
    host.render(16);
    EXPECT_FLOAT_EQ(host.getParameter(param::kVibMode), 1.0f);
    EXPECT_FLOAT_EQ(host.getParameter(param::kUClckEnb), 0.0f);

    host.send({{0, 0xC0, 5, 0}});
    host.render(16);
    EXPECT_EQ(host.dispatch(effGetProgram), 5);
    char name[32];
    host.dispatch(effGetProgramName, 0, 0, name);
    EXPECT_STREQ(name, "Rumble  ");
}

std::vector<std::string> shown;
void capture(const char* text, const char* caption) { shown.push_back(std::string(caption) + ": " + text); }

TEST(Intake, AFullPoolIsReportedLaterOnTheUserInterfaceThreadOnce) {
    shown.clear();
    platform::setReportSink(capture);
    OrganHost host;
    std::vector<Midi> flood;
    for (int i = 0; i < 420; ++i) flood.push_back(OrganHost::controller(1, 7, i % 128, 100));
    host.send(flood);  // the dispatcher's own call: no box on the audio thread
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(host.probe().eventQueue.pending(), EventQueue::kPoolSize);
    host.send(flood);
    host.dispatch(effEditIdle);
    host.dispatch(effEditIdle);
    EXPECT_EQ(shown, (std::vector<std::string>{"AddEvNode - Not Enough Nodes: Out of Memory ??"}));
    // The block still renders every queued event.
    host.render(256);
    EXPECT_EQ(host.probe().eventQueue.pending(), 0);
    platform::setReportSink(nullptr);
}

}  // namespace
