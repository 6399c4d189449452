// A small host for the engine tests: one plug-in instance driven through its
// effect record (dispatcher, events, parameters, processReplacing), with the
// host callbacks it received recorded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/organ_plugin.h"
#include "vst/aeffect.h"

// The instance with its engine state open to the tests that look inside.
class EngineProbe : public OrganPlugin {
public:
    explicit EngineProbe(audioMasterCallback callback) : OrganPlugin(callback) {}
    using OrganEngine::blockBufferSize;
    using OrganEngine::configBlock;
    using OrganEngine::delayBits;
    using OrganEngine::delayLines;
    using OrganEngine::eventHorizon;
    using OrganEngine::eventQueue;
    using OrganEngine::freeVoices;
    using OrganEngine::heldCount;
    using OrganEngine::keySlots;
    using OrganEngine::manualAttack;
    using OrganEngine::manualHeld;
    using OrganEngine::manualRelease;
    using OrganEngine::pedalAttack;
    using OrganEngine::pedalHeld;
    using OrganEngine::pedalRelease;
    using OrganEngine::ramps;
    using OrganEngine::reports;
    using OrganEngine::totalHeld;
    using OrganEngine::voices;
    using OrganEngine::wheels;
};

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

class OrganHost {
public:
    // An instance made in this process (the configuration file beside the
    // test program, which there is none of: the defaults).
    explicit OrganHost(float sampleRate = 44100.0f, int blockSize = 256);
    // An instance of a copy of the built plug-in in a folder of its own,
    // with `configuration` as its Varnoxel.tcv.
    static OrganHost withConfiguration(const std::string& configuration, float sampleRate = 44100.0f,
                                       int blockSize = 256);
    OrganHost(OrganHost&& other) noexcept;
    ~OrganHost();
    OrganHost(const OrganHost&) = delete;
    OrganHost& operator=(const OrganHost&) = delete;

    AEffect* effect() { return effect_; }
    // The engine's state; only for instances made in this process.
    EngineProbe& probe() { return *probe_; }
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
    struct Loaded {};
    OrganHost(Loaded, const std::string& configuration, float sampleRate, int blockSize);
    void start(float sampleRate);
    static VstIntPtr VSTCALLBACK callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                          void* ptr, float opt);
    AEffect* effect_ = nullptr;
    EngineProbe* probe_ = nullptr;
    int blockSize_;
    std::vector<HostCall> calls_;
    void* library_ = nullptr;
    std::string folder_;
};

// Measurements on rendered channels.
double rms(const std::vector<float>& x, int from = 0);
double peak(const std::vector<float>& x, int from = 0);
// Frequency of the strongest partial near `guess` (Hz), refined by
// interpolating the spectrum peak.
double dominantFrequency(const std::vector<float>& x, double sampleRate, double guess, int from = 0);
