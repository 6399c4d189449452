// What each MIDI controller does on a division's channel: a fixed table,
// one row per controller number.
#pragma once

#include <array>
#include <cstdint>

#include "engine/organ_parameters.h"

namespace midi {

enum class ControllerAction : std::uint8_t {
    none,
    volume,
    expression,
    drawbar,    // the channel's division's drawbar `target` (0-based)
    damper,     // sustain for every division: down from 64
    reset,      // all sound off
    parameter,  // parameter `target` to value / 127
};

struct ControllerRole {
    ControllerAction action = ControllerAction::none;
    std::int8_t target = 0;
};

// Rows for a manual's channel and for the pedal channel.
enum class ChannelKind { manual, pedal };

namespace detail {

using ControllerTable = std::array<ControllerRole, 128>;

constexpr ControllerTable controllerTable(ChannelKind kind, int upperOrLower) {
    ControllerTable t{};
    const bool manual = kind == ChannelKind::manual;
    const int drawbars = manual ? param::kManualDrawbarCount : param::kPedalDrawbarCount;
    auto drawbar = [&](int controller, int d) {
        if (d < drawbars) t[controller] = {ControllerAction::drawbar, static_cast<std::int8_t>(d)};
    };
    auto parameter = [&](int controller, int index) {
        t[controller] = {ControllerAction::parameter, static_cast<std::int8_t>(index)};
    };
    t[7] = {ControllerAction::volume, 0};
    t[11] = {ControllerAction::expression, 0};
    // Drawbars 1..9 on 12..20, and a second set on 31 and 70..77.
    for (int d = 0; d < param::kManualDrawbarCount; ++d) drawbar(12 + d, d);
    drawbar(31, 0);
    for (int d = 1; d < param::kManualDrawbarCount; ++d) drawbar(70 + d - 1, d);
    t[64] = {ControllerAction::damper, 0};
    for (int c = 120; c <= 122; ++c) t[c] = {ControllerAction::reset, 0};
    if (manual) {
        const int base = param::kManualStride * upperOrLower;
        parameter(78, param::kMnAtkRel);
        parameter(79, param::kClickFrq);
        parameter(80, param::kClickAux);
        parameter(81, base + param::kUClckEnb);
        parameter(82, base + param::kUClckLvl);
    }
    parameter(85, param::kVibMode);
    parameter(86, param::kVibMix);
    parameter(87, param::kVibSpeed);
    parameter(88, param::kVibDepth);
    parameter(89, param::kVibDelay);
    parameter(92, param::kXOvrEnb);
    parameter(93, param::kXOvrFreq);
    parameter(94, param::kDBHFTrm);
    parameter(95, param::kWhlMode);
    return t;
}

inline constexpr ControllerTable kUpperControllers = controllerTable(ChannelKind::manual, 0);
inline constexpr ControllerTable kLowerControllers = controllerTable(ChannelKind::manual, 1);
inline constexpr ControllerTable kPedalControllers = controllerTable(ChannelKind::pedal, 0);

}  // namespace detail

// The role of controller `number` (0..127) on the channel of division 0
// (upper), 1 (lower) or 2 (pedals).
constexpr ControllerRole controllerRole(int division, int number) {
    const detail::ControllerTable& t = division == 0   ? detail::kUpperControllers
                                       : division == 1 ? detail::kLowerControllers
                                                       : detail::kPedalControllers;
    return number >= 0 && number < 128 ? t[static_cast<std::size_t>(number)] : ControllerRole{};
}

}  // namespace midi
