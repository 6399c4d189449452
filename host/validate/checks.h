// The validator's checks, one function each; allChecks() (checks.cpp) lists
// them with their names and levels in the order they run.
#pragma once

#include "host/validate/check.h"

namespace validate {

// checks_metadata.cpp
void checkIdentity(CheckContext& context);  // record fields, names, versions, canDo, pins
void checkTexts(CheckContext& context);     // every parameter text and program name

// checks_parameters.cpp
void checkParameters(CheckContext& context);      // values round-trip through getParameter
void checkParameterAbuse(CheckContext& context);  // NaN, infinities, out of range values and indices

// checks_programs.cpp
void checkPrograms(CheckContext& context);      // switch, rename, copy, re-read
void checkProgramAbuse(CheckContext& context);  // program numbers outside the range, long names

// checks_audio.cpp
void checkAudioMatrix(CheckContext& context);     // rates x block sizes with random notes
void checkProcessEntries(CheckContext& context);  // process and processReplacing agree
void checkAutomation(CheckContext& context);      // parameter changes every 32 frames

// checks_organ.cpp
void checkReleaseSilence(CheckContext& context);  // the organ's exact silence after release

// checks_effect.cpp
void checkEffectTail(CheckContext& context);  // an effect's silence after its input

// checks_threads.cpp
void checkThreads(CheckContext& context);  // parameter and program changes while rendering

// checks_allocations.cpp
void checkAllocations(CheckContext& context);  // no heap calls in the audio calls

// checks_extremes.cpp
void checkBigBlocks(CheckContext& context);
void checkZeroFrames(CheckContext& context);
void checkEventFlood(CheckContext& context);
void checkHeldNotes(CheckContext& context);
void checkControllers(CheckContext& context);
void checkPitchBend(CheckContext& context);
void checkSuspendResume(CheckContext& context);
void checkSetupChanges(CheckContext& context);

// checks_lifecycle.cpp
void checkManyInstances(CheckContext& context);
void checkIndependentInstances(CheckContext& context);
void checkEditor(CheckContext& context);

}  // namespace validate
