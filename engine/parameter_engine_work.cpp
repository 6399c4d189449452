// The engine side of every parameter: a parameter's current step turned into
// ramp targets, coefficients, settings and routine selections. Each runs on
// the thread that owns the engine state (see applyParameterChange).
#include "engine/coefficients.h"
#include "engine/engine_parameters.h"
#include "plugin/organ_engine.h"

namespace {

// Drawbar parameter -> (first ramp of its division's registration, footage).
struct DrawbarPlace {
    int registration;
    // Counted from 0 within the division; it selects both the ramp after the registration's first
    // and the entry of footageScaleQ28.
    int footage;
};
// Relies on the parameter order upper, lower, pedal, each division's drawbars in one run.
// kLowerDrawbars + 2 gives the lower registration and footage 2. The index is not checked, so it
// must belong to a drawbar.
constexpr DrawbarPlace drawbarPlace(int index) {
    if (index < param::kLowerDrawbars) return {ramp::kUpperRegistration, index - param::kUpperDrawbars};
    if (index < param::kPedalDrawbars) return {ramp::kLowerRegistration, index - param::kLowerDrawbars};
    return {ramp::kPedalRegistration, index - param::kPedalDrawbars};
}

}  // namespace

// The target depends on the footage scale as well as the step, which is why applyDrawbarTrim runs
// this again for every drawbar.
void OrganEngine::applyDrawbar(int index) {
    const DrawbarPlace place = drawbarPlace(index);
    ramps.arm(place.registration + place.footage,
              coeff::drawbarTargetQ30(currentStep(index), footageScaleQ28[place.footage]));
}

void OrganEngine::applyVelocitySwitch(int index) {
    const int division = index == param::kUVelEnb   ? division::kUpper
                         : index == param::kLVelEnb ? division::kLower
                                                    : division::kPedal;
    velocitySensitive[division] = currentStep(index) != 0;
}

// The switch holds no engine state of its own: applyPercussionLevel reads it, so a change is
// carried out by working out the levels of that division again.
void OrganEngine::applyPercussionSwitch(int index) {
    if (index == param::kUPrcEnb) {
        applyPercussionLevel(13);
        applyPercussionLevel(16);
    } else if (index == param::kLPrcEnb) {
        applyPercussionLevel(33);
        applyPercussionLevel(36);
    } else {
        for (int level : param::kPedalPercussionLevels) applyPercussionLevel(level);
    }
}

void OrganEngine::applyPercussionMode(int index) {
    int32_t& word = percussionModeWord[index == param::kUPrcMode ? 0 : 1];
    // Built from the old word, since applyPercussionLevel keeps its voices' on and off states in
    // the same word.
    word = perc::withTrigger(word, currentStep(index));
}

void OrganEngine::applyPercussionHarmonic(int index) {
    // Stored first, because applyPercussionLevel reads the harmonic to choose the footage scale.
    // The call below also relies on each level parameter directly following its harmonic.
    percussionSetting(param::percussionSetting(index)).harmonic = currentStep(index);
    // The level's step is scaled for the harmonic's footage: follow it.
    applyPercussionLevel(index + 1);
}

// The meeting point of switch, level, harmonic, attack time and drawbar trim: the methods that
// change one of these call it again, so it must read them all afresh.
void OrganEngine::applyPercussionLevel(int index) {
    const int setting = param::percussionSetting(index);
    PercussionSetting& p = percussionSetting(setting);
    const int s = currentStep(index);
    bool on;
    double attackStep;
    // Settings 0 to 3 are the manuals', two voices each: setting 3 gives manual 1 and voice 1.
    // Higher ones belong to the pedal, which has no mode word to update here.
    if (setting < 4) {
        const int manual = setting / 2;
        on = currentShown(manual == 0 ? param::kUPrcEnb : param::kLPrcEnb) != 0 && s != 0;
        percussionModeWord[manual] = perc::withVoice(percussionModeWord[manual], setting % 2, on);
        attackStep = manualAttackStep;
    } else {
        on = currentShown(param::kPPrcEnb) != 0 && s != 0;
        attackStep = pedalAttackStep;
    }
    // Off is a step of exactly 0, whether the switch is off or the level itself is at step 0.
    p.step = on ? coeff::percussionStep(s, footageScaleQ28[p.harmonic], attackStep) : 0;
}

void OrganEngine::applyPercussionDecay(int index) {
    percussionSetting(param::percussionSetting(index)).decay =
        coeff::percussionDecayQ31(coeff::percussionDecayShown(currentStep(index)), sampleRate);
}

// Relies on the level parameter directly following its switch.
void OrganEngine::applyClickSwitch(int index) { applyClickLevel(index + 1); }

// Both the switch and the level enter each calculation, so applyClickSwitch can simply come here.
// The up and down ramps are set together and stay a matching pair.
void OrganEngine::applyClickLevel(int index) {
    const bool upper = index == param::kUClckLvl;
    const coeff::ClickLevels levels =
        coeff::clickLevels(currentShown(upper ? param::kUClckEnb : param::kLClckEnb) != 0, currentStep(index),
                           currentValue(index), configBlock[ConfigKey::KClkRel]);
    ramps.set(upper ? ramp::kUpperClickDown : ramp::kLowerClickDown, levels.downQ28);
    ramps.set(upper ? ramp::kUpperClickUp : ramp::kLowerClickUp, levels.upQ28);
}

// The mask keeps the table index within 0 to 3; a step of 5 would select entry 1.
void OrganEngine::applyVibMode(int index) { modulationRoutine = modulationModeTable[currentStep(index) & 3]; }

void OrganEngine::applyVibMix(int index) {
    ramps.arm(ramp::kVibMix, coeff::vibMixTargetQ30(currentStep(index)));
}

void OrganEngine::applyVibSpeed(int index) {
    ramps.arm(ramp::kVibSpeed,
              coeff::vibSpeedIncrement(coeff::vibSpeedShown(currentStep(index)), sampleRate));
}

void OrganEngine::applyVibDepth(int index) {
    const int s = currentStep(index);
    ramps.arm(ramp::kVibDepth, coeff::vibDepthTarget(shortDelay, delayScale, coeff::vibDepthShown(s)));
    depthShapeQ30 = coeff::depthShapeQ30(s);
    // Combines the span last set by applyVibDelay with the new shape. Both methods end with this
    // product, so it is up to date whichever of the two parameters changed last.
    phaserDepthQ30 = coeff::phaserDepthQ30(phaserSpanQ30, depthShapeQ30);
}

void OrganEngine::applyVibDelay(int index) {
    const int s = currentStep(index);
    ramps.arm(ramp::kVibDelay, coeff::vibDelayTarget(coeff::vibDelayShown(s), delayScale, sampleRate));
    // The order matters: the span is worked out from the new centre, and the depth from the new
    // span.
    phaserCentreQ30 = coeff::phaserCentreQ30(s, phaserLowBound);
    phaserSpanQ30 = coeff::phaserSpanQ30(phaserCentreQ30);
    phaserDepthQ30 = coeff::phaserDepthQ30(phaserSpanQ30, depthShapeQ30);
}

void OrganEngine::applyManualAttackRelease(int index) {
    const coeff::AttackRelease a = coeff::manualAttackRelease(currentStep(index), sampleRate);
    // Stored before the percussion levels are worked out again at the end, because
    // applyPercussionLevel takes its attack step from here.
    manualAttackStep = a.attackStep;
    manualEnvelopeStepQ28 = a.envelopeStepQ28;
    // The click sweep follows the manual attack, so its increment has to be renewed with it.
    clickSettings.lfoIncrement = coeff::clickLfoIncrement(a.attackStep, clickSweep);
    for (int level : param::kManualPercussionLevels) applyPercussionLevel(level);
}

// The pedal's counterpart of applyManualAttackRelease, with the same rule of storing the attack
// step before the levels use it. The click sweep is not affected.
void OrganEngine::applyPedalAttackRelease(int index) {
    const coeff::AttackRelease a = coeff::pedalAttackRelease(currentStep(index), sampleRate);
    pedalAttackStep = a.attackStep;
    pedalEnvelopeStepQ28 = a.envelopeStepQ28;
    for (int level : param::kPedalPercussionLevels) applyPercussionLevel(level);
}

void OrganEngine::applyClickFrequency(int index) {
    clickSettings.baseIncrement =
        coeff::clickBaseIncrement(coeff::clickFrequencyShown(currentStep(index)), sampleRate);
    // The modulation depth is worked out from the base increment, so a new frequency needs a new
    // depth, using the current setting of the other parameter. applyClickAux does the reverse and
    // keeps the increment.
    clickSettings.fmDepth = coeff::clickFmDepth(currentShown(param::kClickAux), clickSettings.baseIncrement);
}

void OrganEngine::applyClickAux(int index) {
    clickSettings.fmDepth =
        coeff::clickFmDepth(coeff::clickAuxShown(currentStep(index)), clickSettings.baseIncrement);
}

void OrganEngine::applyCrossoverSwitch(int index) {
    // Only the routine is chosen here; both have the same signature, so they can be exchanged
    // through the one member pointer.
    outputRoutine = currentStep(index) != 0 ? &OrganEngine::splitOutputs : &OrganEngine::joinOutputs;
}

void OrganEngine::applyCrossoverFrequency(int index) {
    assignBands(coeff::crossoverWheel(coeff::crossoverShown(currentStep(index))));
}

void OrganEngine::applyDrawbarTrim(int index) {
    const int32_t trim = coeff::drawbarTrimShown(currentStep(index));
    // The whole table is renewed before anything reads it. Every drawbar target and percussion
    // step is scaled from it, so all of them are then worked out again; otherwise they would keep
    // the old trim until their own parameter moved.
    for (int j = 0; j < voice::kManualDrawbars; ++j) footageScaleQ28[j] = coeff::footageScaleQ28(j, trim);
    for (int i = param::kUpperDrawbars; i < param::kUpperDrawbars + voice::kManualDrawbars; ++i)
        applyDrawbar(i);
    for (int i = param::kLowerDrawbars; i < param::kLowerDrawbars + voice::kManualDrawbars; ++i)
        applyDrawbar(i);
    for (int level : param::kManualPercussionLevels) applyPercussionLevel(level);
    // The pedal drawbars count their footages from 0 and so read the same table as the manuals.
    for (int i = param::kPedalDrawbars; i < param::kPedalDrawbars + voice::kPedalDrawbars; ++i)
        applyDrawbar(i);
    for (int level : param::kPedalPercussionLevels) applyPercussionLevel(level);
}

void OrganEngine::applyWheelMode(int index) {
    static constexpr struct {
        tables::Tuning tuning;
        int32_t foldLimit;
    } kWheelSets[5] = {{tables::kGearRatios, 102},
                       {tables::kEqualTemperament, 102},
                       {tables::kEqualTemperament, 111},
                       {tables::kEqualTemperament, 123},
                       {tables::kTritaveSteps, 123}};
    const int s = currentStep(index);
    // Steps outside the table are held at its ends: -1 uses set 0 and 7 uses set 4.
    const auto& set = kWheelSets[s < 0 ? 0 : s > 4 ? 4 : s];
    // Each table is rebuilt only if its own input changed. Going from step 1 to 2 keeps the tuning
    // and moves the fold limit from 102 to 111, so only the key map is rebuilt; from 3 to 4 it is
    // only the frequencies.
    if (set.tuning != tuningInUse) buildWheelFrequencies(set.tuning);
    if (set.foldLimit != foldLimit) buildKeyMap(set.foldLimit);
    // Runs even if neither table was rebuilt, and after both, so that it works with the new ones.
    assignWheelLevels();
}

void OrganEngine::applyTune(int index) {
    // Kept as a separate factor: a change of tune does not rebuild the wheel frequencies here.
    tuningFactorQ30 = coeff::tuningFactorQ30(coeff::tuneShown(currentStep(index)));
}
