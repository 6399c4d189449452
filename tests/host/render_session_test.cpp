// The render session drives a plug-in as a real host does: the call order,
// the block each event lands in and its deltaFrames, the event records, and
// clean output buffers for plug-ins that accumulate.
#include "host/render_session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host/midi_file.h"
#include "host/midi_schedule.h"
#include "host/plugin_instance.h"

namespace {

// Renders through a fake plug-in inside the test process and compares what the host did with a
// written record. recorderEntry hands the host an AEffect whose callbacks write into the Recorder
// that the global pointer names. The fixture points it at its own Recorder before a plug-in is
// loaded, and tests that need special behaviour change that Recorder before they call load().
// Afterwards they check the call strings, the events seen and the render outcome. An event is kept
// with its block number, so its absolute frame is block times block size plus deltaFrames.
struct SeenEvent {
    int block;
    VstInt32 deltaFrames;
    VstMidiEvent event;
};

// An in-process plug-in that writes down what the host does to it.
struct Recorder {
    // The host works on this very object through the pointer the entry returns, so the Recorder
    // has to outlive the plug-in instance.
    AEffect effect{};
    std::vector<std::string> calls;
    std::vector<SeenEvent> events;
    // Counts finished process calls. Events arrive before their block is processed, so at that
    // moment this is the index of the block they belong to.
    int blocks = 0;
    bool accumulating = false;  // only the accumulating entry, adding 1.0
    float special = 0.0f;       // written to channel 1, frame 0 of block 0
};

// The callbacks are plain functions and find the current test's record through this pointer. It
// must be set before the entry runs and stay set until the plug-in is closed.
Recorder* recorder = nullptr;

// Writes each opcode as a short text. An opcode without a case of its own is recorded by number,
// so a call the test did not expect breaks the comparison of the whole list.
VstIntPtr VSTCALLBACK recordDispatch(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                     float opt) {
    switch (opcode) {
        case effOpen:
            recorder->calls.push_back("open");
            break;
        case effClose:
            recorder->calls.push_back("close");
            break;
        case effSetSampleRate:
            // The sample rate comes in the float argument, while block size and program come in
            // value. The cast gives "48000" without decimals.
            recorder->calls.push_back("sampleRate " + std::to_string(static_cast<int>(opt)));
            break;
        case effSetBlockSize:
            recorder->calls.push_back("blockSize " + std::to_string(value));
            break;
        case effSetProgram:
            recorder->calls.push_back("program " + std::to_string(value));
            break;
        case effMainsChanged:
            recorder->calls.push_back(value ? "resume" : "suspend");
            break;
        case effProcessEvents: {
            auto* list = static_cast<VstEvents*>(ptr);
            recorder->calls.push_back("events " + std::to_string(list->numEvents));
            for (VstInt32 i = 0; i < list->numEvents; ++i) {
                VstMidiEvent m;
                // The list holds pointers to the general event type, so the full MIDI record is
                // copied out bytewise. The copy also stays valid after the host reuses its list.
                std::memcpy(&m, list->events[i], sizeof m);
                recorder->events.push_back({recorder->blocks, m.deltaFrames, m});
            }
            return 1;
        }
        default:
            recorder->calls.push_back("opcode " + std::to_string(opcode) + " " + std::to_string(index));
            break;
    }
    return 0;
}

void VSTCALLBACK recordReplacing(AEffect*, float**, float** outputs, VstInt32 frames) {
    recorder->calls.push_back("process " + std::to_string(frames));
    for (VstInt32 i = 0; i < frames; ++i) outputs[0][i] = outputs[1][i] = 0.25f;
    // Runs in every replacing render. The default 0.0 just replaces one sample of 0.25 and leaves
    // the peak of a longer block as it was.
    if (recorder->blocks == 0) outputs[1][0] = recorder->special;
    ++recorder->blocks;
}

// Adds to what the buffer holds, so a host that did not clear its buffers would show 2.0 in the
// second block.
void VSTCALLBACK recordAccumulating(AEffect*, float**, float** outputs, VstInt32 frames) {
    recorder->calls.push_back("accumulate " + std::to_string(frames));
    for (VstInt32 i = 0; i < frames; ++i) outputs[0][i] += 1.0f, outputs[1][i] += 1.0f;
    ++recorder->blocks;
}

void VSTCALLBACK recordSetParameter(AEffect*, VstInt32 index, float value) {
    // std::to_string writes a float with six decimals, hence "set 1 0.500000" in the expected
    // list.
    recorder->calls.push_back("set " + std::to_string(index) + " " + std::to_string(value));
}
float VSTCALLBACK recordGetParameter(AEffect*, VstInt32) { return 0.0f; }

// Fills the effect anew on every load, so it works after the Recorder has been reset. The 4
// programs and 2 parameters are the limits that the refusal test runs into.
AEffect* VSTCALLBACK recorderEntry(audioMasterCallback) {
    AEffect& e = recorder->effect;
    e.magic = kEffectMagic;
    e.dispatcher = recordDispatch;
    e.setParameter = recordSetParameter;
    e.getParameter = recordGetParameter;
    e.numPrograms = 4;
    e.numParams = 2;
    e.numOutputs = 2;
    e.flags = effFlagsIsSynth;
    // Decided once, at load. The accumulating variant leaves the replacing flag and pointer unset,
    // so the host has just the adding entry to call.
    if (recorder->accumulating) {
        e.process = recordAccumulating;
    } else {
        e.flags |= effFlagsCanReplacing;
        e.processReplacing = recordReplacing;
    }
    return &e;
}

class RenderSessionTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so rec starts empty here.
    void SetUp() override { recorder = &rec; }
    void TearDown() override { recorder = nullptr; }

    std::unique_ptr<host::PluginInstance> load() {
        std::string error;
        auto plugin = host::PluginInstance::fromEntry(recorderEntry, error);
        EXPECT_TRUE(plugin) << error;
        return plugin;
    }

    Recorder rec;
};

// Makes one note-on per tick and converts ticks to frames. A quarter lasts 0.5 s, so tick 96 at
// 44100 Hz is frame 22050. Keys rise from 60, which lets a test tell the notes apart by pitch.
std::vector<host::TimedMidiEvent> notesAtTicks(std::initializer_list<std::uint64_t> ticks,
                                               std::uint32_t rate) {
    host::MidiSequence sequence;  // 96 ticks a quarter at 120 beats per minute
    std::uint8_t key = 60;
    for (std::uint64_t tick : ticks) sequence.messages.push_back({tick, 0, 0, 3, {0x90, key++, 100}});
    host::ScheduleResult scheduled = host::scheduleMidi(sequence, rate);
    EXPECT_TRUE(scheduled.ok);
    return scheduled.events;
}

TEST_F(RenderSessionTest, CallsThePlugInInARealHostsOrder) {
    auto plugin = load();
    host::SessionSettings settings;
    settings.sampleRate = 48000;
    settings.blockSize = 512;
    settings.program = 3;
    // Given out of numerical order on purpose of the check: the calls must come in the order of
    // the list, 1 before 0.
    settings.parameters = {{1, 0.5f}, {0, 0.25f}};
    host::RenderOutcome outcome = host::renderSession(*plugin, settings, {}, 1000, nullptr);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.frames, 1000u);
    // 1000 frames in blocks of 512 make one full block and a short one of 488. Program and
    // parameters come before resume, and each block is preceded by an event list even when it is
    // empty.
    const std::vector<std::string> expected = {
        "open",           "sampleRate 48000", "blockSize 512", "program 3",   "set 1 0.500000",
        "set 0 0.250000", "resume",           "events 0",      "process 512", "events 0",
        "process 488",    "suspend",          "close",
    };
    EXPECT_EQ(rec.calls, expected);
    EXPECT_TRUE(plugin->isClosed());
}

TEST_F(RenderSessionTest, HandsEachEventToItsBlockWithItsOffset) {
    // Notes at 0, 0.5 and 1 s: frames 0, 22050 and 44100 at 44100 Hz.
    const struct {
        int blockSize;
        // The note's frame divided by the block size, rounded down: 22050 / 64 is 344.
        int block[3];
        // The remainder of that division: 22050 - 344 * 64 is 34.
        int delta[3];
    } cases[] = {
        {1, {0, 22050, 44100}, {0, 0, 0}},
        {64, {0, 344, 689}, {0, 34, 4}},
        {333, {0, 66, 132}, {0, 72, 144}},
        {512, {0, 43, 86}, {0, 34, 68}},
    };
    for (const auto& c : cases) {
        // Must come before load(), since the reset also wipes the effect that the entry fills in.
        rec = Recorder{};
        auto plugin = load();
        host::SessionSettings settings;
        settings.blockSize = c.blockSize;
        const auto events = notesAtTicks({0, 96, 192}, 44100);
        // The last note is on frame 44100 and the tail adds 441 frames, so the total is 44542.
        const std::uint64_t total = host::renderLength(events, 44100, 0.01);
        host::RenderOutcome outcome = host::renderSession(*plugin, settings, events, total, nullptr);
        ASSERT_TRUE(outcome.ok) << outcome.error;
        ASSERT_EQ(rec.events.size(), 3u) << "block size " << c.blockSize;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(rec.events[i].block, c.block[i]) << "block size " << c.blockSize << ", note " << i;
            EXPECT_EQ(rec.events[i].deltaFrames, c.delta[i])
                << "block size " << c.blockSize << ", note " << i;
            EXPECT_EQ(static_cast<unsigned char>(rec.events[i].event.midiData[1]), 60 + i);
        }
        // One event list before every block, empty ones included.
        const std::uint64_t blocks = (total + c.blockSize - 1) / c.blockSize;
        // The division rounds up to count a short last block: 44542 frames in blocks of 512 give
        // 87.
        EXPECT_EQ(static_cast<std::uint64_t>(rec.blocks), blocks);
        EXPECT_EQ(std::count_if(rec.calls.begin(), rec.calls.end(),
                                [](const std::string& s) { return s.starts_with("events"); }),
                  static_cast<std::ptrdiff_t>(blocks));
    }
}

TEST_F(RenderSessionTest, BuildsCompleteMidiEventRecordsInOrder) {
    auto plugin = load();
    // Five events at one frame (more than the two pointers the record
    // declares), in the order given, a note off among them.
    std::vector<host::TimedMidiEvent> events = {
        {100, 3, {0x90, 60, 100}}, {100, 3, {0x80, 60, 33}}, {100, 2, {0xC1, 7, 0}},
        {100, 3, {0xB2, 64, 127}}, {100, 3, {0xE0, 0, 64}},
    };
    host::SessionSettings settings;
    // With blocks of 64, frame 100 falls in block 1 at offset 36.
    settings.blockSize = 64;
    ASSERT_TRUE(host::renderSession(*plugin, settings, events, 200, nullptr).ok);
    ASSERT_EQ(rec.events.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        const VstMidiEvent& m = rec.events[i].event;
        EXPECT_EQ(m.type, kVstMidiType);
        EXPECT_EQ(m.byteSize, static_cast<VstInt32>(sizeof(VstMidiEvent)));
        EXPECT_EQ(m.deltaFrames, 36);
        EXPECT_EQ(m.flags, 0);
        EXPECT_EQ(rec.events[i].block, 1);
        // The program change has two bytes, so its third must arrive as 0. The casts keep status
        // bytes such as 0x90 from comparing as negative where char is signed.
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(static_cast<unsigned char>(m.midiData[b]), events[i].size > b ? events[i].data[b] : 0)
                << "event " << i << " byte " << b;
        EXPECT_EQ(m.midiData[3], 0);
        // The second event is the note off; its velocity 33 must also stand in the record's own
        // field.
        EXPECT_EQ(static_cast<unsigned char>(m.noteOffVelocity), i == 1 ? 33 : 0);
    }
}

TEST_F(RenderSessionTest, ClearsOutputsForAnAccumulatingPlugIn) {
    rec.accumulating = true;
    auto plugin = load();
    host::SessionSettings settings;
    settings.blockSize = 100;
    std::vector<float> seen;
    host::RenderOutcome outcome =
        host::renderSession(*plugin, settings, {}, 300, [&](const float* const* c, int n) {
            seen.insert(seen.end(), c[0], c[0] + n);
            return true;
        });
    ASSERT_TRUE(outcome.ok);
    ASSERT_EQ(seen.size(), 300u);
    for (float x : seen) ASSERT_EQ(x, 1.0f);
    // Without a program or parameters the calls before it are open, sampleRate, blockSize, resume
    // and "events 0", which puts the first block at index 5.
    EXPECT_EQ(rec.calls[5], "accumulate 100");
}

TEST_F(RenderSessionTest, ReportsPeaksAndSamplesThatAreNotFinite) {
    rec.special = std::numeric_limits<float>::quiet_NaN();
    auto plugin = load();
    host::RenderOutcome outcome = host::renderSession(*plugin, host::SessionSettings{}, {}, 600, nullptr);
    ASSERT_TRUE(outcome.ok);
    // The NaN on channel 1 is counted but leaves that channel's peak at 0.25.
    EXPECT_EQ(outcome.peaks, (std::vector<float>{0.25f, 0.25f}));
    EXPECT_EQ(outcome.nonFiniteSamples, 1u);

    rec = Recorder{};
    rec.special = -0.75f;
    // The entry refills the shared effect before the assignment destroys the old instance, which
    // the render has already closed.
    plugin = load();
    outcome = host::renderSession(*plugin, host::SessionSettings{}, {}, 600, nullptr);
    // Peaks are magnitudes, so -0.75 gives 0.75.
    EXPECT_EQ(outcome.peaks, (std::vector<float>{0.25f, 0.75f}));
    EXPECT_EQ(outcome.nonFiniteSamples, 0u);
}

TEST_F(RenderSessionTest, RefusesSettingsThePlugInCannotTakeBeforeAnyCall) {
    // Programs run from 0 to 3 and parameters from 0 to 1, so 4 and 2 are the first numbers past
    // the end. Program -1 asks for no program, which lets the second case reach the parameter
    // check.
    const struct {
        VstInt32 program;
        VstInt32 parameter;
        const char* message;
    } cases[] = {
        {4, 0, "program 4 does not exist (the plug-in has 4)"},
        {-1, 2, "parameter 2 does not exist (the plug-in has 2)"},
    };
    for (const auto& c : cases) {
        rec = Recorder{};
        auto plugin = load();
        host::SessionSettings settings;
        settings.program = c.program;
        settings.parameters = {{c.parameter, 0.5f}};
        host::RenderOutcome outcome = host::renderSession(*plugin, settings, {}, 100, nullptr);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.error, c.message);
        // The settings are checked before open, so the plug-in has seen nothing yet.
        EXPECT_TRUE(rec.calls.empty());
        plugin.reset();  // a real host still closes what it created
        EXPECT_EQ(rec.calls, std::vector<std::string>{"close"});
    }
}

TEST(RenderLength, CoversTheLastEventAndTheTail) {
    EXPECT_EQ(host::renderLength({}, 44100, 0.0), 0u);
    EXPECT_EQ(host::renderLength({}, 44100, 2.0), 88200u);
    // The last event's frame has to be rendered too: 999 + 1 frames, then half a second at 48000
    // Hz. Without events just the tail remains.
    EXPECT_EQ(host::renderLength({{999, 3, {0x90, 1, 1}}}, 48000, 0.5), 1000u + 24000u);
}

}  // namespace
