// A small host for the plug-in's tests: one instance made in this process and
// driven through its effect record (dispatcher, events, parameters,
// processReplacing), with the host callbacks it received recorded.
#pragma once

#include <cstdint>
#include <vector>

#include "vst/aeffect.h"

struct HostCall {
    VstInt32 opcode;
    VstInt32 index;
    float opt;
};

struct Block {
    std::vector<float> out[4];
    int frames() const { return static_cast<int>(out[0].size()); }
};

struct Midi {
    int frame;
    uint8_t status;
    uint8_t d1;
    uint8_t d2;
};

class PluginRig {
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

    // Queues MIDI for the next block (channel 1-based).
    void send(const std::vector<Midi>& events);
    static Midi noteOn(int channel, int note, int velocity = 100, int frame = 0);
    static Midi noteOff(int channel, int note, int frame = 0);
    static Midi controller(int channel, int number, int value, int frame = 0);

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
