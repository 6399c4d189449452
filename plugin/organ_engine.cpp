#include "plugin/organ_engine.h"

#include <cstring>

OrganEngine::OrganEngine(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, kNumPrograms, kNumParameters) {
    setNumInputs(0);
    setNumOutputs(4);
    canProcessReplacing();
    needIdle();
    hasVu(false);
    hasClip(false);
    isSynth();
    setUniqueID(kUniqueId);
    suspend();
    resume();
}

OrganEngine::~OrganEngine() = default;

void OrganEngine::process(float** inputs, float** outputs, VstInt32 sampleFrames) {
    // Hosts that call the accumulating entry get the same overwritten output.
    processReplacing(inputs, outputs, sampleFrames);
}

void OrganEngine::processReplacing(float** /*inputs*/, float** outputs, VstInt32 sampleFrames) {
    if (sampleFrames <= 0) return;
    for (int channel = 0; channel < 4; ++channel)
        std::memset(outputs[channel], 0, sizeof(float) * static_cast<std::size_t>(sampleFrames));
}

void OrganEngine::suspend() {}

void OrganEngine::resume() { wantEvents(1); }
