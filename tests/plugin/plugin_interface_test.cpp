// The plug-in as a host sees it: loaded by path, driven through its effect
// record and dispatcher only.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "vst/aeffect.h"

namespace {

// One recorded callback. Unlike the rig's record of the same name it keeps the value, which the
// resume test reads.
struct HostCall {
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    float opt;
};

// Shared by all tests here and by every instance they open. SetUp empties it, and a test clears it
// again to leave out the calls made during construction.
std::vector<HostCall> hostCalls;
// The answer to audioMasterVersion. It has to be set before the entry is called, because the
// plug-in asks during that call.
VstIntPtr versionAnswer = 2400;

VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void*, float opt) {
    hostCalls.push_back({opcode, index, value, opt});
    return opcode == audioMasterVersion ? versionAnswer : 0;
}

using EntryProc = AEffect* (*)(audioMasterCallback);

// Loads the library afresh for each test and owns at most one instance, the one made by open().
// Tests that call the entry themselves have to close what they get.
class PluginInterface : public ::testing::Test {
protected:
    void SetUp() override {
        hostCalls.clear();
        versionAnswer = 2400;
        // RTLD_NOW resolves all symbols at load, so a missing one fails here and not in the middle
        // of a test. RTLD_LOCAL keeps the plug-in's names from serving libraries loaded later.
        library = dlopen(VARNOXEL_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        // A fatal failure here skips the test body but not TearDown, which is why TearDown checks
        // both pointers.
        ASSERT_NE(library, nullptr) << dlerror();
        entry = reinterpret_cast<EntryProc>(dlsym(library, "VSTPluginMain"));
        ASSERT_NE(entry, nullptr);
    }
    void TearDown() override {
        // The instance has to be closed before the library goes, since its dispatcher is code
        // inside that library.
        if (effect) dispatch(effClose);
        if (library) dlclose(library);
    }
    // Keeps the record for dispatch() and TearDown. A second call would overwrite the first
    // instance, which would then never be closed.
    AEffect* open() {
        effect = entry(hostCallback);
        return effect;
    }
    // Needs a successful open() first, as it calls through the stored record.
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    int countCalls(VstInt32 opcode) const {
        int n = 0;
        for (const HostCall& c : hostCalls) n += c.opcode == opcode;
        return n;
    }

    void* library = nullptr;
    EntryProc entry = nullptr;
    AEffect* effect = nullptr;
};

TEST_F(PluginInterface, HostWithoutVersionGetsNoInstance) {
    versionAnswer = 0;
    EXPECT_EQ(entry(hostCallback), nullptr);
    // Asked once, and nothing else was started.
    ASSERT_EQ(hostCalls.size(), 1u);
    EXPECT_EQ(hostCalls[0].opcode, audioMasterVersion);
}

TEST_F(PluginInterface, BothEntryNamesAreTheSameFunction) {
    // A lookup through the library's handle searches the library and its dependencies, so the test
    // program's own main is not found by mistake.
    EXPECT_EQ(dlsym(library, "main"), reinterpret_cast<void*>(entry));
}

TEST_F(PluginInterface, EffectRecordDescribesAFourOutputSynth) {
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(effect->magic, kEffectMagic);
    EXPECT_EQ(effect->numPrograms, 32);
    EXPECT_EQ(effect->numParams, 74);
    EXPECT_EQ(effect->numInputs, 0);
    EXPECT_EQ(effect->numOutputs, 4);
    // The mask leaves other flags out of the comparison, so both of these must be set whatever
    // else is.
    EXPECT_EQ(effect->flags & (effFlagsCanReplacing | effFlagsIsSynth), effFlagsCanReplacing | effFlagsIsSynth);
    EXPECT_EQ(effect->flags & (effFlagsHasVu | effFlagsHasClip | effFlagsProgramChunks), 0);
    EXPECT_EQ(effect->initialDelay, 0);
    EXPECT_EQ(effect->ioRatio, 1.0f);
    EXPECT_EQ(effect->uniqueID, 0x7A513437);
    // Shifting 0x7A513437 right by 24 leaves 0x7A, the character z.
    EXPECT_EQ(effect->uniqueID >> 24, 'z');
    EXPECT_EQ(effect->version, 1);
    EXPECT_NE(effect->process, nullptr);
    EXPECT_NE(effect->processReplacing, nullptr);
    EXPECT_NE(effect->setParameter, nullptr);
    EXPECT_NE(effect->getParameter, nullptr);
}

TEST_F(PluginInterface, ConstructionAsksForIdleAndEndsResumed) {
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(countCalls(audioMasterNeedIdle), 1);
    // The closing suspend and resume ask for MIDI once.
    EXPECT_EQ(countCalls(audioMasterWantMidi), 1);
}

TEST_F(PluginInterface, EveryResumeAsksForMidi) {
    ASSERT_NE(open(), nullptr);
    hostCalls.clear();
    dispatch(effMainsChanged, 0, 1);
    dispatch(effMainsChanged, 0, 7);  // any value but 0 resumes
    dispatch(effMainsChanged, 0, 0);
    // The values 1 and 7 each ask once and 0 does not, which makes 2. A fatal check, because the
    // next line reads the first record and the list might be empty.
    ASSERT_EQ(countCalls(audioMasterWantMidi), 2);
    EXPECT_EQ(hostCalls[0].value, 1);
}

TEST_F(PluginInterface, IdentityTexts) {
    ASSERT_NE(open(), nullptr);
    struct Case {
        VstInt32 opcode;
        const char* text;
    };
    const Case cases[] = {
        {effGetEffectName, "Varnoxel"},
        {effGetVendorString, "Tallowcrest"},
        {effGetProductString, "Two Channel Drawbar Organ"},
    };
    for (const Case& c : cases) {
        char buffer[256];
        // With no zero byte in the buffer beforehand, the comparison below can only match if the
        // plug-in wrote the terminator itself.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(dispatch(c.opcode, 0, 0, buffer), 1) << c.opcode;
        EXPECT_STREQ(buffer, c.text);
    }
    EXPECT_EQ(dispatch(effGetVendorVersion), 1000);
    EXPECT_EQ(dispatch(effGetVstVersion), 2300);
    EXPECT_EQ(dispatch(effGetPlugCategory), kPlugCategSynth);
}

TEST_F(PluginInterface, CanDoMatchesExactlyAndNeverAnswersZero) {
    ASSERT_NE(open(), nullptr);
    struct Case {
        const char* text;
        VstIntPtr answer;
    };
    // The capital R and the trailing space show that the comparison is exact. Unknown texts, the
    // empty one included, must give -1 and not 0.
    const Case cases[] = {
        {"receiveVstEvents", 1}, {"receiveVstMidiEvent", 1}, {"ReceiveVstEvents", -1},
        {"receiveVstTimeInfo", -1}, {"receiveVstEvents ", -1}, {"", -1}, {"sendVstMidiEvent", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dispatch(effCanDo, 0, 0, const_cast<char*>(c.text)), c.answer) << '"' << c.text << '"';
}

TEST_F(PluginInterface, OutputPinsCarryManualsThenPedals) {
    ASSERT_NE(open(), nullptr);
    // Runs two past the last pin, so 4 and 5 must be refused.
    for (int index = 0; index < 6; ++index) {
        VstPinProperties pin;
        // Every byte gets the same mark, so an untouched four-byte field reads 0x5A5A5A5A
        // afterwards.
        std::memset(&pin, 0x5A, sizeof pin);
        VstIntPtr answer = dispatch(effGetOutputProperties, index, 0, &pin);
        if (index >= 4) {
            EXPECT_EQ(answer, 0) << index;
            continue;
        }
        EXPECT_EQ(answer, 1) << index;
        EXPECT_STREQ(pin.label, index < 2 ? "Varnoxel" : "Varn Pdls");
        EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
        // What the host passed in beyond the label stays as it was.
        EXPECT_EQ(static_cast<unsigned char>(pin.shortLabel[0]), 0x5Au);
        EXPECT_EQ(pin.arrangementType, 0x5A5A5A5A);
    }
    VstPinProperties pin{};
    // The lower bound needs its own check, as does the input side: with no inputs, even index 0 is
    // refused.
    EXPECT_EQ(dispatch(effGetOutputProperties, -1, 0, &pin), 0);
    EXPECT_EQ(dispatch(effGetInputProperties, 0, 0, &pin), 0);
}

TEST_F(PluginInterface, NoChunksAndNoParameterProperties) {
    ASSERT_NE(open(), nullptr);
    void* chunk = nullptr;
    EXPECT_EQ(dispatch(effGetChunk, 0, 0, &chunk), 0);
    char properties[256] = {};
    EXPECT_EQ(dispatch(effGetParameterProperties, 0, 0, properties), 0);
}

// Fills every channel with a pattern no renderer would produce.
void fillWithGarbage(std::vector<std::vector<float>>& channels, float seed) {
    // A ramp and not a constant, so every sample has its own expected value: with seed 17, sample
    // 4 holds 18.
    for (auto& channel : channels)
        for (std::size_t i = 0; i < channel.size(); ++i) channel[i] = seed + static_cast<float>(i) * 0.25f;
}

// Two instances get the same chord; one renders through the accumulating
// entry, the other through the replacing one, into buffers full of garbage.
TEST_F(PluginInterface, ProcessOverwritesLikeProcessReplacing) {
    // Made through the entry and not open(), so TearDown knows nothing of them and the test closes
    // both at its end.
    AEffect* replacing = entry(hostCallback);
    AEffect* accumulating = entry(hostCallback);
    ASSERT_NE(replacing, nullptr);
    ASSERT_NE(accumulating, nullptr);
    VstMidiEvent notes[3] = {};
    // The interface declares two event pointers; hosts allocate as many as they send.
    struct {
        VstInt32 numEvents = 3;
        VstIntPtr reserved = 0;
        VstEvent* events[3];
    } list;
    // The struct is passed where the plug-in expects VstEvents, so the pointers must start at the
    // same offset or it would read them from the wrong place.
    static_assert(offsetof(decltype(list), events) == offsetof(VstEvents, events));
    const char keys[3] = {60, 64, 67};
    for (int n = 0; n < 3; ++n) {
        notes[n].type = kVstMidiType;
        notes[n].byteSize = sizeof(VstMidiEvent);
        // Frames 0, 10 and 20, all inside the first block of 300.
        notes[n].deltaFrames = 10 * n;
        notes[n].midiData[0] = static_cast<char>(0x90);
        notes[n].midiData[1] = keys[n];
        notes[n].midiData[2] = 100;
        list.events[n] = reinterpret_cast<VstEvent*>(&notes[n]);
    }
    const int frames = 300;
    for (AEffect* e : {replacing, accumulating}) e->dispatcher(e, effProcessEvents, 0, 0, &list, 0.0f);
    for (int block = 0; block < 4; ++block) {
        std::vector<std::vector<float>> a(4, std::vector<float>(frames)), b(4, std::vector<float>(frames));
        fillWithGarbage(a, 17.0f);
        // The two fills differ by 20 at every sample, so a process that added to its buffer would
        // not match the other output.
        fillWithGarbage(b, -3.0f);
        float* outA[4] = {a[0].data(), a[1].data(), a[2].data(), a[3].data()};
        float* outB[4] = {b[0].data(), b[1].data(), b[2].data(), b[3].data()};
        replacing->processReplacing(replacing, nullptr, outA, frames);
        accumulating->process(accumulating, nullptr, outB, frames);
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < frames; ++i) {
                ASSERT_EQ(a[c][i], b[c][i]) << "block " << block << " channel " << c << " frame " << i;
                ASSERT_TRUE(std::isfinite(a[c][i]));
                // Also below the smallest fill value in a, 17, so a sample left unwritten there
                // fails.
                ASSERT_LT(std::fabs(a[c][i]), 4.0f);
            }
    }
    for (AEffect* e : {replacing, accumulating}) e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
}

TEST_F(PluginInterface, ZeroFramesWritesNothing) {
    ASSERT_NE(open(), nullptr);
    std::vector<std::vector<float>> out(4, std::vector<float>(8));
    fillWithGarbage(out, 5.0f);
    float* ptrs[4] = {out[0].data(), out[1].data(), out[2].data(), out[3].data()};
    // Both entries run on the same buffers, and the pattern is checked once after the two calls.
    effect->processReplacing(effect, nullptr, ptrs, 0);
    effect->process(effect, nullptr, ptrs, 0);
    for (auto& channel : out)
        for (std::size_t i = 0; i < channel.size(); ++i) ASSERT_EQ(channel[i], 5.0f + static_cast<float>(i) * 0.25f);
}

TEST_F(PluginInterface, ProgramOpcodeIgnoresIndicesOutsideTheBank) {
    ASSERT_NE(open(), nullptr);
    // 2^32 + 1: a pointer-wide value whose low half is a program number.
    for (VstIntPtr bad : {VstIntPtr{-1}, VstIntPtr{32}, VstIntPtr{1000}, (VstIntPtr{1} << 32) + 1}) {
        dispatch(effSetProgram, 0, bad);
        // The program is still 0 after each value, so every case starts from the same state.
        EXPECT_EQ(dispatch(effGetProgram), 0) << bad;
    }
}

TEST_F(PluginInterface, CloseDeletesTheInstance) {
    // Several instances open and close independently; sanitizer builds see any leak.
    AEffect* first = entry(hostCallback);
    AEffect* second = entry(hostCallback);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Separate objects behind the two records, so closing the first leaves the second usable.
    EXPECT_NE(first->object, second->object);
    // The record must not be used after this. The fixture's own pointer was never set, so TearDown
    // does not close anything a second time.
    EXPECT_EQ(first->dispatcher(first, effClose, 0, 0, nullptr, 0.0f), 1);
    EXPECT_EQ(second->dispatcher(second, effClose, 0, 0, nullptr, 0.0f), 1);
}

}  // namespace
