// run() of the LV2 instrument allocates nothing, takes no lock and makes no
// system call, also when it takes port changes, MIDI, controllers that move
// parameters, a program change and a block longer than announced, and
// writes their patch:Set notifications: the host's real-time audit
// (host/realtime_audit.h) watches each run on a thread whose system calls
// are trapped.
#include <gtest/gtest.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>

#include <cstring>
#include <mutex>
#include <thread>

#include "host/realtime_audit.h"
#include "lv2/organ_ports.h"
#include "lv2_rig.h"

namespace {

TEST(Lv2Realtime, RunAllocatesNothingLocksNothingAndCallsNoSystem) {
    lv2rig::Lv2Copy lv2 = lv2rig::loadLv2();
    host::lv2::Lv2Plugin& p = *lv2.plugin;
    host::lv2::InstanceOptions options;
    options.maxBlock = options.nominalBlock = 256;
    std::string error;
    ASSERT_TRUE(p.instantiate(options, error)) << error;
    p.activate();
    // Warm up outside the audit: the host's own first calls.
    p.run(256);

    ASSERT_TRUE(host::heap::interceptorActive() ||
                (std::free(std::malloc(1)), host::heap::interceptorActive()));
    ASSERT_TRUE(host::audit::locksCounted() || (std::mutex().lock(), host::audit::locksCounted()));
    struct Step {
        std::vector<std::vector<std::uint8_t>> midi;
        int port = -1;
        float value = 0;
        std::uint32_t frames = 256;
    };
    const std::vector<Step> steps = {
        {{{0x90, 60, 100}, {0x91, 48, 90}, {0x92, 36, 100}}, -1, 0, 256},
        {{{0xB0, 12, 0}, {0xB0, 85, 100}}, -1, 0, 256},     // controllers move a drawbar and the vibrato
        {{}, 0, 3.0f, 256},                                 // a port change
        {{{0xC0, 9, 0}}, -1, 0, 256},                       // a program change: 74 notifications
        {{{0x80, 60, 0}, {0x90, 62, 80}}, 40, 2.0f, 2000},  // longer than announced
        {{}, -1, 0, 0},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        if (s.port >= 0) p.control(lv2port::controlPort(s.port)) = s.value;
        for (const auto& m : s.midi) p.addMidiEvent(7, m.data(), static_cast<std::uint32_t>(m.size()));
        if (s.frames > 256) p.run(s.frames);  // buffers grow here, outside the audit
        for (const auto& m : s.midi) p.addMidiEvent(7, m.data(), static_cast<std::uint32_t>(m.size()));
        host::audit::Findings found;
        bool armed = false;
        LilvInstance* instance = p.instance();
        std::thread([&] {
            armed = host::audit::armSystemCallTrap();
            host::audit::AuditScope scope;
            lilv_instance_run(instance, s.frames);
            found = scope.findings();
        }).join();
        p.clearEvents();
        EXPECT_TRUE(armed) << "the kernel has no syscall user dispatch";
        EXPECT_EQ(found.heapCalls, 0u) << "step " << i;
        EXPECT_EQ(found.locks, 0u) << "step " << i;
        EXPECT_EQ(found.systemCalls, 0u) << "step " << i << ", system call " << found.firstSystemCall;
    }
    p.deactivate();
}

}  // namespace
