// The cabinet's controls: their plain ranges, defaults, host names and the
// conversions the adapters share (normalized values for VST 2, plain values
// for LV2 ports, display texts).
#pragma once

namespace rotary {

enum Param : int {
    kSpeed,
    kHornSlow,
    kHornFast,
    kDrumSlow,
    kDrumFast,
    kHornAccel,
    kHornDecel,
    kDrumAccel,
    kDrumDecel,
    kBrakeAngle,
    kHornLevel,
    kDrumLevel,
    kMicDistance,
    kMicAngle,
    kDrive,
    kBias,
    kOutputLevel,
    kBypass,
    kSpeedController,
    kSwitchController,
    kSwitchMode,
    kNumParams
};

// Values of kSpeed and kSwitchMode.
enum Speed : int { kStop, kSlow, kFast };
enum SwitchMode : int { kHold, kToggle };

struct ParamInfo {
    const char* symbol;                    // LV2 port symbol, e.g. "horn_slow"
    const char* name;                      // host name, <= 24 chars, e.g. "Horn slow"
    const char* unit;                      // "rpm", "s", "deg", "dB", "cm", "" ...
    float minimum, maximum, defaultValue;  // plain values
    int steps;                     // 0 = continuous; else number of integer steps (minimum..maximum integers)
    const char* const* stepNames;  // nullptr or `steps` names
};

// index outside 0..kNumParams-1 gives the first parameter's row.
const ParamInfo& paramInfo(int index);
float plainFromNormalized(int index, float normalized);  // VST side; clamps, NaN -> default
float normalizedFromPlain(int index, float plain);
float clampPlain(int index, float plain);  // LV2 side; NaN -> default, integers rounded to nearest
void formatValue(int index, float plain, char* text, int size);  // what a host shows, locale-independent

}  // namespace rotary
