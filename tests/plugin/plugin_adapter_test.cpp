// The adapter from inside this process: what the host hears of the organ's
// MIDI-driven changes, the reports the audio thread leaves for the host's
// user-interface thread, the question before a program switch, and a 64-bit
// host's dispatcher values beyond 32 bits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/organ_parameters.h"
#include "platform/question.h"
#include "platform/report.h"
#include "plugin/organ_plugin.h"
#include "tests/plugin/plugin_rig.h"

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

}  // namespace
