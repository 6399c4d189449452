// Two sequences of host calls that a hand-over which merges the changes, or
// applies them only at the next block, gets wrong: played on the plug-in and
// on its reference build (every setter's engine work inside the call), they
// must render the same samples.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/plugin_instance.h"

namespace {

constexpr int kWheelSet = 72;

class Played {
public:
    explicit Played(const char* path) {
        std::string error;
        plugin = host::PluginInstance::load(path, error);
        if (!plugin) throw std::runtime_error(error);
        plugin->open();
        setUp(44100.0f, 256);
        plugin->resume();
    }

    host::PluginInstance& operator*() { return *plugin; }
    host::PluginInstance* operator->() { return plugin.get(); }

    void setUp(float rate, int block) {
        plugin->dispatch(effSetSampleRate, 0, 0, nullptr, rate);
        plugin->setBlockSize(block);
        blockSize = block;
    }

    void notes(std::initializer_list<int> keys, unsigned char status = 0x90) {
        std::vector<VstMidiEvent> midi;
        for (int key : keys) {
            VstMidiEvent m{};
            m.type = kVstMidiType;
            m.byteSize = sizeof m;
            m.midiData[0] = static_cast<char>(status);
            m.midiData[1] = static_cast<char>(key);
            m.midiData[2] = status == 0x90 ? 100 : 0;
            midi.push_back(m);
        }
        std::vector<unsigned char> list(sizeof(VstEvents) + sizeof(VstEvent*) * midi.size());
        auto* events = reinterpret_cast<VstEvents*>(list.data());
        events->numEvents = static_cast<VstInt32>(midi.size());
        for (std::size_t i = 0; i < midi.size(); ++i) events->events[i] = reinterpret_cast<VstEvent*>(&midi[i]);
        plugin->processEvents(events);
    }

    // `blocks` blocks of the announced size; every output's samples in turn.
    std::vector<float> render(int blocks) {
        std::vector<float> all;
        std::vector<float> channels[4];
        float* out[4];
        for (int b = 0; b < blocks; ++b) {
            for (int c = 0; c < 4; ++c) {
                channels[c].assign(static_cast<std::size_t>(blockSize), 0.0f);
                out[c] = channels[c].data();
            }
            plugin->process(nullptr, out, blockSize);
            for (const auto& channel : channels) all.insert(all.end(), channel.begin(), channel.end());
        }
        return all;
    }

private:
    std::unique_ptr<host::PluginInstance> plugin;
    int blockSize = 0;
};

// The first frame at which the two renders part, or -1.
long firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return static_cast<long>(i);
    return -1;
}

void expectAlike(const std::function<std::vector<float>(Played&)>& calls) {
    Played plugin(VARNOXEL_PLUGIN_PATH);
    Played reference(VARNOXEL_REFERENCE_PATH);
    const std::vector<float> heard = calls(plugin);
    const std::vector<float> expected = calls(reference);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(firstDifference(heard, expected), -1) << "the render parts from the reference there";
}

// A host sets a program and restarts its audio engine before the next
// block: the program's registration stands from the first frame after the
// restart, as if the switch had done its work at the call, rather than
// gliding there over the smoothing time.
TEST(HandOver, AChangeBeforeARestartStandsFromItsFirstFrame) {
    expectAlike([](Played& p) {
        p.notes({60, 64, 67});
        std::vector<float> out = p.render(8);
        p->setProgram(4);
        p->setParameter(3, 1.0f);
        p->suspend();
        p.setUp(48000.0f, 128);
        p->resume();
        p.notes({55, 72});
        const std::vector<float> after = p.render(16);
        out.insert(out.end(), after.begin(), after.end());
        return out;
    });
}

// A program that selects another wheel set, then the wheel set back before
// the next block: both rebuilds of the wheel frequencies happen, and with
// them the new start of every wheel's phase, as when each setter runs at
// its call.
TEST(HandOver, AWheelSetChangedAndBackBetweenTwoBlocksRebuildsTwice) {
    expectAlike([](Played& p) {
        p.notes({48, 60, 64, 67, 79});
        std::vector<float> out = p.render(12);
        const float wheelSet = p->getParameter(kWheelSet);  // program 0: the gear-ratio wheels
        p->setProgram(12);                                   // the tritave wheels
        p->setParameter(kWheelSet, wheelSet);
        const std::vector<float> after = p.render(12);
        out.insert(out.end(), after.begin(), after.end());
        return out;
    });
}

}  // namespace
