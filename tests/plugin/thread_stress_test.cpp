// The hand-over between the host's threads: one thread renders blocks with
// MIDI (whose controller codes and program changes change parameters on the
// audio thread) while another changes parameters and programs and reads
// them back, as hosts do. Run under ThreadSanitizer (VARNOXEL_SANITIZE=thread)
// it proves that no word is shared without an atomic; in every build it
// checks that the readers see whole values, the sound stays finite and, once
// both are done, every change has reached the organ.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "plugin/organ_plugin.h"

namespace {

VstIntPtr VSTCALLBACK quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

TEST(ThreadHandOver, RenderingWhileAnotherThreadChangesParametersAndPrograms) {
    auto* plugin = new OrganPlugin(quietHost);
    AEffect* effect = plugin->getAeffect();
    auto dispatch = [&](VstInt32 op, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
        return effect->dispatcher(effect, op, index, value, ptr, opt);
    };
    dispatch(effMainsChanged, 0, 0, nullptr, 0);
    dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    dispatch(effSetBlockSize, 0, 128, nullptr, 0);
    dispatch(effMainsChanged, 0, 1, nullptr, 0);

    std::atomic<bool> stop{false};
    std::atomic<bool> finite{true};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::vector<float> buffers[4];
        float* out[4];
        for (int c = 0; c < 4; ++c) {
            buffers[c].assign(128, 0.0f);
            out[c] = buffers[c].data();
        }
        VstMidiEvent midi[6] = {};
        std::vector<unsigned char> list(sizeof(VstEvents) + 6 * sizeof(VstEvent*));
        auto* events = reinterpret_cast<VstEvents*>(list.data());
        VstEvent** slots = events->events;
        std::mt19937 random(11);
        for (int block = 0; !stop.load(); ++block) {
            events->numEvents = 6;
            for (int i = 0; i < 6; ++i) {
                VstMidiEvent& m = midi[i];
                m.type = kVstMidiType;
                m.byteSize = sizeof m;
                m.deltaFrames = static_cast<VstInt32>(random() % 128);
                const int kind = static_cast<int>(random() % 6);
                const unsigned char channel = static_cast<unsigned char>(random() % 3);
                const unsigned char statuses[6] = {0x90, 0x80, 0xB0, 0xB0, 0xC0, 0xE0};
                m.midiData[0] = static_cast<char>(statuses[kind] | channel);
                m.midiData[1] = static_cast<char>(kind == 2   ? 12 + random() % 9   // drawbars
                                                  : kind == 3 ? 85 + random() % 11  // parameters
                                                  : kind == 4 ? random() % 32
                                                              : 36 + random() % 50);
                m.midiData[2] = static_cast<char>(random() % 128);
                slots[i] = reinterpret_cast<VstEvent*>(&m);
            }
            effect->dispatcher(effect, effProcessEvents, 0, 0, events, 0);
            effect->processReplacing(effect, nullptr, out, 128);
            for (float x : buffers[0])
                if (!std::isfinite(x)) finite.store(false);
            blocks.fetch_add(1);
        }
    });

    std::mt19937 random(5);
    char text[64];
    // Until both sides have done a fair share of work alongside the other.
    for (int i = 0; i < 4000 || blocks.load() < 500; ++i) {
        const VstInt32 index = static_cast<VstInt32>(random() % param::kCount);
        const float value = static_cast<float>(random() % 1000) / 999.0f;
        effect->setParameter(effect, index, value);
        const float back = effect->getParameter(effect, index);
        EXPECT_TRUE(back >= 0.0f && back <= 1.0f);
        dispatch(effGetParamDisplay, index, 0, text, 0);
        if (i % 97 == 0)
            dispatch(effSetProgram, 0, static_cast<VstIntPtr>(random() % param::kPrograms), nullptr, 0);
        if (i % 211 == 0) dispatch(effEditIdle, 0, 0, nullptr, 0);
    }
    stop.store(true);
    audio.join();
    EXPECT_TRUE(finite.load());
    // Nothing lost: the next block hands everything over, and the organ
    // works from the step the host reads back.
    std::vector<float> buffers[4];
    float* out[4];
    for (int c = 0; c < 4; ++c) {
        buffers[c].assign(128, 0.0f);
        out[c] = buffers[c].data();
    }
    effect->processReplacing(effect, nullptr, out, 128);
    for (int index = 0; index < param::kCount; ++index)
        EXPECT_EQ(plugin->core().parameterStep(index), plugin->parameters().step(index)) << "parameter " << index;
    dispatch(effClose, 0, 0, nullptr, 0);
}

}  // namespace
