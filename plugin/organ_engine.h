// The organ: all sound and parameter state of one instance, and the host's
// view of it. The subsystems add their state and operations in their own
// sections; the member operations are defined in the files of their folder.
#pragma once

#include "vst/audio_effect_x.h"

constexpr VstInt32 kNumPrograms = 32;
constexpr VstInt32 kNumParameters = 74;
constexpr VstInt32 kUniqueId = 0x7A513437;  // 'zQ47'

class OrganEngine : public AudioEffectX {
public:
    explicit OrganEngine(audioMasterCallback audioMaster);
    ~OrganEngine() override;

    // Audio.
    void process(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void suspend() override;
    void resume() override;

    // Identity and capabilities.
    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;
    VstInt32 canDo(char* text) override;

    // ---- Parameters and programs (params/) ----

    // ---- Configuration and diagnostics (config/) ----

    // ---- Event queue and keyboard routing (midi/) ----

    // ---- Engine: setup, render loop, tonewheels, voices (engine/) ----

    // ---- Engine: percussion, key click, modulation (engine/) ----
};
