// The 74 parameters in index order: the index is the host's parameter
// number, the editor control's tag and the position in a program record.
#include "params/parameter_indices.h"
#include "plugin/organ_engine.h"

namespace {
using Engine = OrganEngine;
}

// clang-format off
constexpr OrganEngine::ParameterDescriptor OrganEngine::parameterTable[kNumParameters] = {
    // {shown-value work, engine work}, max, name, label, formatter
    {{&Engine::shownStep, &Engine::applyDrawbar}, 24, "Upr S1", "Lvl", &Engine::formatDrawbar},  // 0
    {{&Engine::shownStep, &Engine::applyDrawbar}, 24, "Upr S3", "Lvl", &Engine::formatDrawbar},  // 1
    {{&Engine::shownStep, &Engine::applyDrawbar}, 24, "Upr H1", "Lvl", &Engine::formatDrawbar},  // 2
    {{&Engine::shownStep, &Engine::applyDrawbar}, 24, "Upr H2", "Lvl", &Engine::formatDrawbar},  // 3
    {{&Engine::shownStep, &Engine::applyDrawbar}, 24, "Upr H3", "Lvl", &Engine::formatDrawbar},  // 4
    {{&Engine::shownStep, &Engine::applyDrawbar}, 24, "Upr H4", "Lvl", &Engine::formatDrawbar},  // 5
    {{&Engine::shownStep, &Engine::applyDrawbar}, 24, "Upr H5", "Lvl", &Engine::formatDrawbar},  // 6
    {{&Engine::shownStep, &Engine::applyDrawbar}, 24, "Upr H6", "Lvl", &Engine::formatDrawbar},  // 7
    {{&Engine::shownStep, &Engine::applyDrawbar}, 24, "Upr H8", "Lvl", &Engine::formatDrawbar},  // 8
    {{&Engine::shownStep, &Engine::applyVelocitySwitch}, 1, "UVelEnb", "", &Engine::formatOnOff},  // 9
    {{&Engine::shownStep, &Engine::applyPercussionSwitch}, 1, "UPrcEnb", "", &Engine::formatOnOff},  // 10
    {{&Engine::shownStep, &Engine::applyPercussionMode}, 3, "UPrcMode", "", &Engine::formatPercussionMode},  // 11
    {{&Engine::shownStep, &Engine::applyPercussionHarmonic}, 8, "UPrcHrm1", "Name", &Engine::formatFootage},  // 12
    {{&Engine::shownStep, &Engine::applyPercussionLevel}, 62, "UPrcLvl1", "", &Engine::formatInteger},  // 13
    {{&Engine::shownDecay, &Engine::applyPercussionDecay}, 62, "UPrcDcy1", "Secs", &Engine::formatThousandths},  // 14
    {{&Engine::shownStep, &Engine::applyPercussionHarmonic}, 8, "UPrcHrm2", "Name", &Engine::formatFootage},  // 15
    {{&Engine::shownStep, &Engine::applyPercussionLevel}, 62, "UPrcLvl2", "", &Engine::formatInteger},  // 16
    {{&Engine::shownDecay, &Engine::applyPercussionDecay}, 62, "UPrcDcy2", "Secs", &Engine::formatThousandths},  // 17
    {{&Engine::shownStep, &Engine::applyClickSwitch}, 1, "UClckEnb", "", &Engine::formatOnOff},  // 18
    {{&Engine::shownStep, &Engine::applyClickLevel}, 62, "UClckLvl", "", &Engine::formatInteger},  // 19
    {{&Engine::shownStep, &Engine::applyDrawbar}, 24, "Lwr S1", "Lvl", &Engine::formatDrawbar},  // 20
    {{&Engine::shownStep, &Engine::applyDrawbar}, 24, "Lwr S3", "Lvl", &Engine::formatDrawbar},  // 21
    {{&Engine::shownStep, &Engine::applyDrawbar}, 24, "Lwr H1", "Lvl", &Engine::formatDrawbar},  // 22
    {{&Engine::shownStep, &Engine::applyDrawbar}, 24, "Lwr H2", "Lvl", &Engine::formatDrawbar},  // 23
    {{&Engine::shownStep, &Engine::applyDrawbar}, 24, "Lwr H3", "Lvl", &Engine::formatDrawbar},  // 24
    {{&Engine::shownStep, &Engine::applyDrawbar}, 24, "Lwr H4", "Lvl", &Engine::formatDrawbar},  // 25
    {{&Engine::shownStep, &Engine::applyDrawbar}, 24, "Lwr H5", "Lvl", &Engine::formatDrawbar},  // 26
    {{&Engine::shownStep, &Engine::applyDrawbar}, 24, "Lwr H6", "Lvl", &Engine::formatDrawbar},  // 27
    {{&Engine::shownStep, &Engine::applyDrawbar}, 24, "Lwr H8", "Lvl", &Engine::formatDrawbar},  // 28
    {{&Engine::shownStep, &Engine::applyVelocitySwitch}, 1, "LVelEnb", "", &Engine::formatOnOff},  // 29
    {{&Engine::shownStep, &Engine::applyPercussionSwitch}, 1, "LPrcEnb", "", &Engine::formatOnOff},  // 30
    {{&Engine::shownStep, &Engine::applyPercussionMode}, 3, "LPrcMode", "", &Engine::formatPercussionMode},  // 31
    {{&Engine::shownStep, &Engine::applyPercussionHarmonic}, 8, "LPrcHrm1", "Name", &Engine::formatFootage},  // 32
    {{&Engine::shownStep, &Engine::applyPercussionLevel}, 62, "LPrcLvl1", "", &Engine::formatInteger},  // 33
    {{&Engine::shownDecay, &Engine::applyPercussionDecay}, 62, "LPrcDcy1", "Secs", &Engine::formatThousandths},  // 34
    {{&Engine::shownStep, &Engine::applyPercussionHarmonic}, 8, "LPrcHrm2", "Name", &Engine::formatFootage},  // 35
    {{&Engine::shownStep, &Engine::applyPercussionLevel}, 62, "LPrcLvl2", "", &Engine::formatInteger},  // 36
    {{&Engine::shownDecay, &Engine::applyPercussionDecay}, 62, "LPrcDcy2", "Secs", &Engine::formatThousandths},  // 37
    {{&Engine::shownStep, &Engine::applyClickSwitch}, 1, "LClckEnb", "", &Engine::formatOnOff},  // 38
    {{&Engine::shownStep, &Engine::applyClickLevel}, 62, "LClckLvl", "", &Engine::formatInteger},  // 39
    {{&Engine::shownStep, &Engine::applyVibMode}, 3, "VibMode", "", &Engine::formatModulationMode},  // 40
    {{&Engine::shownPercent, &Engine::applyVibMix}, 62, "VibMix", "", &Engine::formatOneDecimal},  // 41
    {{&Engine::shownVibSpeed, &Engine::applyVibSpeed}, 62, "VibSpeed", "Hz", &Engine::formatHundredths},  // 42
    {{&Engine::shownVibDepth, &Engine::applyVibDepth}, 62, "VibDepth", "%", &Engine::formatInteger},  // 43
    {{&Engine::shownVibDelay, &Engine::applyVibDelay}, 62, "VibDelay", "Ms", &Engine::formatHundredths},  // 44
    {{&Engine::shownManualAttack, &Engine::applyManualAttackRelease}, 62, "MnAtkRel", "MSec", &Engine::formatHundredths},  // 45
    {{&Engine::shownClickFrequency, &Engine::applyClickFrequency}, 62, "ClickFrq", "Hz", &Engine::formatHundredths},  // 46
    {{&Engine::shownPercent, &Engine::applyClickAux}, 62, "ClickAux", "Level", &Engine::formatHundredths},  // 47
    {{&Engine::shownStep, &Engine::applyCrossoverSwitch}, 1, "XOvrEnb", "", &Engine::formatOnOff},  // 48
    {{&Engine::shownCrossover, &Engine::applyCrossoverFrequency}, 62, "XOvrFreq", "Hz", &Engine::formatTenths},  // 49
    {{&Engine::shownStep, &Engine::applyDrawbar}, 24, "Pdl S1", "Lvl", &Engine::formatDrawbar},  // 50
    {{&Engine::shownStep, &Engine::applyDrawbar}, 24, "Pdl S3", "Lvl", &Engine::formatDrawbar},  // 51
    {{&Engine::shownStep, &Engine::applyDrawbar}, 24, "Pdl H1", "Lvl", &Engine::formatDrawbar},  // 52
    {{&Engine::shownStep, &Engine::applyDrawbar}, 24, "Pdl H2", "Lvl", &Engine::formatDrawbar},  // 53
    {{&Engine::shownStep, &Engine::applyDrawbar}, 24, "Pdl H3", "Lvl", &Engine::formatDrawbar},  // 54
    {{&Engine::shownStep, &Engine::applyDrawbar}, 24, "Pdl H4", "Lvl", &Engine::formatDrawbar},  // 55
    {{&Engine::shownStep, &Engine::applyVelocitySwitch}, 1, "PVelEnb", "", &Engine::formatOnOff},  // 56
    {{&Engine::shownStep, &Engine::applyPercussionSwitch}, 1, "PPrcEnb", "", &Engine::formatOnOff},  // 57
    {{&Engine::shownPedalAttack, &Engine::applyPedalAttackRelease}, 62, "PAtkRel", "MSec", &Engine::formatHundredths},  // 58
    {{&Engine::shownStep, &Engine::applyPercussionHarmonic}, 5, "PPrcHrm1", "Name", &Engine::formatFootage},  // 59
    {{&Engine::shownStep, &Engine::applyPercussionLevel}, 62, "PPrcLvl1", "", &Engine::formatInteger},  // 60
    {{&Engine::shownDecay, &Engine::applyPercussionDecay}, 62, "PPrcDcy1", "Secs", &Engine::formatThousandths},  // 61
    {{&Engine::shownStep, &Engine::applyPercussionHarmonic}, 5, "PPrcHrm2", "Name", &Engine::formatFootage},  // 62
    {{&Engine::shownStep, &Engine::applyPercussionLevel}, 62, "PPrcLvl2", "", &Engine::formatInteger},  // 63
    {{&Engine::shownDecay, &Engine::applyPercussionDecay}, 62, "PPrcDcy2", "Secs", &Engine::formatThousandths},  // 64
    {{&Engine::shownStep, &Engine::applyPercussionHarmonic}, 5, "PPrcHrm3", "Name", &Engine::formatFootage},  // 65
    {{&Engine::shownStep, &Engine::applyPercussionLevel}, 62, "PPrcLvl3", "", &Engine::formatInteger},  // 66
    {{&Engine::shownDecay, &Engine::applyPercussionDecay}, 62, "PPrcDcy3", "Secs", &Engine::formatThousandths},  // 67
    {{&Engine::shownStep, &Engine::applyPercussionHarmonic}, 5, "PPrcHrm4", "Name", &Engine::formatFootage},  // 68
    {{&Engine::shownStep, &Engine::applyPercussionLevel}, 62, "PPrcLvl4", "", &Engine::formatInteger},  // 69
    {{&Engine::shownDecay, &Engine::applyPercussionDecay}, 62, "PPrcDcy4", "Secs", &Engine::formatThousandths},  // 70
    {{&Engine::shownTrim, &Engine::applyDrawbarTrim}, 62, "DBHFTrm", "", &Engine::formatHundredths},  // 71
    {{&Engine::shownStep, &Engine::applyWheelMode}, 4, "WhlMode", "", &Engine::formatWheelSet},  // 72
    {{&Engine::shownTune, &Engine::applyTune}, 62, "Tune", "cents", &Engine::formatInteger},  // 73
};
// clang-format on

const char* OrganEngine::parameterName(VstInt32 index) {
    // isParameterIndex tests both ends because VstInt32 is signed: -1 and 74 give "", 73 gives
    // "Tune". Only the chosen side of the conditional is evaluated, so the table is not read with
    // an index outside it. The result is never null and points to a string literal, so it stays
    // valid after the call, needs no release and must not be written to. getParameterName depends
    // on the non-null result, since it hands the pointer straight to the copy.
    return params::isParameterIndex(index) ? parameterTable[index].name : "";
}

// Copies the name into memory the caller owns instead of handing out the table's pointer. The
// range check is left to parameterName, so an index outside 0..73 produces an empty text and not
// whatever the buffer held before. Only constant data is read: no step, value or pending mark is
// involved, so the answer is the same before the first program is applied, during a program load
// and while the audio thread renders, and no atomic access is needed here.
void OrganEngine::getParameterName(VstInt32 index, char* text) {
    // A null buffer turns the call into a no-op, and the name is then not looked up either. The
    // names in the table have at most 8 characters, "UPrcMode" for example, so the limit does not
    // shorten them; a longer name added to a row would have to be checked against
    // kVstMaxParamStrLen.
    if (text) vst_strncpy(text, parameterName(index), kVstMaxParamStrLen + 1);
}

// Works like getParameterName but reads the table directly, so it carries its own range check. The
// label is fixed per row and does not follow the value: the number beside it comes from the row's
// shown-value work and formatter. These have to be changed together. Row 42, for example, pairs
// "Hz" with shownVibSpeed and formatHundredths, and another unit from the shown-value work would
// leave the label wrong without any error from the compiler.
void OrganEngine::getParameterLabel(VstInt32 index, char* label) {
    // The null test comes first and covers the whole call, so with no buffer neither the index
    // check nor the table read takes place. Inside the call the conditional picks the source text
    // before anything is copied: index 45 copies "MSec", while 74 or -1 copies "" and leaves the
    // caller with an empty string. Index 9, an on/off switch, gives the same empty string because
    // its row has no unit, so the result cannot be used to detect a wrong index. The longest
    // labels, "Level" and "cents", have 5 characters and stay well within the limit.
    if (label)
        vst_strncpy(label, params::isParameterIndex(index) ? parameterTable[index].label : "",
                    kVstMaxParamStrLen + 1);
}
