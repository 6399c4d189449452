// Stand-ins for the effect routines until they arrive: Off for every mode.
#include "plugin/organ_engine.h"

const OrganEngine::ModulationRoutine OrganEngine::modulationModeTable[4] = {
    &OrganEngine::modulationOff, &OrganEngine::modulationOff, &OrganEngine::modulationOff,
    &OrganEngine::modulationOff};

void OrganEngine::clearModulationState() {}
