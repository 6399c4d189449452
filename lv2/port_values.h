// What a control port of the organ holds: the value a musician reads, in the
// parameter's unit where the shown value grows with the step (seconds,
// hertz, milliseconds, cents, percent), drawbar positions 0..8 in thirds,
// the step itself for switches, named steps and the rest. A port value maps
// back to a step by one rule: the nearest step, clamped to the parameter's
// steps (a tie goes to the lower one); a value that is not a number gives
// no step, and the port keeps the step it had.
#pragma once

#include <cstdint>

namespace lv2port {

enum class PortKind : std::uint8_t {
    drawbar,     // positions 0..8 in thirds
    step,        // the step itself, lv2:integer
    named,       // the step itself with a name per step: lv2:integer, lv2:enumeration
    toggle,      // 0 or 1, lv2:toggled
    shownValue,  // the shown value in its unit, fixed point scaled
};

enum class PortUnit : std::uint8_t { none, second, hertz, millisecond, cent, percent };

struct PortInfo {
    PortKind kind;
    PortUnit unit;
    float minimum, maximum;
};

PortInfo portInfo(int parameter);
// The value port `parameter` holds at `step` (clamped to the steps).
float portValue(int parameter, std::int32_t step);
// The nearest step; -1 for a value that is not a number.
std::int32_t stepOfPortValue(int parameter, float value);
// The name of a named step ("" for other kinds or steps), e.g. "H8", "Poly".
const char* stepName(int parameter, std::int32_t step);

}  // namespace lv2port
