// The cabinet's LV2 port layout: one header for the plug-in, its UI, the
// description generator and the tests. The control ports carry plain values
// (rotary/parameters.h).
#pragma once

#include <cstdint>

#include "rotary/parameters.h"

namespace lv2rotary {

constexpr const char* kPluginUri = "https://varnoxel.org/lv2/rotary";
constexpr const char* kUiUri = "https://varnoxel.org/lv2/rotary#ui";

constexpr std::uint32_t kMidiIn = 0;  // atom:Sequence of midi:MidiEvent
constexpr std::uint32_t kInLeft = 1;  // audio inputs
constexpr std::uint32_t kInRight = 2;
constexpr std::uint32_t kOutLeft = 3;  // audio outputs
constexpr std::uint32_t kOutRight = 4;
constexpr std::uint32_t kFirstControl = 5;                              // control inputs, in parameter order
constexpr std::uint32_t kLatency = kFirstControl + rotary::kNumParams;  // only when the core has latency

constexpr std::uint32_t controlPort(int parameter) {
    return kFirstControl + static_cast<std::uint32_t>(parameter);
}
constexpr bool isControlPort(std::uint32_t port) { return port >= kFirstControl && port < kLatency; }
constexpr int parameterOfPort(std::uint32_t port) { return static_cast<int>(port - kFirstControl); }

}  // namespace lv2rotary
