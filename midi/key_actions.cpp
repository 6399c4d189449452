// What the key and controller events do when they fall due: keys into
// voices, drawbar and parameter controllers and program changes into
// parameter changes that the host and the editor follow.
#include "engine/coefficients.h"
#include "engine/engine_parameters.h"
#include "plugin/organ_engine.h"

int OrganEngine::keyOf(int division, int32_t value) const {
    int k = value & 0xFF;
    if (division == division::kPedal) k += configBlock[ConfigKey::PdlOfs];
    if (division == division::kLower) k += configBlock[ConfigKey::LwrOfs];
    return k;
}

void OrganEngine::keyDown(int division, int32_t value) {
    const int k = keyOf(division, value);
    if (k < key::kLowest || k > key::kHighest) return;
    int velocity = (value >> 8) & 0xFF;
    if (velocity > 127) velocity = 127;  // no data byte is larger
    const int32_t gain = velocitySensitive[division] ? velocityGainQ30[division][velocity] : fx::kQ30One;
    noteOn(keySlots[k - key::kLowest], division, k, gain);
}

void OrganEngine::keyUp(int division, int32_t value) {
    const int k = keyOf(division, value);
    if (k < key::kLowest || k > key::kHighest) return;
    noteOff(keySlots[k - key::kLowest], division);
}

void OrganEngine::drawbarFromController(int parameter, int32_t controllerValue) {
    const int32_t s = coeff::drawbarControllerStep(controllerValue);
    if (s == currentStep(parameter)) return;
    setParameterAutomated(parameter, static_cast<float>(s * (1.0 / 24)));
    applyPendingChanges();
}

void OrganEngine::setParameterFromController(int parameter, int32_t controllerValue) {
    setParameterAutomated(parameter, static_cast<float>(controllerValue * 0.00787401574803));
    applyPendingChanges();
}

void OrganEngine::loadProgramFromMidi(int32_t program) {
    loadProgram(program);
    applyPendingChanges();
}
