/*
 * Binds each check function to its name, level and description in one constant table and hands
 * that table out. The rows stand in ascending order of level, so a run at level 3 takes the first
 * six and a run at level 10 takes them all. A name is more than a label: CheckContext mixes the
 * name it is given into the seed, so a renamed check draws other random values from the same seed.
 */
#include "host/validate/checks.h"

namespace validate {
namespace {

// In the order they run; a level runs every check of its number and below.
constexpr Check kChecks[] = {
    {"identity", 1, "record fields, names, versions, canDo answers and pins, stable across calls",
     checkIdentity},
    {"texts", 1, "parameter texts and program names within the interface's limits, stable", checkTexts},
    {"parameters", 2, "every value a host sets reads back as a value that round-trips", checkParameters},
    {"programs", 2, "random switches, renaming and copying; every parameter re-read", checkPrograms},
    {"parameter-abuse", 3, "NaN, infinities, negative and large values, indices out of range",
     checkParameterAbuse},
    {"audio-matrix", 3, "5 sample rates x 6 block sizes with random notes: finite, normal output",
     checkAudioMatrix},
    {"release-silence", 4, "the organ: exact silence after the release (a limit cycle with phasers)",
     checkReleaseSilence},
    {"effect-tail", 4, "an effect: below -80 dBFS within 3 s of its input falling silent", checkEffectTail},
    {"automation", 4, "random parameter changes every 32 frames while notes play", checkAutomation},
    {"allocations", 5, "no heap call in processEvents, processReplacing and process", checkAllocations},
    {"threads", 5, "parameter and program changes from another thread while rendering", checkThreads},
    {"big-blocks", 6, "blocks larger than the announced block size", checkBigBlocks},
    {"zero-frames", 6, "calls of 0 frames leave the buffers alone", checkZeroFrames},
    {"event-flood", 6, "1,000 events in one call, sorted, unsorted and at one offset", checkEventFlood},
    {"held-notes", 6, "40 notes held with the longest release, then silence", checkHeldNotes},
    {"controllers", 6, "every controller with every value on every channel", checkControllers},
    {"pitch-bend", 6, "pitch bend at its ends and with malformed bytes", checkPitchBend},
    {"suspend-resume", 7, "suspend and resume at random between blocks", checkSuspendResume},
    {"setup-changes", 7, "sample rate and block size changes between blocks", checkSetupChanges},
    {"instances", 8, "1,000 instances created and destroyed, some alive together", checkManyInstances},
    {"independence", 8, "instances alive at once render independently", checkIndependentInstances},
    {"editor", 9, "editor opened and closed 200 times, also while rendering and changing", checkEditor},
    {"program-abuse", 10, "program numbers out of range and overlong names", checkProgramAbuse},
};

}  // namespace

// The span points straight into the table and takes its length from the array, so a new row needs
// no count adjusted here. The table has static storage, so the span stays valid for the whole run.
std::span<const Check> allChecks() { return kChecks; }

}  // namespace validate
