// The parts of a live host on their own: the audit that proves a callback
// real-time safe catches each thing it looks for, the period's event list
// keeps what the plug-in must get and refuses the rest without allocating,
// the gate keeps a setup change and a period apart, a server's setup change
// reaches the plug-in on the main thread as suspend, set, resume, and the
// host's callback answers a real-time thread without its log's lock.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "host/event_list.h"
#include "host/host_context.h"
#include "host/live_setup.h"
#include "host/plugin_gate.h"
#include "host/realtime_audit.h"
#include "host/render_session.h"
#include "tests/support/eventually.h"

namespace {

using host::audit::AuditScope;
using host::audit::Findings;

// Runs work under an audit on a fresh thread whose system calls are
// trapped, as the JACK client's threads are.
template <typename Work>
Findings audited(Work work) {
    Findings found;
    bool armed = false;
    std::thread([&] {
        armed = host::audit::armSystemCallTrap();
        AuditScope scope;
        work();
        found = scope.findings();
    }).join();
    EXPECT_TRUE(armed) << "the kernel has no syscall user dispatch";
    return found;
}

TEST(RealtimeAudit, CatchesHeapCallsLocksAndSystemCallsAndNothingElse) {
    ASSERT_TRUE(host::heap::interceptorActive() ||
                (std::free(std::malloc(1)), host::heap::interceptorActive()));
    ASSERT_TRUE(host::audit::locksCounted() || (std::mutex().lock(), host::audit::locksCounted()));
    volatile int sink = 0;
    std::atomic<int> word{0};
    const Findings clean = audited([&] {
        for (int i = 0; i < 1000; ++i) sink = sink + i;
        word.fetch_add(1);
    });
    EXPECT_EQ(clean.heapCalls, 0u);
    EXPECT_EQ(clean.locks, 0u);
    EXPECT_EQ(clean.systemCalls, 0u);
    EXPECT_EQ(clean.firstSystemCall, -1);

    const Findings heap = audited([] {
        char* volatile p = new char[16];
        delete[] p;
    });
    EXPECT_EQ(heap.heapCalls, 2u);
    EXPECT_EQ(heap.systemCalls, 0u);

    std::mutex mutex;
    const Findings lock = audited([&] { std::lock_guard<std::mutex> guard(mutex); });
    EXPECT_EQ(lock.locks, 1u);
    EXPECT_EQ(lock.heapCalls, 0u);

    // The call is still made, with its result: the trap only counts it.
    long pid = 0;
    const Findings system = audited([&] {
        pid = syscall(SYS_getpid);
        pid = syscall(SYS_getpid);
    });
    EXPECT_EQ(pid, getpid());
    EXPECT_EQ(system.systemCalls, 1u) << "the first trapped, the rest let through";
    EXPECT_EQ(system.firstSystemCall, SYS_getpid);

    // A write, whose bytes arrive and whose answer comes back.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    ssize_t written = 0;
    const Findings write = audited([&] { written = ::write(pipeEnds[1], "abc", 3); });
    char read[4] = {};
    EXPECT_EQ(::read(pipeEnds[0], read, 3), 3);
    EXPECT_EQ(written, 3);
    EXPECT_STREQ(read, "abc");
    EXPECT_EQ(write.firstSystemCall, SYS_write);
    close(pipeEnds[0]);
    close(pipeEnds[1]);

    // Outside a scope nothing is trapped on an armed thread.
    std::thread([&] {
        ASSERT_TRUE(host::audit::armSystemCallTrap());
        EXPECT_EQ(syscall(SYS_getpid), getpid());
        AuditScope scope;
        EXPECT_EQ(scope.findings().systemCalls, 0u);
    }).join();
}

std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
    return std::vector<std::uint8_t>(values.begin(), values.end());
}

TEST(LiveEvents, KeepsMessagesOfUpToThreeBytesAtTheirFramesAndRefusesTheRest) {
    host::LiveEvents events(4);
    const struct {
        std::uint32_t frame;
        std::vector<std::uint8_t> message;
        bool kept;
    } added[] = {
        {0, bytes({0x90, 60, 100}), true},      // note on
        {7, bytes({0x80, 60, 33}), true},       // note off: its velocity goes to noteOffVelocity
        {7, bytes({0xF8}), true},               // clock, one byte
        {0, bytes({0xF0, 1, 2, 0xF7}), false},  // system exclusive
        {0, bytes({0xF0}), false},              // its start alone
        {0, bytes({60, 100}), false},           // no status byte
        {0, bytes({0x90, 60, 100, 1}), false},  // four bytes
        {0, {}, false},
        {200, bytes({0xC0, 5}), true},       // program change, two bytes
        {201, bytes({0x90, 62, 1}), false},  // the list is full
    };
    for (const auto& a : added)
        EXPECT_EQ(events.add(a.frame, a.message.data(), a.message.size()), a.kept) << a.frame;
    ASSERT_EQ(events.size(), 4u);

    VstEvents* whole = events.slice(0, 256);
    ASSERT_EQ(whole->numEvents, 4);
    VstEvent* const* slots = whole->events;  // as many as numEvents, past the declared two
    const auto* on = reinterpret_cast<const VstMidiEvent*>(slots[0]);
    EXPECT_EQ(on->type, kVstMidiType);
    EXPECT_EQ(on->byteSize, static_cast<VstInt32>(sizeof(VstMidiEvent)));
    EXPECT_EQ(on->deltaFrames, 0);
    EXPECT_EQ(on->flags, host::kMidiEventIsRealtime);
    EXPECT_EQ(std::memcmp(on->midiData, "\x90\x3C\x64", 3), 0);
    const auto* off = reinterpret_cast<const VstMidiEvent*>(slots[1]);
    EXPECT_EQ(off->deltaFrames, 7);
    EXPECT_EQ(off->noteOffVelocity, 33);
    const auto* clock = reinterpret_cast<const VstMidiEvent*>(slots[2]);
    EXPECT_EQ(std::memcmp(clock->midiData, "\xF8\0\0", 3), 0);

    // A block from frame 7 to 200: the two at 7, counted from 7.
    VstEvents* block = events.slice(7, 200);
    ASSERT_EQ(block->numEvents, 2);
    EXPECT_EQ(block->events[0]->deltaFrames, 0);
    EXPECT_EQ(block->events[1]->deltaFrames, 0);
    EXPECT_EQ(reinterpret_cast<const VstMidiEvent*>(block->events[1])->midiData[0], static_cast<char>(0xF8));
    EXPECT_EQ(events.slice(200, 256)->events[0]->deltaFrames, 0);
    EXPECT_EQ(events.slice(8, 200)->numEvents, 0);

    events.clear();
    EXPECT_EQ(events.slice(0, 256)->numEvents, 0);
    EXPECT_TRUE(events.add(3, bytes({0xB0, 7, 100}).data(), 3));
}

TEST(LiveEvents, FillingAndSlicingAPeriodAllocatesNothing) {
    host::LiveEvents events(1024);
    const auto message = bytes({0x90, 60, 100});
    const Findings found = audited([&] {
        for (int period = 0; period < 10; ++period) {
            events.clear();
            for (std::uint32_t i = 0; i < 1100; ++i) events.add(i % 256, message.data(), message.size());
            for (std::uint32_t start = 0; start < 256; start += 64) events.slice(start, start + 64);
        }
    });
    EXPECT_EQ(found.heapCalls, 0u);
    EXPECT_EQ(found.locks, 0u);
    EXPECT_EQ(found.systemCalls, 0u);
    EXPECT_EQ(events.size(), 1024u);
}

TEST(PluginGate, KeepsAPeriodAndASetupChangeApart) {
    host::PluginGate gate;
    ASSERT_TRUE(gate.tryEnter());
    // A setup change waits for the period inside to leave.
    std::atomic<bool> held{false};
    std::thread setup([&] {
        gate.hold();
        held = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(held.load());
    gate.leave();
    setup.join();
    EXPECT_TRUE(held.load());
    // While it is held no period gets in.
    EXPECT_FALSE(gate.tryEnter());
    gate.release();
    EXPECT_TRUE(gate.tryEnter());
    gate.leave();
}

TEST(PluginGate, HandsPlainDataOverBetweenThreadsWithoutARace) {
    // What the period and the setup touch is guarded by nothing but the gate:
    // the thread sanitizer, which runs this too, sees any overlap.
    host::PluginGate gate;
    std::vector<int> shared(64, 0);
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> periods{0};
    std::thread audio([&] {
        while (!stop.load()) {
            if (!gate.tryEnter()) continue;
            for (int& x : shared) ++x;
            gate.leave();
            ++periods;
        }
    });
    for (int change = 0; change < 200; ++change) {
        // Each change while the other thread is playing periods.
        for (const std::uint64_t seen = periods.load(); periods.load() == seen;) std::this_thread::yield();
        gate.hold();
        const int first = shared[0];
        for (int x : shared) EXPECT_EQ(x, first) << "a period was inside during the change";
        shared.assign(shared.size() + (change % 2 ? 1 : -1), first);
        gate.release();
        std::this_thread::yield();
    }
    stop = true;
    audio.join();
    EXPECT_GE(periods.load(), 200u);
}

TEST(HostContext, AnswersARealtimeThreadWithoutTheLogOrItsLock) {
    host::HostContext context;
    context.sampleRate = 48000;
    context.processLevel = host::kProcessLevelRealtime;
    AEffect effect{};
    effect.uniqueID = 0x12345678;
    host::registerEffect(&effect, &context);
    char canDo[] = "sendVstEvents";
    char cannot[] = "sizeWindow";
    char unknown[] = "sendVstEventsX";
    VstIntPtr answers[6] = {};
    const Findings found = audited([&] {
        host::RealtimeScope scope(&effect, &context);
        answers[0] = host::hostCallback(&effect, audioMasterAutomate, 3, 0, nullptr, 0.5f);
        answers[1] = host::hostCallback(&effect, audioMasterGetSampleRate, 0, 0, nullptr, 0);
        answers[2] = host::hostCallback(&effect, audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0);
        answers[3] = host::hostCallback(&effect, audioMasterCanDo, 0, 0, canDo, 0);
        answers[4] = host::hostCallback(&effect, audioMasterCanDo, 0, 0, cannot, 0);
        answers[5] = host::hostCallback(&effect, audioMasterCanDo, 0, 0, unknown, 0);
    });
    EXPECT_EQ(found.heapCalls, 0u);
    EXPECT_EQ(found.locks, 0u);
    EXPECT_EQ(found.systemCalls, 0u);
    EXPECT_EQ(answers[0], 0);
    EXPECT_EQ(answers[1], 48000);
    EXPECT_EQ(answers[2], host::kProcessLevelRealtime);
    EXPECT_EQ(answers[3], 1);
    EXPECT_EQ(answers[4], -1);
    EXPECT_EQ(answers[5], 0);
    EXPECT_EQ(context.realtimeCalls(), 6u);
    EXPECT_TRUE(context.calls().empty());

    // Outside the scope the same call is logged, under the lock.
    const Findings logged =
        audited([&] { host::hostCallback(&effect, audioMasterAutomate, 3, 0, nullptr, 0.5f); });
    EXPECT_GT(logged.locks, 0u);
    ASSERT_EQ(context.calls().size(), 1u);
    EXPECT_EQ(context.calls()[0].opcode, audioMasterAutomate);
    host::unregisterEffect(&effect, &context);
}

// An in-process plug-in that writes down its setup calls and the thread
// that made each.
struct SetupRecorder {
    AEffect effect{};
    std::vector<std::string> calls;
    std::vector<std::thread::id> threads;
};
SetupRecorder* setupRecorder = nullptr;

VstIntPtr VSTCALLBACK recordSetup(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr value, void*, float opt) {
    std::string call;
    if (opcode == effMainsChanged) call = value ? "resume" : "suspend";
    if (opcode == effSetSampleRate) call = "rate " + std::to_string(static_cast<int>(opt));
    if (opcode == effSetBlockSize) call = "block " + std::to_string(value);
    if (!call.empty()) {
        setupRecorder->calls.push_back(call);
        setupRecorder->threads.push_back(std::this_thread::get_id());
    }
    return 0;
}
void VSTCALLBACK noProcess(AEffect*, float**, float**, VstInt32) {}
float VSTCALLBACK noGet(AEffect*, VstInt32) { return 0; }
void VSTCALLBACK noSet(AEffect*, VstInt32, float) {}

AEffect* VSTCALLBACK setupRecorderEntry(audioMasterCallback) {
    AEffect& e = setupRecorder->effect;
    e.magic = kEffectMagic;
    e.dispatcher = recordSetup;
    e.processReplacing = noProcess;
    e.getParameter = noGet;
    e.setParameter = noSet;
    e.flags = effFlagsCanReplacing;
    return &e;
}

// The effect of a chain: its calls go into the same record, marked.
AEffect chainedEffect{};
VstIntPtr VSTCALLBACK recordChainedSetup(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                         void* ptr, float opt) {
    const std::size_t before = setupRecorder->calls.size();
    recordSetup(e, opcode, index, value, ptr, opt);
    if (setupRecorder->calls.size() > before)
        setupRecorder->calls.back() = "effect " + setupRecorder->calls.back();
    return 0;
}
AEffect* VSTCALLBACK chainedEffectEntry(audioMasterCallback) {
    chainedEffect = setupRecorder->effect;
    chainedEffect.dispatcher = recordChainedSetup;
    return &chainedEffect;
}

// A wait no test run comes near: a request that waits it out shows.
constexpr std::chrono::milliseconds kForever = std::chrono::hours(24);

class LiveSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        setupRecorder = &recorder;
        std::string error;
        plugin = host::PluginInstance::fromEntry(setupRecorderEntry, error);
        ASSERT_NE(plugin, nullptr) << error;
        host::SessionSettings settings;
        settings.sampleRate = 48000;
        settings.blockSize = 256;
        ASSERT_EQ(host::startSession(*plugin, settings), "");
        recorder.calls.clear();
        recorder.threads.clear();
    }
    void TearDown() override { setupRecorder = nullptr; }

    // The main thread's loop: service until the request on the server's
    // thread has returned.
    void serviceWhile(std::thread& server, host::LiveSetup& setup, std::atomic<bool>& returned) {
        while (!returned.load()) {
            setup.service();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        server.join();
    }

    // Whether request, on a thread of its own, returns without the main
    // thread's service; if it still waits after the tests' patience, stop()
    // and the service it waits for let it go.
    testing::AssertionResult returnsUnserviced(host::LiveSetup& setup, const std::function<void()>& request) {
        std::atomic<bool> returned{false};
        std::thread server([&] {
            request();
            returned = true;
        });
        const testing::AssertionResult result =
            test_wait::eventually([&] { return returned.load(); }, "the request to return");
        if (!result) {
            setup.stop();
            setup.service();
        }
        server.join();
        return result;
    }

    SetupRecorder recorder;
    std::unique_ptr<host::PluginInstance> plugin;
    host::PluginGate gate;
};

TEST_F(LiveSetupTest, CarriesAServersChangeOutOnTheMainThreadWhileNoPeriodRuns) {
    std::vector<std::uint32_t> resized;
    bool periodGotIn = false;
    host::LiveSetup setup(*plugin, gate, [&](std::uint32_t block) {
        resized.push_back(block);
        periodGotIn |= gate.tryEnter();
    });
    EXPECT_EQ(setup.sampleRate(), 48000u);
    EXPECT_EQ(setup.blockSize(), 256u);

    // The announced values themselves: nothing to do, no waiting.
    EXPECT_TRUE(returnsUnserviced(setup, [&] {
        setup.requestSampleRate(48000, kForever);
        setup.requestBlockSize(256, kForever);
    })) << "requests of the announced values waited for the main thread";
    EXPECT_FALSE(setup.service());
    EXPECT_TRUE(recorder.calls.empty());

    // A new rate, then a new period, each from the server's thread, which
    // waits until the main thread has carried it out.
    std::atomic<bool> returned{false};
    std::uint32_t rateSeen = 0, blockSeen = 0;
    std::thread server([&] {
        setup.requestSampleRate(44100, kForever);
        rateSeen = setup.sampleRate();
        setup.requestBlockSize(1024, kForever);
        blockSeen = setup.blockSize();
        returned = true;
    });
    serviceWhile(server, setup, returned);
    EXPECT_EQ(rateSeen, 44100u);
    EXPECT_EQ(blockSeen, 1024u);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"suspend", "rate 44100", "resume", "suspend",
                                                        "block 1024", "resume"}));
    for (std::thread::id t : recorder.threads) EXPECT_EQ(t, std::this_thread::get_id());
    EXPECT_EQ(resized, std::vector<std::uint32_t>{1024});
    EXPECT_FALSE(periodGotIn) << "a period got into the plug-in while its buffers changed";
    EXPECT_EQ(plugin->host().sampleRate, 44100);
    EXPECT_EQ(plugin->host().blockSize, 1024);
    EXPECT_TRUE(gate.tryEnter()) << "the gate is free again";
    gate.leave();
}

TEST_F(LiveSetupTest, NeverWaitsForItselfNorForeverNorAfterStop) {
    host::LiveSetup setup(*plugin, gate);
    // JACK 2 calls the sample-rate callback on the main thread, inside its
    // registration: carried out there and then.
    setup.requestSampleRate(96000, kForever);
    EXPECT_EQ(setup.sampleRate(), 96000u);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"suspend", "rate 96000", "resume"}));

    // No main thread to answer: the request gives up after its wait (no
    // sooner: a lower bound that load cannot break), and the change is still
    // made when service comes.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(returnsUnserviced(setup, [&] { setup.requestBlockSize(64, std::chrono::milliseconds(100)); }))
        << "a request outwaited its 100 ms";
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(setup.blockSize(), 256u);
    EXPECT_TRUE(setup.service());
    EXPECT_EQ(setup.blockSize(), 64u);

    // Stopping: the main thread no longer services; requests return at once.
    setup.stop();
    EXPECT_TRUE(returnsUnserviced(setup, [&] { setup.requestBlockSize(128, kForever); }))
        << "a request waited after stop";
}

TEST_F(LiveSetupTest, SetsUpAChainsEffectWithThePluginWhileNoPeriodRuns) {
    std::string error;
    std::unique_ptr<host::PluginInstance> effect = host::PluginInstance::fromEntry(chainedEffectEntry, error);
    ASSERT_NE(effect, nullptr) << error;
    host::SessionSettings settings;
    settings.sampleRate = 48000;
    settings.blockSize = 256;
    ASSERT_EQ(host::startSession(*effect, settings), "");
    recorder.calls.clear();
    bool periodGotIn = false;
    host::LiveSetup setup(*plugin, gate, [&](std::uint32_t block) {
        recorder.calls.push_back("resize " + std::to_string(block));
        periodGotIn |= gate.tryEnter();
    });
    setup.alsoSetUp(*effect);
    // On the main thread, carried out there and then.
    setup.requestSampleRate(44100, std::chrono::seconds(20));
    setup.requestBlockSize(1024, std::chrono::seconds(20));
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"suspend", "effect suspend", "rate 44100", "effect rate 44100",
                                        "resume", "effect resume", "suspend", "effect suspend", "resize 1024",
                                        "block 1024", "effect block 1024", "resume", "effect resume"}));
    EXPECT_FALSE(periodGotIn);
    EXPECT_EQ(effect->host().sampleRate, 44100);
    EXPECT_EQ(effect->host().blockSize, 1024);
}

}  // namespace
