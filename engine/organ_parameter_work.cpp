// The engine work of every parameter: a step turned into ramp targets,
// coefficients, settings and routine selections. A setter reads the steps of
// the parameters it depends on and reruns the work of those that depend on
// it, so that the result does not depend on the order of the changes.
#include <algorithm>

#include "engine/coefficients.h"
#include "engine/organ.h"

namespace {

// Drawbar parameter -> (first ramp of its division's registration, footage).
struct DrawbarPlace {
    // Ramp number of the division's lowest footage; adding the footage gives the drawbar's own
    // ramp.
    int registration;
    // Place within the division, counted from 0; it also picks the footage's scale in
    // tones.footageScaleQ28.
    int footage;
};
// The comparisons lean on the blocks' order: upper, lower, pedals. Index 23 fails the first test
// and passes the second, giving the lower registration and footage 3; 52 gives the pedals' footage
// 2. The index must belong to a drawbar, as nothing here turns others away.
constexpr DrawbarPlace drawbarPlace(int index) {
    if (index < param::kLowerDrawbars) return {ramp::kUpperRegistration, index - param::kUpperDrawbars};
    if (index < param::kPedalDrawbars) return {ramp::kLowerRegistration, index - param::kLowerDrawbars};
    return {ramp::kPedalRegistration, index - param::kPedalDrawbars};
}

}  // namespace

// An index outside 0..73 is ignored. The step is stored before the work runs, because the setters
// read it back through step(index) and take nothing but the index.
void Organ::applyParameter(int index, int32_t s) {
    if (!param::isIndex(index)) return;
    // Clamping keeps a step usable as a table index further on: 30 sent to a drawbar is stored as
    // 24, and a negative step as 0.
    steps[index] = std::clamp(s, 0, param::highestStep(index));
    (this->*kEngineWork[index])(index);
}

// The target depends on the footage's scale as well as on the step, so applyDrawbarTrim runs this
// again after changing the scales.
void Organ::applyDrawbar(int index) {
    const DrawbarPlace place = drawbarPlace(index);
    ramps.arm(place.registration + place.footage,
              coeff::drawbarTargetQ30(step(index), tones.footageScaleQ28[place.footage]));
}

// keyDown looks at the flag when a key goes down and passes full gain if it is clear, so a change
// here counts from the next key on.
void Organ::applyVelocitySwitch(int index) {
    const int division = index == param::kUVelEnb   ? division::kUpper
                         : index == param::kLVelEnb ? division::kLower
                                                    : division::kPedal;
    voices.velocitySensitive[division] = step(index) != 0;
}

// The switch keeps no state of its own: applyPercussionLevel reads its step, so rerunning that for
// the division's voices turns them on or off.
void Organ::applyPercussionSwitch(int index) {
    const int first = index == param::kUPrcEnb ? 0 : index == param::kLPrcEnb ? 2 : 4;
    const int last = index == param::kPPrcEnb ? param::kPercussionVoices : first + voice::kManualPercussion;
    for (int v = first; v < last; ++v) applyPercussionLevel(param::percussionLevel(v));
}

// Trigger and voice bits share one word per manual; applyPercussionLevel changes the voice part,
// so the new word is made from the old one. The pedals have no mode parameter.
void Organ::applyPercussionMode(int index) {
    int32_t& word = percussion.modeWord[index == param::kUPrcMode ? 0 : 1];
    word = perc::withTrigger(word, step(index));
}

// The harmonic has to be stored before the level's work runs, which reads it from the setting. The
// level sits one index after its harmonic, for example 12 and 13.
void Organ::applyPercussionHarmonic(int index) {
    percussion.setting(param::percussionVoiceOf(index)).harmonic = step(index);
    // The level's step is scaled for the harmonic's footage: follow it.
    applyPercussionLevel(index + 1);
}

// Brings together switch, level, harmonic, footage scale and attack step. Whatever changes one of
// these must call this again, or the voice keeps a step made from old values.
void Organ::applyPercussionLevel(int index) {
    // Index 36 gives 2 + (36 - 32) / 3 = 3: manual 1, and there the second voice (3 % 2 = 1).
    const int v = param::percussionVoiceOf(index);
    PercussionSetting& p = percussion.setting(v);
    const int s = step(index);
    bool on;
    double attackStep;
    if (v < 4) {
        const int manual = v / 2;
        // Level step 0 counts as off, just like the switch, so the mode word does not list a voice
        // that would be silent.
        on = step(manual == 0 ? param::kUPrcEnb : param::kLPrcEnb) != 0 && s != 0;
        percussion.modeWord[manual] = perc::withVoice(percussion.modeWord[manual], v % 2, on);
        attackStep = percussion.manualAttackStep;
    } else {
        on = step(param::kPPrcEnb) != 0 && s != 0;
        attackStep = percussion.pedalAttackStep;
    }
    // A voice that is off gets step 0 outright, whatever its harmonic and attack are.
    p.step = on ? coeff::percussionStep(s, tones.footageScaleQ28[p.harmonic], attackStep) : 0;
}

// Decay depends on its own step and the sample rate alone, so no other setter has to rerun it.
void Organ::applyPercussionDecay(int index) {
    percussion.setting(param::percussionVoiceOf(index)).decay =
        coeff::percussionDecayQ31(coeff::percussionDecayShown(step(index)), rate.sampleRate);
}

// The level follows its switch directly in the numbering (18 and 19, 38 and 39), and its work
// reads the switch.
void Organ::applyClickSwitch(int index) { applyClickLevel(index + 1); }

void Organ::applyClickLevel(int index) {
    const bool upper = index == param::kUClckLvl;
    // The level's loudness follows the value the step stands for, step / max in single precision.
    const float value = static_cast<float>(step(index)) / static_cast<float>(param::highestStep(index));
    const coeff::ClickLevels levels = coeff::clickLevels(step(upper ? param::kUClckEnb : param::kLClckEnb) != 0,
                                                         step(index), value, config[ConfigKey::KClkRel]);
    ramps.set(upper ? ramp::kUpperClickDown : ramp::kLowerClickDown, levels.downQ28);
    ramps.set(upper ? ramp::kUpperClickUp : ramp::kLowerClickUp, levels.upQ28);
}

// The mask keeps the lookup within four routines. render calls the routine once per piece, after
// the piece's frames are made, so a change in mid-piece holds for the whole piece.
void Organ::applyVibMode(int index) { modulation.routine = modulation.routines.byMode[step(index) & 3]; }

// Only the mix is ramped; controlSample derives the wet and dry gains from the ramp's current
// value.
void Organ::applyVibMix(int index) { ramps.arm(ramp::kVibMix, coeff::vibMixTargetQ30(step(index))); }

void Organ::applyVibSpeed(int index) {
    ramps.arm(ramp::kVibSpeed, coeff::vibSpeedIncrement(coeff::vibSpeedShown(step(index)), rate.sampleRate));
}

void Organ::applyVibDepth(int index) {
    const int s = step(index);
    ramps.arm(ramp::kVibDepth,
              coeff::vibDepthTarget(rate.shortDelay, modulation.delayScale, coeff::vibDepthShown(s)));
    // The shape is kept by itself because applyVibDelay needs it to work out the depth again for a
    // new span.
    modulation.depthShapeQ30 = coeff::depthShapeQ30(s);
    modulation.depthQ30 = coeff::phaserDepthQ30(modulation.spanQ30, modulation.depthShapeQ30);
}

// Centre, span and depth are each derived from the one before, so their order matters. Both this
// setter and applyVibDepth end by computing depthQ30, which therefore fits the latest delay and
// depth whichever came last.
void Organ::applyVibDelay(int index) {
    const int s = step(index);
    ramps.arm(ramp::kVibDelay,
              coeff::vibDelayTarget(coeff::vibDelayShown(s), modulation.delayScale, rate.sampleRate));
    modulation.centreQ30 = coeff::phaserCentreQ30(s, rate.phaserLowBound);
    modulation.spanQ30 = coeff::phaserSpanQ30(modulation.centreQ30);
    modulation.depthQ30 = coeff::phaserDepthQ30(modulation.spanQ30, modulation.depthShapeQ30);
}

// The attack step also feeds the click's LFO and the manual percussion steps, so voices 0..3 are
// redone once the new value is stored.
void Organ::applyManualAttackRelease(int index) {
    const coeff::AttackRelease a = coeff::attackRelease(coeff::manualAttackShown(step(index)), rate.sampleRate);
    percussion.manualAttackStep = a.attackStep;
    voices.manualEnvelopeStepQ28 = a.envelopeStepQ28;
    click.settings.lfoIncrement = coeff::clickLfoIncrement(a.attackStep, click.sweep);
    for (int v = 0; v < 4; ++v) applyPercussionLevel(param::percussionLevel(v));
}

// The pedals' counterpart, for voices 4..7; the click settings depend on the manual attack and
// stay as they are.
void Organ::applyPedalAttackRelease(int index) {
    const coeff::AttackRelease a = coeff::attackRelease(coeff::pedalAttackShown(step(index)), rate.sampleRate);
    percussion.pedalAttackStep = a.attackStep;
    voices.pedalEnvelopeStepQ28 = a.envelopeStepQ28;
    for (int v = 4; v < param::kPercussionVoices; ++v) applyPercussionLevel(param::percussionLevel(v));
}

// The FM depth is computed from the base increment, so the increment comes first and the depth is
// then redone with the current aux step.
void Organ::applyClickFrequency(int index) {
    click.settings.baseIncrement =
        coeff::clickBaseIncrement(coeff::clickFrequencyShown(step(index)), rate.sampleRate);
    click.settings.fmDepth =
        coeff::clickFmDepth(coeff::clickAuxShown(step(param::kClickAux)), click.settings.baseIncrement);
}

void Organ::applyClickAux(int index) {
    click.settings.fmDepth = coeff::clickFmDepth(coeff::clickAuxShown(step(index)), click.settings.baseIncrement);
}

// render calls the chosen routine once per piece, after the modulation, so the switch affects a
// piece as a whole.
void Organ::applyCrossoverSwitch(int index) {
    renderState.bandRoutine = step(index) != 0 ? output::splitBands : output::joinBands;
}

void Organ::applyCrossoverFrequency(int index) {
    assignBands(coeff::crossoverWheel(coeff::crossoverShown(step(index))));
}

// Drawbars and percussion of all divisions read the same scales. The scales are therefore all
// replaced first, and then everything computed from them is redone.
void Organ::applyDrawbarTrim(int index) {
    const int32_t trim = coeff::drawbarTrimShown(step(index));
    for (int j = 0; j < voice::kManualDrawbars; ++j) tones.footageScaleQ28[j] = coeff::footageScaleQ28(j, trim);
    for (int d = 0; d < param::kManualDrawbarCount; ++d) applyDrawbar(param::kUpperDrawbars + d);
    for (int d = 0; d < param::kManualDrawbarCount; ++d) applyDrawbar(param::kLowerDrawbars + d);
    for (int v = 0; v < 4; ++v) applyPercussionLevel(param::percussionLevel(v));
    for (int d = 0; d < param::kPedalDrawbarCount; ++d) applyDrawbar(param::kPedalDrawbars + d);
    for (int v = 4; v < param::kPercussionVoices; ++v) applyPercussionLevel(param::percussionLevel(v));
}

// The step indexes the five sets unchecked; applyParameter's clamp to 0..4 keeps it in range.
void Organ::applyWheelMode(int index) {
    static constexpr struct {
        tables::Tuning tuning;
        int32_t foldLimit;
    } kWheelSets[5] = {{tables::kGearRatios, 102},
                       {tables::kEqualTemperament, 102},
                       {tables::kEqualTemperament, 111},
                       {tables::kEqualTemperament, 123},
                       {tables::kTritaveSteps, 123}};
    const auto& set = kWheelSets[step(index)];
    // A new tuning starts every wheel again from phase 0.
    if (set.tuning != tones.tuningInUse) buildWheelFrequencies(set.tuning);
    // Tuning and fold limit are compared separately: from step 1 to 3 the tuning stays and the
    // limit goes from 102 to 123, so the key map is rebuilt while the wheels keep their phases.
    // From 3 to 4 it is the other way round.
    if (set.foldLimit != tones.foldLimit) buildKeyMap(set.foldLimit);
    assignWheelLevels();
}

// renderSamples multiplies this factor with the pitch bend as it advances the wheels, so tuning
// needs no new wheel frequencies and is not ramped.
void Organ::applyTune(int index) {
    tones.tuningFactorQ30 = coeff::tuningFactorQ30(coeff::tuneShown(step(index)));
}

// The table by index: each manual's block of twenty, then the shared
// settings, the pedals and the global settings.
const std::array<Organ::EngineWork, param::kCount> Organ::kEngineWork = [] {
    std::array<EngineWork, param::kCount> table{};
    // clang-format off
    constexpr EngineWork kManual[param::kManualStride] = {
        &Organ::applyDrawbar, &Organ::applyDrawbar, &Organ::applyDrawbar, &Organ::applyDrawbar, &Organ::applyDrawbar,
        &Organ::applyDrawbar, &Organ::applyDrawbar, &Organ::applyDrawbar, &Organ::applyDrawbar,
        &Organ::applyVelocitySwitch, &Organ::applyPercussionSwitch, &Organ::applyPercussionMode,
        &Organ::applyPercussionHarmonic, &Organ::applyPercussionLevel, &Organ::applyPercussionDecay,
        &Organ::applyPercussionHarmonic, &Organ::applyPercussionLevel, &Organ::applyPercussionDecay,
        &Organ::applyClickSwitch, &Organ::applyClickLevel};
    // The order must match the numbers in organ_parameters.h. The array has 74 - 40 = 34 places:
    // one entry too many does not compile, but one too few does, leaving a null pointer at the end
    // for applyParameter to call.
    constexpr EngineWork kRest[param::kCount - 2 * param::kManualStride] = {
        // Modulation and the shared manual settings, 40..49.
        &Organ::applyVibMode, &Organ::applyVibMix, &Organ::applyVibSpeed, &Organ::applyVibDepth, &Organ::applyVibDelay,
        &Organ::applyManualAttackRelease, &Organ::applyClickFrequency, &Organ::applyClickAux,
        &Organ::applyCrossoverSwitch, &Organ::applyCrossoverFrequency,
        // Pedals, 50..70: drawbars, velocity, percussion switch, attack, four percussion voices.
        &Organ::applyDrawbar, &Organ::applyDrawbar, &Organ::applyDrawbar, &Organ::applyDrawbar, &Organ::applyDrawbar,
        &Organ::applyDrawbar,
        &Organ::applyVelocitySwitch, &Organ::applyPercussionSwitch, &Organ::applyPedalAttackRelease,
        &Organ::applyPercussionHarmonic, &Organ::applyPercussionLevel, &Organ::applyPercussionDecay,
        &Organ::applyPercussionHarmonic, &Organ::applyPercussionLevel, &Organ::applyPercussionDecay,
        &Organ::applyPercussionHarmonic, &Organ::applyPercussionLevel, &Organ::applyPercussionDecay,
        &Organ::applyPercussionHarmonic, &Organ::applyPercussionLevel, &Organ::applyPercussionDecay,
        // Global, 71..73.
        &Organ::applyDrawbarTrim, &Organ::applyWheelMode, &Organ::applyTune};
    // clang-format on
    int index = 0;
    // Both manuals get the same setters, at 0..19 and 20..39; a setter tells the manuals apart by
    // the index it is given.
    for (int manual = 0; manual < 2; ++manual)
        for (EngineWork w : kManual) table[index++] = w;
    for (EngineWork w : kRest) table[index++] = w;
    return table;
}();
