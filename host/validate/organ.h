// What the validator knows of this project's organ, found by its parameter
// names: which parameter selects the modulation routine and which set the
// release times, so that the exact silence after a release can be checked.
// Every other plug-in lacks these names and the organ checks skip it.
#pragma once

#include <string>

#include "host/validate/check.h"
#include "host/validate/rig.h"

namespace validate {

struct OrganFacts {
    VstInt32 modulationMode = -1;  // "VibMode": Off, Phz8, Phz12, DlyLn
    VstInt32 manualRelease = -1;   // "MnAtkRel"
    VstInt32 pedalRelease = -1;    // "PAtkRel"
    bool present = false;
};

OrganFacts findOrgan(const Target& target);

enum class OrganRoutine { Off = 0, Phaser8 = 1, Phaser12 = 2, DelayLine = 3 };
const char* routineName(OrganRoutine routine);

// The longest release on both divisions and the given modulation routine.
void setOrganForRelease(host::PluginInstance& plugin, const OrganFacts& facts, OrganRoutine routine);

// Frames to wait after the last note-off until the release, the percussion
// and the delay line's memory are over: the pedal release is at most 30 ms,
// the delay line reaches back at most 26 ms; a tenth of a second is ample.
int organReleaseFrames(int sampleRate);

// The organ's integer samples leave as multiples of its output scale, at
// most about 4.3e-8 (0.6 / 2^24 at the highest output trim).
constexpr float kOrganLsb = 4.3e-8f;
// The phasers' rounding settles in a limit cycle: a truncating first-order
// allpass has a dead band of about 1 / (1 - g) steps, and g approaches 1 as
// the centre frequency falls relative to the sample rate. So the limit grows
// with the rate: 16 steps at 44100 Hz (up to 12 were seen there), 70 at
// 192000 Hz (up to 54 were seen).
float phaserLimitCycle(int sampleRate);

// Records in context every sample of the last frames of rig's buffers (one
// block) that is not silent: exact zeros on the pedal outputs 2 and 3 and,
// except with a phaser, on the manual outputs 0 and 1; at most the phaser's
// limit cycle there with a phaser. Returns false at the first such sample.
bool judgeOrganSilence(CheckContext& context, Rig& rig, int frames, OrganRoutine routine,
                       const std::string& where);

}  // namespace validate
