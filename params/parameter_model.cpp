/*
 * Pairs a constant table, one row of texts, display kind and shown-value function for each
 * parameter, with the arithmetic between a host's value, its step and its shown value. A change
 * enters through stepOf; valueOf and shownValue then both start from that whole step, never from
 * the host's raw value, so what is kept and what is displayed belong to the same step.
 * ParameterStore checks the index before a change gets here, because shownValue reads its row
 * unchecked. The name and label lookups check for themselves.
 */
#include "params/parameter_model.h"

#include <cmath>

#include "engine/coefficients.h"

namespace params {
namespace {

// Gives switches, levels, drawbars and selectors the same function type as the calculated rows, so
// shownValue can call through the pointer without testing for null. A drawbar's step 24 is passed
// on as 24, and its display kind reads that as thirds, 8.00.
std::int32_t stepItself(int step) { return step; }

}  // namespace

// clang-format off
const ParameterRow kParameterRows[param::kCount] = {
    // name, label, display, shown value
    {"Upr S1", "Lvl", Display::drawbar, stepItself},  // 0
    {"Upr S3", "Lvl", Display::drawbar, stepItself},  // 1
    {"Upr H1", "Lvl", Display::drawbar, stepItself},  // 2
    {"Upr H2", "Lvl", Display::drawbar, stepItself},  // 3
    {"Upr H3", "Lvl", Display::drawbar, stepItself},  // 4
    {"Upr H4", "Lvl", Display::drawbar, stepItself},  // 5
    {"Upr H5", "Lvl", Display::drawbar, stepItself},  // 6
    {"Upr H6", "Lvl", Display::drawbar, stepItself},  // 7
    {"Upr H8", "Lvl", Display::drawbar, stepItself},  // 8
    {"UVelEnb", "", Display::onOff, stepItself},  // 9
    {"UPrcEnb", "", Display::onOff, stepItself},  // 10
    {"UPrcMode", "", Display::percussionMode, stepItself},  // 11
    {"UPrcHrm1", "Name", Display::footage, stepItself},  // 12
    {"UPrcLvl1", "", Display::integer, stepItself},  // 13
    {"UPrcDcy1", "Secs", Display::thousandths, coeff::percussionDecayShown},  // 14
    {"UPrcHrm2", "Name", Display::footage, stepItself},  // 15
    {"UPrcLvl2", "", Display::integer, stepItself},  // 16
    {"UPrcDcy2", "Secs", Display::thousandths, coeff::percussionDecayShown},  // 17
    {"UClckEnb", "", Display::onOff, stepItself},  // 18
    {"UClckLvl", "", Display::integer, stepItself},  // 19
    {"Lwr S1", "Lvl", Display::drawbar, stepItself},  // 20
    {"Lwr S3", "Lvl", Display::drawbar, stepItself},  // 21
    {"Lwr H1", "Lvl", Display::drawbar, stepItself},  // 22
    {"Lwr H2", "Lvl", Display::drawbar, stepItself},  // 23
    {"Lwr H3", "Lvl", Display::drawbar, stepItself},  // 24
    {"Lwr H4", "Lvl", Display::drawbar, stepItself},  // 25
    {"Lwr H5", "Lvl", Display::drawbar, stepItself},  // 26
    {"Lwr H6", "Lvl", Display::drawbar, stepItself},  // 27
    {"Lwr H8", "Lvl", Display::drawbar, stepItself},  // 28
    {"LVelEnb", "", Display::onOff, stepItself},  // 29
    {"LPrcEnb", "", Display::onOff, stepItself},  // 30
    {"LPrcMode", "", Display::percussionMode, stepItself},  // 31
    {"LPrcHrm1", "Name", Display::footage, stepItself},  // 32
    {"LPrcLvl1", "", Display::integer, stepItself},  // 33
    {"LPrcDcy1", "Secs", Display::thousandths, coeff::percussionDecayShown},  // 34
    {"LPrcHrm2", "Name", Display::footage, stepItself},  // 35
    {"LPrcLvl2", "", Display::integer, stepItself},  // 36
    {"LPrcDcy2", "Secs", Display::thousandths, coeff::percussionDecayShown},  // 37
    {"LClckEnb", "", Display::onOff, stepItself},  // 38
    {"LClckLvl", "", Display::integer, stepItself},  // 39
    {"VibMode", "", Display::modulationMode, stepItself},  // 40
    {"VibMix", "", Display::oneDecimal, coeff::vibMixShown},  // 41
    {"VibSpeed", "Hz", Display::hundredths, coeff::vibSpeedShown},  // 42
    {"VibDepth", "%", Display::integer, coeff::vibDepthShown},  // 43
    {"VibDelay", "Ms", Display::hundredths, coeff::vibDelayShown},  // 44
    {"MnAtkRel", "MSec", Display::hundredths, coeff::manualAttackShown},  // 45
    {"ClickFrq", "Hz", Display::hundredths, coeff::clickFrequencyShown},  // 46
    {"ClickAux", "Level", Display::hundredths, coeff::clickAuxShown},  // 47
    {"XOvrEnb", "", Display::onOff, stepItself},  // 48
    {"XOvrFreq", "Hz", Display::tenths, coeff::crossoverShown},  // 49
    {"Pdl S1", "Lvl", Display::drawbar, stepItself},  // 50
    {"Pdl S3", "Lvl", Display::drawbar, stepItself},  // 51
    {"Pdl H1", "Lvl", Display::drawbar, stepItself},  // 52
    {"Pdl H2", "Lvl", Display::drawbar, stepItself},  // 53
    {"Pdl H3", "Lvl", Display::drawbar, stepItself},  // 54
    {"Pdl H4", "Lvl", Display::drawbar, stepItself},  // 55
    {"PVelEnb", "", Display::onOff, stepItself},  // 56
    {"PPrcEnb", "", Display::onOff, stepItself},  // 57
    {"PAtkRel", "MSec", Display::hundredths, coeff::pedalAttackShown},  // 58
    {"PPrcHrm1", "Name", Display::footage, stepItself},  // 59
    {"PPrcLvl1", "", Display::integer, stepItself},  // 60
    {"PPrcDcy1", "Secs", Display::thousandths, coeff::percussionDecayShown},  // 61
    {"PPrcHrm2", "Name", Display::footage, stepItself},  // 62
    {"PPrcLvl2", "", Display::integer, stepItself},  // 63
    {"PPrcDcy2", "Secs", Display::thousandths, coeff::percussionDecayShown},  // 64
    {"PPrcHrm3", "Name", Display::footage, stepItself},  // 65
    {"PPrcLvl3", "", Display::integer, stepItself},  // 66
    {"PPrcDcy3", "Secs", Display::thousandths, coeff::percussionDecayShown},  // 67
    {"PPrcHrm4", "Name", Display::footage, stepItself},  // 68
    {"PPrcLvl4", "", Display::integer, stepItself},  // 69
    {"PPrcDcy4", "Secs", Display::thousandths, coeff::percussionDecayShown},  // 70
    {"DBHFTrm", "", Display::hundredths, coeff::drawbarTrimShown},  // 71
    {"WhlMode", "", Display::wheelSet, stepItself},  // 72
    {"Tune", "cents", Display::integer, coeff::tuneShown},  // 73
};
// clang-format on

const char* parameterName(int index) { return param::isIndex(index) ? kParameterRows[index].name : ""; }

// Rows without a unit hold "" too, so an empty label does not tell a caller that the index was out
// of range.
const char* parameterLabel(int index) { return param::isIndex(index) ? kParameterRows[index].label : ""; }

// Cuts 0..1 into highest step + 1 equal bins. With a highest step of 3 each bin is 0.25 wide, so
// 0.25 gives step 1 and 0.74 gives step 2. A kept value s / max multiplies out to s + s / max,
// just above the lower edge of bin s: step 1 of 62 gives about 1.016 and comes back as 1.
std::int32_t stepOf(int index, float value) {
    const float max = static_cast<float>(param::highestStep(index));
    // Without this test 1.0 would land one step too high: with a highest step of 3, 1.0 * 4 is 4.
    if (value >= 1.0f) return static_cast<std::int32_t>(max);
    // The comparison is negated because every ordered comparison with a NaN is false; value <=
    // 0.0f would let it through to the integer conversion, which is undefined for it.
    if (!(value > 0.0f)) return 0;
    // In double the product of two such values is exact, so no rounding moves a value across a bin
    // edge before floor.
    return static_cast<std::int32_t>(std::floor(static_cast<double>(value) * (static_cast<double>(max) + 1.0)));
}

// Expects a step from 0 to the parameter's highest, which keeps the result within 0..1; step 31 of
// 62 gives 0.5. ParameterStore writes this same float to the value and to the program, which is
// what lets it compare the two with a plain !=.
float valueOf(int index, std::int32_t step) {
    // Both sides become float before the division; in integers every step below the highest would
    // give 0.
    return static_cast<float>(step) / static_cast<float>(param::highestStep(index));
}

// The index only selects the row; the function called sees the step alone, so rows that share a
// calculator show the same number for the same step.
std::int32_t shownValue(int index, std::int32_t step) { return kParameterRows[index].shown(step); }

}  // namespace params
