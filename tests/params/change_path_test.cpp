// The change path from inside: what reaches the audio thread's hand-over,
// what the host is told, the bank against the parameter state, the question
// before a switch, and changes from two threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/question.h"
#include "plugin/organ_engine.h"

namespace {

struct AutomateCall {
    VstInt32 index;
    float value;
};
std::vector<AutomateCall> automateCalls;
std::atomic<int> automateCount{0};

VstIntPtr recordingHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt) {
    if (opcode == audioMasterAutomate) {
        if (automateCount.fetch_add(1) < 1000) automateCalls.push_back({index, opt});
    }
    return opcode == audioMasterVersion ? 2400 : 0;
}

// The engine with its bank and configuration open to the test.
class Engine : public OrganEngine {
public:
    Engine() : OrganEngine(recordingHost) {}
    float stored(VstInt32 program, VstInt32 index) const { return programs[program].values[index].load(); }
    void store(VstInt32 program, VstInt32 index, float value) {
        programs[program].values[index].store(value);
    }
    void askBeforeSwitching(bool ask) { configBlock[ConfigKey::PrstChng] = ask ? 1 : 0; }
    std::string display(VstInt32 index) const {
        char text[kDisplayTextSize];
        formatParameterDisplay(index, text);
        return text;
    }
};

std::vector<VstInt32> membersOf(const OrganEngine::ParameterSet& set) {
    std::vector<VstInt32> members;
    for (VstInt32 index = 0; index < kNumParameters; ++index)
        if (set.contains(index)) members.push_back(index);
    return members;
}

class ChangePath : public ::testing::Test {
protected:
    void SetUp() override {
        automateCalls.clear();
        automateCount = 0;
    }
    Engine engine;
};

TEST_F(ChangePath, ConstructionLeavesProgramZeroAppliedAndNothingPending) {
    EXPECT_TRUE(engine.takePendingChanges().empty());
    EXPECT_EQ(engine.getProgram(), 0);
    for (VstInt32 index = 0; index < kNumParameters; ++index) {
        EXPECT_EQ(engine.getParameter(index), OrganEngine::factoryPrograms[0].values[index]) << index;
        EXPECT_EQ(engine.stored(0, index), engine.getParameter(index)) << index;
    }
}

TEST_F(ChangePath, TwoValuesInOneBinRunTheSetterOnceAndTellTheHostTwice) {
    engine.setParameterAutomated(3, 0.5f);  // step 12 of 0..24
    EXPECT_EQ(membersOf(engine.takePendingChanges()), std::vector<VstInt32>{3});
    engine.setParameterAutomated(3, 0.51f);  // still step 12
    EXPECT_TRUE(engine.takePendingChanges().empty());
    EXPECT_EQ(engine.getParameter(3), 0.5f);
    ASSERT_EQ(automateCalls.size(), 2u);
    // The host hears the values as received, not as kept.
    EXPECT_EQ(automateCalls[0].index, 3);
    EXPECT_EQ(automateCalls[0].value, 0.5f);
    EXPECT_EQ(automateCalls[1].value, 0.51f);
}

TEST_F(ChangePath, ChangesGatherUntilTakenAndEveryMarkIsTakenOnce) {
    const VstInt32 changed[] = {0, 31, 32, 63, 64, 73};  // both ends of each word
    for (VstInt32 index : changed)
        engine.setParameter(index, engine.getParameter(index) > 0.5f ? 0.0f : 1.0f);
    engine.setParameter(-1, 1.0f);
    engine.setParameter(74, 1.0f);
    EXPECT_EQ(membersOf(engine.takePendingChanges()),
              std::vector<VstInt32>(std::begin(changed), std::end(changed)));
    EXPECT_TRUE(engine.takePendingChanges().empty());
    engine.applyPendingChanges();  // nothing left to run
    EXPECT_TRUE(engine.takePendingChanges().empty());
}

TEST_F(ChangePath, EveryProgramSwitchMarksAllParameters) {
    for (VstInt32 program : {0, 0, 17}) {  // the current one again reapplies too
        engine.setProgram(program);
        EXPECT_EQ(membersOf(engine.takePendingChanges()).size(), 74u) << program;
    }
    // Outside the bank: nothing.
    engine.setProgram(32);
    EXPECT_TRUE(engine.takePendingChanges().empty());
    EXPECT_EQ(engine.getProgram(), 17);
}

TEST_F(ChangePath, TheCurrentProgramHoldsEveryAcceptedChange) {
    const struct {
        VstInt32 index;
        float value;
    } changes[] = {{0, 0.3f}, {9, 0.7f}, {73, -1.0f}, {72, 2.0f}, {41, 0.123f}, {41, 0.124f}};
    engine.setProgram(6);
    for (const auto& c : changes) {
        engine.setParameter(c.index, c.value);
        for (VstInt32 index = 0; index < kNumParameters; ++index)
            ASSERT_EQ(engine.stored(6, index), engine.getParameter(index)) << c.index << " " << index;
    }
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
TEST_F(ChangePath, QuestionBeforeASwitch) {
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
        Engine e;
        e.askBeforeSwitching(c.ask);
        e.setParameter(2, edit);
        if (c.parted) e.store(0, 2, parted);
        givenAnswer = c.answer;
        questionsAsked = 0;
        e.setProgram(1);
        EXPECT_EQ(questionsAsked, c.asked ? 1 : 0);
        EXPECT_EQ(e.getProgram(), c.programAfter);
        EXPECT_EQ(e.stored(0, 2), c.storedAfter);
        if (c.programAfter == 0) {
            EXPECT_EQ(e.getParameter(2), edit);  // cancel changes nothing
        }
    }
    platform::setQuestionSink(nullptr);
}

// A user-interface thread switches programs and sets parameters while an
// audio thread sets the same parameters from controllers and takes the
// changes. Afterwards every parameter's value, step and display agree with
// each other. Under ThreadSanitizer this also proves the hand-over free of
// data races.
TEST_F(ChangePath, ChangesFromTwoThreadsLeaveEveryParameterWhole) {
    constexpr int kRounds = 20000;
    std::atomic<bool> done{false};
    std::thread audio([&] {
        unsigned seed = 7;
        while (!done.load()) {
            seed = seed * 1664525u + 1013904223u;
            engine.setParameterAutomated(static_cast<VstInt32>(seed % 8),
                                         static_cast<float>(seed >> 8) / 16777216.0f);
            engine.applyPendingChanges();
        }
    });
    unsigned seed = 11;
    char text[OrganEngine::kDisplayTextSize];
    for (int round = 0; round < kRounds; ++round) {
        seed = seed * 22695477u + 1u;
        if (round % 1000 == 0) engine.setProgram(static_cast<VstInt32>(seed % 32));
        engine.setParameter(static_cast<VstInt32>(seed % 8), static_cast<float>(seed >> 8) / 16777216.0f);
        engine.getParameterDisplay(static_cast<VstInt32>(seed % 74), text);
    }
    done = true;
    audio.join();

    Engine reference;
    for (VstInt32 index = 0; index < kNumParameters; ++index) {
        const float value = engine.getParameter(index);
        reference.setParameter(index, value);
        EXPECT_EQ(reference.getParameter(index), value) << index;
        EXPECT_EQ(engine.parameterStep(index), reference.parameterStep(index)) << index;
        EXPECT_EQ(engine.display(index), reference.display(index)) << index;
    }
}

}  // namespace
