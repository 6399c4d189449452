/*
 * Recognises the organ by its parameter names, sets it up for a release test and judges whether
 * its outputs fall silent. The facts from findOrgan carry the parameter indices that
 * setOrganForRelease needs, so they must be present before it is called. After the release wait,
 * judgeOrganSilence checks one rendered block against a limit chosen by routine and channel.
 */
#include "host/validate/organ.h"

#include <cmath>

#include "host/text_format.h"

namespace validate {

OrganFacts findOrgan(const Target& target) {
    OrganFacts f;
    f.modulationMode = target.parameterIndex("VibMode");
    f.manualRelease = target.parameterIndex("MnAtkRel");
    f.pedalRelease = target.parameterIndex("PAtkRel");
    // All three names and exactly four outputs are required; the judging below reads outputs 0 to
    // 3 without asking again.
    f.present =
        f.modulationMode >= 0 && f.manualRelease >= 0 && f.pedalRelease >= 0 && target.numOutputs() == 4;
    return f;
}

const char* routineName(OrganRoutine routine) {
    switch (routine) {
        case OrganRoutine::Off:
            return "Off";
        case OrganRoutine::Phaser8:
            return "Phz8";
        case OrganRoutine::Phaser12:
            return "Phz12";
        case OrganRoutine::DelayLine:
            return "DlyLn";
    }
    return "?";
}

void setOrganForRelease(host::PluginInstance& plugin, const OrganFacts& facts, OrganRoutine routine) {
    plugin.setParameter(facts.manualRelease, 1.0f);
    plugin.setParameter(facts.pedalRelease, 1.0f);
    // The four routines spread evenly over 0 to 1: Phaser12, number 2, is sent as 2 / 3.
    plugin.setParameter(facts.modulationMode, static_cast<float>(static_cast<int>(routine)) / 3.0f);
}

float phaserLimitCycle(int sampleRate) {
    // Rates below 44100 Hz keep the limit of 16 steps, about 6.9e-7.
    return 16 * kOrganLsb * static_cast<float>(sampleRate > 44100 ? sampleRate : 44100) / 44100.0f;
}

int organReleaseFrames(int sampleRate) { return sampleRate / 10; }

bool judgeOrganSilence(CheckContext& c, Rig& rig, int frames, OrganRoutine routine,
                       const std::string& where) {
    const bool phaser = routine == OrganRoutine::Phaser8 || routine == OrganRoutine::Phaser12;
    for (int channel = 0; channel < 4; ++channel) {
        const float limit = channel < 2 && phaser ? phaserLimitCycle(rig.sampleRate()) : 0.0f;
        const float* x = rig.output(channel);
        for (int i = 0; i < frames; ++i) {
            // A NaN compares false with any limit, so it needs its own test.
            if (std::fabs(x[i]) > limit || std::isnan(x[i])) {
                c.fail(where + ": output " + std::to_string(channel) + " is " + host::formatFloat(x[i]) +
                       " after the release (" + routineName(routine) + ", limit " + host::formatFloat(limit) +
                       ")");
                return false;
            }
        }
    }
    return true;
}

}  // namespace validate
