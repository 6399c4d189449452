// Index ranges of parameters and programs, and the order of a program load.
#pragma once

#include <array>

#include "plugin/organ_engine.h"

namespace params {

constexpr bool isParameterIndex(VstInt32 index) { return index >= 0 && index < kNumParameters; }
constexpr bool isProgramIndex(VstInt32 program) { return program >= 0 && program < kNumPrograms; }

// Modulation, global and pedal settings (40..73) before the manuals'
// drawbars, percussion and click (0..39), so that what the manuals derive
// from is in place first.
constexpr std::array<VstInt32, kNumParameters> kProgramLoadOrder = [] {
    std::array<VstInt32, kNumParameters> order{};
    int n = 0;
    for (VstInt32 index = 40; index < kNumParameters; ++index) order[n++] = index;
    for (VstInt32 index = 0; index < 40; ++index) order[n++] = index;
    return order;
}();

}  // namespace params
