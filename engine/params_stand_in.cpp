// Stand-in for the parameter path until it is merged: quantise, store and
// run the engine work at once. Removed at that merge.
#include <cmath>

#include "engine/coefficients.h"
#include "engine/engine_parameters.h"
#include "plugin/organ_engine.h"

namespace {

// The highest step, not the number of steps: 24 means 25 positions, 0 to 24. Never 0, so
// setParameter can divide by it.
int maxStep(int i) {
    if ((i <= 8) || (i >= 20 && i <= 28) || (i >= 50 && i <= 55)) return 24;
    switch (i) {
    case 9: case 10: case 18: case 29: case 30: case 38: case 48: case 56: case 57:
        return 1;
    case 11: case 31: case 40:
        return 3;
    case 12: case 15: case 32: case 35:
        return 8;
    case 59: case 62: case 65: case 68:
        return 5;
    case 72:
        return 4;
    default:
        return 62;
    }
}

}  // namespace

void OrganEngine::setParameter(VstInt32 index, float value) {
    if (index < 0 || index >= kNumParameters) return;
    const int m = maxStep(index);
    // Cuts 0..1 into m + 1 equal bins: with m = 3, 0.5 gives floor(2.0) = 2, which getParameter
    // returns as 2/3. 1.0 is handled apart because it would give m + 1; a not-a-number fails value
    // > 0 and becomes 0.
    int s = value >= 1.0f ? m : !(value > 0) ? 0 : static_cast<int>(std::floor(value * (m + 1.0)));
    standInStep[index] = s;
    standInValue[index] = static_cast<float>(s) / static_cast<float>(m);
    standInShown[index] = index == param::kClickAux ? coeff::clickAuxShown(s) : s;
    runEngineWork(index);
}

float OrganEngine::getParameter(VstInt32 index) {
    return index >= 0 && index < kNumParameters ? standInValue[index] : 0.0f;
}

// Index is not checked here; setParameter has bounded it.
void OrganEngine::runEngineWork(int index) { (this->*engineWork[index])(index); }

void OrganEngine::loadProgram(int32_t /*program*/) {}
