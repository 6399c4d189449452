// The cabinet's audio path keeps the real-time promises under the host's
// audit: processEvents and processReplacing, with MIDI speed switches inside
// the blocks (whose new speed the plug-in reports to the host and its
// editor from there) and parameter changes from another thread, make no heap
// call, take no lock and make no system call.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "host/host_context.h"
#include "host/plugin_instance.h"
#include "host/realtime_audit.h"
#include "rotary/parameters.h"

namespace {

using host::audit::AuditScope;
using host::audit::Findings;

// The thread sanitizer owns the signals the system-call trap needs, so its
// build (which runs this test for the two threads' hand-over) goes without.
#if defined(__SANITIZE_THREAD__)
constexpr bool kTrapSystemCalls = false;
#else
constexpr bool kTrapSystemCalls = true;
#endif

TEST(RotaryAudioPath, AllocatesLocksAndCallsNothing) {
    ASSERT_TRUE(host::heap::interceptorActive() ||
                (std::free(std::malloc(1)), host::heap::interceptorActive()));
    std::string error;
    auto plugin = host::PluginInstance::load(VARNOXEL_ROTARY_PATH, error);
    ASSERT_TRUE(plugin) << error;
    plugin->open();
    plugin->setSampleRate(48000);
    plugin->setBlockSize(512);
    plugin->resume();
    AEffect* e = plugin->effect();
    e->dispatcher(e, effEditOpen, 0, 0, nullptr, 0.0f);  // the editor hears of the switches too

    // A host's buffers and event list, made before the audio starts.
    std::vector<float> in[2], out[2];
    for (int c = 0; c < 2; ++c) {
        in[c].assign(512, 0.0f);
        out[c].assign(512, 0.0f);
        for (int i = 0; i < 512; ++i)
            in[c][static_cast<std::size_t>(i)] = 0.001f * static_cast<float>(i % 100);
    }
    VstMidiEvent switches[2]{};
    for (VstMidiEvent& m : switches) {
        m.type = kVstMidiType;
        m.byteSize = sizeof m;
        m.midiData[0] = static_cast<char>(0xB0);
        m.midiData[1] = 1;
    }
    std::vector<VstIntPtr> storage(4, 0);
    auto* list = reinterpret_cast<VstEvents*>(storage.data());
    list->numEvents = 2;
    list->events[0] = reinterpret_cast<VstEvent*>(&switches[0]);
    list->events[1] = reinterpret_cast<VstEvent*>(&switches[1]);

    std::atomic<bool> audioDone{false};
    std::thread changer([&] {
        // Changes from the host's user-interface thread all the while: every
        // control from the horn's slow speed to the bypass, leaving the speed
        // and its MIDI settings to the switches.
        for (int k = 0; !audioDone.load(); ++k)
            plugin->setParameter(rotary::kHornSlow + k % (rotary::kBypass - rotary::kHornSlow + 1),
                                 static_cast<float>(k % 97) / 96.0f);
    });
    Findings found;
    bool armed = false;
    std::thread audio([&] {
        armed = kTrapSystemCalls && host::audit::armSystemCallTrap();
        host::RealtimeScope realtime(e, &plugin->host());
        float* inputs[2] = {in[0].data(), in[1].data()};
        float* outputs[2] = {out[0].data(), out[1].data()};
        AuditScope scope;
        for (int block = 0; block < 400; ++block) {
            switches[0].deltaFrames = block % 512;
            switches[0].midiData[2] = static_cast<char>(block % 3 == 0 ? 127 : block % 3 == 1 ? 64 : 0);
            switches[1].deltaFrames = 511 - block % 512;
            switches[1].midiData[2] = static_cast<char>(block % 2 ? 127 : 0);
            e->dispatcher(e, effProcessEvents, 0, 0, list, 0.0f);
            e->processReplacing(e, inputs, outputs, 512);
        }
        found = scope.findings();
    });
    audio.join();
    audioDone.store(true);
    changer.join();
    if (kTrapSystemCalls) {
        EXPECT_TRUE(armed) << "the kernel has no syscall user dispatch";
    }
    EXPECT_EQ(found.heapCalls, 0u);
    if (host::audit::locksCounted()) {
        EXPECT_EQ(found.locks, 0u);
    }
    EXPECT_EQ(found.systemCalls, 0u) << "the first was number " << found.firstSystemCall;
    EXPECT_GT(plugin->host().realtimeCalls(), 0u) << "the speed switches were not reported to the host";
    e->dispatcher(e, effEditClose, 0, 0, nullptr, 0.0f);
}

// The audit reaches into the library: the same scope sees the heap calls of
// making an instance there.
TEST(RotaryAudioPath, TheAuditSeesThePlugInsHeapCalls) {
    std::string error;
    auto module = host::PluginInstance::load(VARNOXEL_ROTARY_PATH, error);
    ASSERT_TRUE(module) << error;
    Findings found;
    {
        AuditScope scope;
        auto second = host::PluginInstance::load(VARNOXEL_ROTARY_PATH, error);
        found = scope.findings();
    }
    EXPECT_GT(found.heapCalls, 0u);
}

}  // namespace
