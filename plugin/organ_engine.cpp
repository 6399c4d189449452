#include "plugin/organ_engine.h"

#include <cstring>

OrganEngine::OrganEngine(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, kNumPrograms, kNumParameters) {
    // The ten band gains go to unity here once the tone tables exist.
    configBlock = defaultConfigBlock();
    readConfiguration();
    openDebugLog();
    // Still to come here: the routine selectors and phaser values, then the
    // routing build, which adjusts LwrChnl, PdlChnl and KbrdSplit in
    // configBlock (the dump shows the adjusted values).

    resetParameterState();
    // The sample-rate quantities, engine reset and tone tables come here.
    runEverySetterOnce();
    // setSampleRate runs once more here.
    fillProgramBank();
    loadProgram(0);
    applyPendingChanges();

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

OrganEngine::~OrganEngine() {
    if (configBlock[ConfigKey::CfgFlags] & kCfgFlagWriteDump) writeDump();
    closeDebugLog();
    // The delay lines and percussion buffers are freed after this point.
}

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
