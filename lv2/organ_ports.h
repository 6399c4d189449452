// The organ's LV2 port layout and URIs, shared by the plug-in, its UI, the
// description generator and the tests. Control port = kFirstControl +
// parameter index, in parameter order; the symbol of a control port is also
// the last part of its parameter's patch: property URI. What value a control
// port holds for each step is lv2/port_values.h's (portValue, stepOfPortValue).
#pragma once

#include <cstdint>

namespace lv2port {

constexpr std::uint32_t kMidiIn = 0;      // atom:Sequence input, midi:MidiEvent
constexpr std::uint32_t kManualLeft = 1;  // audio outputs, the VST outputs 0..3
constexpr std::uint32_t kManualRight = 2;
constexpr std::uint32_t kPedalLeft = 3;
constexpr std::uint32_t kPedalRight = 4;
constexpr std::uint32_t kFirstControl = 5;
constexpr std::uint32_t kControlCount = 74;
constexpr std::uint32_t kNotify = kFirstControl + kControlCount;  // 79: atom:Sequence output, patch:Set
constexpr std::uint32_t kPortCount = kNotify + 1;

constexpr std::uint32_t controlPort(int parameter) {
    return kFirstControl + static_cast<std::uint32_t>(parameter);
}
constexpr bool isControlPort(std::uint32_t port) { return port >= kFirstControl && port < kNotify; }
constexpr int parameterOfPort(std::uint32_t port) { return static_cast<int>(port - kFirstControl); }

constexpr const char* kPluginUri = "https://varnoxel.org/lv2/organ";
constexpr const char* kUiUri = "https://varnoxel.org/lv2/organ#ui";
// Preset NN (01..32) is kPresetUriPrefix + "NN"; property of a parameter is kPropertyUriPrefix + symbol.
constexpr const char* kPresetUriPrefix = "https://varnoxel.org/lv2/organ#preset-";
constexpr const char* kPropertyUriPrefix = "https://varnoxel.org/lv2/organ#";

constexpr const char* kAudioSymbols[4] = {"manual_left", "manual_right", "pedal_left", "pedal_right"};
constexpr const char* kMidiInSymbol = "midi_in";
constexpr const char* kNotifySymbol = "notify";

// clang-format off
constexpr const char* kControlSymbols[kControlCount] = {
    "upper_s1", "upper_s3", "upper_h1", "upper_h2", "upper_h3", "upper_h4", "upper_h5", "upper_h6", "upper_h8",
    "upper_velocity", "upper_percussion", "upper_percussion_mode",
    "upper_perc1_harmonic", "upper_perc1_level", "upper_perc1_decay",
    "upper_perc2_harmonic", "upper_perc2_level", "upper_perc2_decay",
    "upper_click", "upper_click_level",
    "lower_s1", "lower_s3", "lower_h1", "lower_h2", "lower_h3", "lower_h4", "lower_h5", "lower_h6", "lower_h8",
    "lower_velocity", "lower_percussion", "lower_percussion_mode",
    "lower_perc1_harmonic", "lower_perc1_level", "lower_perc1_decay",
    "lower_perc2_harmonic", "lower_perc2_level", "lower_perc2_decay",
    "lower_click", "lower_click_level",
    "vib_mode", "vib_mix", "vib_speed", "vib_depth", "vib_delay",
    "manual_attack", "click_frequency", "click_aux", "crossover", "crossover_frequency",
    "pedal_s1", "pedal_s3", "pedal_h1", "pedal_h2", "pedal_h3", "pedal_h4",
    "pedal_velocity", "pedal_percussion", "pedal_attack",
    "pedal_perc1_harmonic", "pedal_perc1_level", "pedal_perc1_decay",
    "pedal_perc2_harmonic", "pedal_perc2_level", "pedal_perc2_decay",
    "pedal_perc3_harmonic", "pedal_perc3_level", "pedal_perc3_decay",
    "pedal_perc4_harmonic", "pedal_perc4_level", "pedal_perc4_decay",
    "drawbar_trim", "wheel_mode", "tune",
};
// clang-format on

}  // namespace lv2port
