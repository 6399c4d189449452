// A small host for the plug-in's tests: one instance made in this process and
// driven through its effect record (dispatcher, events, parameters,
// processReplacing), with the host callbacks it received recorded.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/rig_records.h"
#include "vst/aeffect.h"

struct HostCall {
    VstInt32 opcode;
    VstInt32 index;
    float opt;
};


class PluginRig : public MidiMessages {
public:
    // The configuration file beside the test program, which there is none
    // of: the defaults.
    explicit PluginRig(float sampleRate = 44100.0f, int blockSize = 256);
    ~PluginRig();
    PluginRig(const PluginRig&) = delete;
    PluginRig& operator=(const PluginRig&) = delete;

    AEffect* effect() { return effect_; }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);

    void setParameter(int index, float value);
    // A drawbar (or any parameter) at step s of max.
    void setStep(int index, int step, int max);
    float getParameter(int index);

    // Queues MIDI for the next block (made with MidiMessages).
    void send(const std::vector<Midi>& events);

    Block render(int frames);
    // Renders `frames` in blocks of the announced size, concatenated.
    Block renderBlocks(int frames);

    void suspend() { dispatch(effMainsChanged, 0, 0); }
    void resume() { dispatch(effMainsChanged, 0, 1); }

    int blockSize() const { return blockSize_; }
    const std::vector<HostCall>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }

private:
    static VstIntPtr VSTCALLBACK callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                          void* ptr, float opt);
    AEffect* effect_ = nullptr;
    int blockSize_;
    std::vector<HostCall> calls_;
};
