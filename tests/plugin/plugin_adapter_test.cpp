// The adapter from inside this process: what the host hears of the organ's
// MIDI-driven changes, the reports the audio thread leaves for the host's
// user-interface thread, the question before a program switch, and a 64-bit
// host's dispatcher values beyond 32 bits.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/organ_parameters.h"
#include "platform/question.h"
#include "platform/report.h"
#include "plugin/organ_plugin.h"
#include "tests/plugin/plugin_rig.h"
#include "tests/support/organ_rig.h"

namespace {

TEST(PluginAdapter, AControllerThatMovesAParameterTellsTheHostTheValueOnceAStep) {
    PluginRig host;
    host.clearCalls();
    host.send({PluginRig::controller(1, 14, 64)});  // drawbar 3 (Upr H1) to step 12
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
    host.send({PluginRig::controller(1, 14, 66)});  // the same step: no automation
    host.render(16);
    for (const HostCall& c : host.calls()) EXPECT_NE(c.opcode, audioMasterAutomate);

    host.send({{0, 0xC0, 5, 0}});
    host.render(16);
    EXPECT_EQ(host.dispatch(effGetProgram), 5);
    char name[32];
    host.dispatch(effGetProgramName, 0, 0, name);
    EXPECT_STREQ(name, "Rumble  ");
}

std::vector<std::string> shown;
void capture(const char* text, const char* caption) { shown.push_back(std::string(caption) + ": " + text); }

// A 64-bit host's pointer-wide value beyond 32 bits is out of range, not
// the block size of its low half.
TEST(PluginAdapter, BlockSizesBeyond32BitsAreOutOfRange) {
    PluginRig host(44100.0f, 1024);
    const AudioEffect* plugin = static_cast<AudioEffect*>(host.effect()->object);
    host.suspend();
    host.dispatch(effSetBlockSize, 0, (VstIntPtr{1} << 32) + 64);  // taken as the largest block, 2^20
    EXPECT_EQ(plugin->getBlockSize(), 1048576);
    host.dispatch(effSetBlockSize, 0, 256);
    host.dispatch(effSetBlockSize, 0, -(VstIntPtr{1} << 32) + 64);  // no block: nothing changes
    EXPECT_EQ(plugin->getBlockSize(), 256);
    host.resume();
}

TEST(PluginAdapter, AFullPoolIsReportedLaterOnTheUserInterfaceThreadOnce) {
    shown.clear();
    platform::setReportSink(capture);
    PluginRig host;
    std::vector<Midi> flood;
    for (int i = 0; i < 420; ++i) flood.push_back(PluginRig::controller(1, 7, i % 128, 100));
    host.send(flood);  // the dispatcher's own call: no box on the audio thread
    EXPECT_TRUE(shown.empty());
    host.send(flood);
    host.dispatch(effEditIdle);
    host.dispatch(effEditIdle);
    EXPECT_EQ(shown, (std::vector<std::string>{"AddEvNode - Not Enough Nodes: Out of Memory ??"}));
    platform::setReportSink(nullptr);
}

VstIntPtr VSTCALLBACK quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

platform::Answer givenAnswer = platform::Answer::yes;
int questionsAsked = 0;
platform::Answer answerQuestion(const char* text, const char* caption) {
    ++questionsAsked;
    EXPECT_STREQ(text, "Do you wish to update?");
    EXPECT_STREQ(caption, "Varnoxel Preset Has Changed");
    return givenAnswer;
}

// Every change goes into the current program, so the question needs a
// stored value that has parted from the parameter state; the test makes one.
TEST(PluginAdapter, QuestionBeforeASwitch) {
    struct Case {
        bool ask;
        bool parted;
        platform::Answer answer;
        bool asked;
        VstInt32 programAfter;
        float storedAfter;  // parameter 2 of program 0
    };
    const float edit = 0.5f, parted = 1.0f / 24;
    const Case cases[] = {
        {false, true, platform::Answer::cancel, false, 1, edit},  // not asked: the edit is stored
        {true, false, platform::Answer::cancel, false, 1, edit},  // nothing to ask about
        {true, true, platform::Answer::yes, true, 1, edit},       // store, then switch
        {true, true, platform::Answer::no, true, 1, parted},      // switch without storing
        {true, true, platform::Answer::cancel, true, 0, parted},  // stay
    };
    platform::setQuestionSink(answerQuestion);
    for (const Case& c : cases) {
        ModuleFiles files;
        files.configuration[ConfigKey::PrstChng] = c.ask ? 1 : 0;
        auto* plugin = new OrganPlugin(quietHost, files);
        AEffect* e = plugin->getAeffect();
        e->setParameter(e, 2, edit);
        if (c.parted) plugin->programBank().setValue(0, 2, parted);
        givenAnswer = c.answer;
        questionsAsked = 0;
        e->dispatcher(e, effSetProgram, 0, 1, nullptr, 0.0f);
        EXPECT_EQ(questionsAsked, c.asked ? 1 : 0);
        EXPECT_EQ(e->dispatcher(e, effGetProgram, 0, 0, nullptr, 0.0f), c.programAfter);
        EXPECT_EQ(plugin->programBank().value(0, 2), c.storedAfter);
        if (c.programAfter == 0) {
            EXPECT_EQ(e->getParameter(e, 2), edit);  // cancel changes nothing
        }
        e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    }
    platform::setQuestionSink(nullptr);
}

// More changes between two blocks than the hand-over holds: the first ones
// in call order, the rest merged into one run each with the step stored
// last, and a line in the debug log. Drawbar changes lose nothing by being
// merged, so the sound is still that of every setter at its call.
TEST(PluginAdapter, AHandOverOverflowMergesTheRestAndSaysSoInTheDebugLog) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("varnoxel-overflow-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string log = (folder / "Varnoxel.dbg").string();
    ModuleFiles files;
    std::snprintf(files.debugLogPath, sizeof files.debugLogPath, "%s", log.c_str());
    files.configuration[ConfigKey::CfgFlags] = kCfgFlagOpenDebugLog;
    auto* plugin = new OrganPlugin(quietHost, files);
    AEffect* e = plugin->getAeffect();
    OrganRig reference(44100.0f, 256);
    e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.0f);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    e->dispatcher(e, effSetBlockSize, 0, 256, nullptr, 0.0f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);

    // The upper drawbars fill the ring and overflow; the lower ones and the
    // modulation come only after it is full.
    constexpr int kChanges = 3000;
    for (int i = 0; i < kChanges; ++i) {
        const int index = param::kUpperDrawbars + i % 9;
        const float value = static_cast<float>((i * 7) % 25) / 24.0f;
        e->setParameter(e, index, value);
        reference.setParameter(index, value);
    }
    const struct {
        int index;
        float value;
    } late[] = {{param::kLowerDrawbars, 0.0f}, {param::kLowerDrawbars + 2, 0.5f}, {param::kVibMode, 1.0f},
                {param::kVibMix, 0.8f}};
    for (const auto& c : late) {
        e->setParameter(e, c.index, c.value);
        reference.setParameter(c.index, c.value);
    }
    const int merged = kChanges + static_cast<int>(std::size(late)) - static_cast<int>(params::ChangeQueue::kCapacity);
    std::vector<Midi> chord = {OrganRig::noteOn(1, 48), OrganRig::noteOn(1, 60), OrganRig::noteOn(2, 55)};
    reference.send(chord);
    VstMidiEvent midi[3] = {};
    std::vector<unsigned char> list(sizeof(VstEvents) + 3 * sizeof(VstEvent*));
    auto* events = reinterpret_cast<VstEvents*>(list.data());
    events->numEvents = 3;
    for (int i = 0; i < 3; ++i) {
        midi[i].type = kVstMidiType;
        midi[i].byteSize = sizeof midi[i];
        midi[i].midiData[0] = static_cast<char>(chord[i].status);
        midi[i].midiData[1] = static_cast<char>(chord[i].d1);
        midi[i].midiData[2] = static_cast<char>(chord[i].d2);
        events->events[i] = reinterpret_cast<VstEvent*>(&midi[i]);
    }
    e->dispatcher(e, effProcessEvents, 0, 0, events, 0.0f);
    std::vector<float> channels[4];
    float* out[4];
    for (int block = 0; block < 40; ++block) {
        for (int c = 0; c < 4; ++c) {
            channels[c].assign(256, 0.0f);
            out[c] = channels[c].data();
        }
        e->processReplacing(e, nullptr, out, 256);
        const Block expected = reference.render(256);
        for (int c = 0; c < 4; ++c) ASSERT_EQ(channels[c], expected.out[c]) << "block " << block << " output " << c;
    }
    e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0.0f);  // the user-interface thread writes the log
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "parameter changes found the hand-over full and were merged: " + std::to_string(merged) + "\n");
    std::filesystem::remove_all(folder);
}

}  // namespace
