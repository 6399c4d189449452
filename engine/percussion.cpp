#include "engine/percussion.h"

namespace {

// Starts percussion voice k of a new voice from its setting, or leaves it off.
void arm(Voice& voice, int k, const PercussionSetting& setting, bool on) {
    PercussionVoice& p = voice.perc[k];
    if (!on) {
        p.wheel = -1;
        return;
    }
    p.wheel = voice.wheels[setting.harmonic];
    p.level = 0;
    p.step = setting.step;
    p.decay = setting.decay;
}

void give(Voice& voice, int32_t modeWord, const PercussionSetting* settings) {
    for (int k = 0; k < voice::kManualPercussion; ++k) arm(voice, k, settings[k], (modeWord & (1 << k)) != 0);
}

void withhold(Voice& voice) {
    for (int k = 0; k < voice::kManualPercussion; ++k) voice.perc[k].wheel = -1;
}

}  // namespace

void startManualPercussion(Voice& voice, const ManualTrigger& t, uint32_t& windowEnd) {
    for (int k = voice::kManualPercussion; k < voice::kPedalPercussion; ++k) voice.perc[k].wheel = -1;
    // With both voices off the trigger is not consulted at all: no cut of
    // the top note and no new chord window.
    if ((t.modeWord & perc::kEnableMask) == 0) return withhold(voice);

    const bool alone = t.heldCount <= 1;
    switch (perc::trigger(t.modeWord)) {
        case perc::kPoly:
            break;
        case perc::kMono:
            if (!alone) return withhold(voice);
            break;
        case perc::kHighNote:
            if (!alone && t.top != nullptr) {
                if (t.top->note >= voice.note) return withhold(voice);
                // The previous top note loses its percussion: falling while
                // it attacks (a negative step; a second cut keeps it falling)
                // and damped fast while it is held.
                for (PercussionVoice& p : t.top->perc) {
                    p.step = fx::wrapNeg(perc::magnitude(p.step));
                    p.decay = t.fastDampingQ31;
                }
            }
            break;
        case perc::kSingleTrigger:
            if (alone) {
                windowEnd = t.nowMs + t.windowMs;
            } else if (!(t.nowMs < windowEnd)) {
                return withhold(voice);
            }
            break;
    }
    give(voice, t.modeWord, t.settings);
}

void startPedalPercussion(Voice& voice, const PercussionSetting (&settings)[voice::kPedalPercussion]) {
    for (int k = 0; k < voice::kPedalPercussion; ++k) arm(voice, k, settings[k], settings[k].step != 0);
}
