// A cabinet set up for measuring one rotor: the other one at rest and
// turned down, the horn's reflection off, the overdrive out.
#pragma once

#include <vector>

#include "rotary/cabinet.h"
#include "rotary/cabinet_probe.h"
#include "rotary/parameters.h"
#include "rotary_render/scenarios.h"

namespace rotary_test {

enum class Rotor { horn, drum };

inline void isolate(rotary::Cabinet& c, Rotor measured) {
    using namespace rotary;
    c.setParameter(kDrive, 0.0f);
    CabinetProbe::setReflections(c, false);
    const bool horn = measured == Rotor::horn;
    c.setParameter(horn ? kDrumSlow : kHornSlow, 0.0f);
    c.setParameter(horn ? kDrumFast : kHornFast, 0.0f);
    c.setParameter(horn ? kDrumLevel : kHornLevel, -30.0f);
    c.reset();
}

// Quick spin-up and spin-down, to reach a speed within a few tens of ms.
inline void quickTimes(rotary::Cabinet& c, Rotor r) {
    using namespace rotary;
    c.setParameter(r == Rotor::horn ? kHornAccel : kDrumAccel, 0.01f);
    c.setParameter(r == Rotor::horn ? kHornDecel : kDrumDecel, 0.01f);
}

inline void defaultTimes(rotary::Cabinet& c, Rotor r) {
    using namespace rotary;
    for (int i : r == Rotor::horn ? std::vector<int>{kHornAccel, kHornDecel}
                                  : std::vector<int>{kDrumAccel, kDrumDecel})
        c.setParameter(i, paramInfo(i).defaultValue);
}

}  // namespace rotary_test
