// A host for the effects tests: one instance driven through its effect record
// (events, parameters, blocks), built from a subclass that lets a test read
// the effect state and change the configuration values the file would set.
#pragma once

#include <cstdint>
#include <vector>

#include "plugin/organ_plugin.h"

// The instance, with the state the tests look at.
class OrganProbe : public OrganPlugin {
public:
    explicit OrganProbe(audioMasterCallback callback) : OrganPlugin(callback) {}
    using OrganEngine::configBlock;
    using OrganEngine::delayLines;
    using OrganEngine::lfoPhase;
    using OrganEngine::manualPercussion;
    using OrganEngine::ramps;
    using OrganEngine::shortDelay;
};

struct Event {
    int frame;  // within the whole rendering
    uint8_t status, d1, d2;
};
Event noteOn(int frame, int note, int channel = 1);
Event noteOff(int frame, int note, int channel = 1);
Event sustain(int frame, bool down, int channel = 1);

// Rendered outputs 0..3.
struct Take {
    std::vector<float> out[4];
};

class EffectsHost {
public:
    explicit EffectsHost(float sampleRate = 44100.0f, int blockSize = 256);
    ~EffectsHost();
    EffectsHost(const EffectsHost&) = delete;
    EffectsHost& operator=(const EffectsHost&) = delete;

    OrganProbe& organ() { return *organ_; }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);
    // Parameter `index` at step s of its highest step m.
    void setStep(int index, int step, int max);
    void setValue(int index, float value);

    // Renders `frames` in blocks of `blockSize` (the announced size unless
    // given), each event sent with the block that holds its frame. When
    // `realTime`, every block waits for the wall clock to catch up.
    Take play(const std::vector<Event>& events, int frames, int blockSize = 0, bool realTime = false);

    static int framesOf(double ms) { return static_cast<int>(ms * 44.1 + 0.5); }

private:
    static VstIntPtr VSTCALLBACK callback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float);
    OrganProbe* organ_;
    AEffect* effect_;
    int blockSize_;
};

// Amplitude of the sine at `hz` in x[from, from + n), from a Hann-windowed
// correlation; tones an octave apart do not disturb each other over 50 ms.
double toneAmplitude(const std::vector<float>& x, int from, int n, double hz, double sampleRate = 44100.0);
double peakOf(const std::vector<float>& x, int from = 0, int to = -1);
// Frequency of MIDI note n in equal temperament.
double noteHz(int note);
