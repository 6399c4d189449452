#include "plugin/organ_engine.h"

OrganEngine::OrganEngine(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, kNumPrograms, kNumParameters) {
    initialiseEngineState();
    for (int i = 0; i < kNumParameters; ++i) standInStep[i] = standInShown[i] = 1;
    setSampleRate(sampleRate);
    buildEngineTables();
    // Every derived engine value exists before the first program is applied.
    for (int i = 40; i < kNumParameters; ++i) runEngineWork(i);
    for (int i = 0; i < 40; ++i) runEngineWork(i);
    setSampleRate(sampleRate);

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

OrganEngine::~OrganEngine() { freeBuffers(); }
