// Hooks into the cabinet for its measurement tests and tools: a few inner
// figures and switches that no control offers.
#pragma once

#include "rotary/cabinet.h"

namespace rotary {

struct CabinetProbe {
    // The horn's cabinet reflection on or off (on by default).
    static void setReflections(Cabinet& cabinet, bool on);
    static double hornTurn(const Cabinet& cabinet);
    static double drumTurn(const Cabinet& cabinet);
    static double hornRpm(const Cabinet& cabinet);
    static double drumRpm(const Cabinet& cabinet);
};

}  // namespace rotary
