// The engineering value each parameter displays, computed from its step in
// double precision exactly as the engine's calculators compute it, so the
// display and the sound agree. Pure: these run on whatever thread changes a
// parameter.
#include <cmath>

#include "plugin/organ_engine.h"

namespace {

// The single-precision value of 1/62, as the continuous controls scale their
// step.
constexpr double kStepOver62 = 0.016129031777381897;
// 100 / 62: a 63-step control as a percentage.
constexpr double kPercentPerStep = 1.6129032258064515;

VstInt32 truncToInt(double x) { return static_cast<VstInt32>(x); }

}  // namespace

VstInt32 OrganEngine::shownStep(VstInt32 /*index*/, VstInt32 step) const { return step; }

VstInt32 OrganEngine::shownDecay(VstInt32 index, VstInt32 step) const {
    // Milliseconds, 59 .. 6000. step / max divides in single precision since
    // max is a float.
    const float fraction = static_cast<float>(step) / parameterTable[index].max;
    return truncToInt(59.99999865889549 * std::pow(100.00000223517424, static_cast<double>(fraction)));
}

VstInt32 OrganEngine::shownPercent(VstInt32 /*index*/, VstInt32 step) const {
    return truncToInt(step * kPercentPerStep);
}

VstInt32 OrganEngine::shownVibSpeed(VstInt32 /*index*/, VstInt32 step) const {
    // Hundredths of a hertz, 45 .. 787.
    return truncToInt(std::pow(17.186855483776114, step * kStepOver62) * 45.8476531);
}

VstInt32 OrganEngine::shownVibDepth(VstInt32 /*index*/, VstInt32 step) const {
    // Percent, 1 .. 99.
    return truncToInt(std::pow(100.0, step * kStepOver62));
}

VstInt32 OrganEngine::shownVibDelay(VstInt32 /*index*/, VstInt32 step) const {
    // Hundredths of a millisecond, 200 .. 2399.
    return truncToInt(std::pow(12.0, step * kStepOver62) * 200);
}

VstInt32 OrganEngine::shownManualAttack(VstInt32 /*index*/, VstInt32 step) const {
    // Hundredths of a millisecond, 75 .. 1499.
    return truncToInt(std::pow(20.0, step * kStepOver62) * 75);
}

VstInt32 OrganEngine::shownPedalAttack(VstInt32 /*index*/, VstInt32 step) const {
    // Hundredths of a millisecond, 600 .. 2999.
    return truncToInt(std::pow(5.0, step * kStepOver62) * 600);
}

VstInt32 OrganEngine::shownClickFrequency(VstInt32 /*index*/, VstInt32 step) const {
    // Hundredths of a hertz, 6000 .. 63999.
    return truncToInt(std::pow(10.666666666666666, step * kStepOver62) * 6000);
}

VstInt32 OrganEngine::shownCrossover(VstInt32 index, VstInt32 step) const {
    // Tenths of a hertz, 4000 .. 16000.
    const float fraction = static_cast<float>(step) / parameterTable[index].max;
    return truncToInt(std::pow(4.0, static_cast<double>(fraction)) * 4000);
}

VstInt32 OrganEngine::shownTrim(VstInt32 index, VstInt32 step) const {
    // Hundredths, 33 .. 122.
    const float fraction = static_cast<float>(step) / parameterTable[index].max;
    return truncToInt(std::pow(3.696969696969697, static_cast<double>(fraction)) * 33);
}

VstInt32 OrganEngine::shownTune(VstInt32 index, VstInt32 step) const {
    // Cents, -62 .. 62.
    return 2 * step - static_cast<VstInt32>(parameterTable[index].max);
}
