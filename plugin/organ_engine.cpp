#include "plugin/organ_engine.h"

OrganEngine::OrganEngine(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, kNumPrograms, kNumParameters) {
    // The configuration: defaults, then the file beside the library.
    configBlock = defaultConfigBlock();
    readConfiguration();
    openDebugLog();
    // Routines, routing (which adjusts channels and split in the block),
    // band gains, counters, ramps and key links.
    initialiseEngineState();
    resetParameterState();
    setSampleRate(sampleRate);
    buildEngineTables();
    // Every derived engine value exists before the first program is applied.
    runEverySetterOnce();
    setSampleRate(sampleRate);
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
    freeBuffers();
}
