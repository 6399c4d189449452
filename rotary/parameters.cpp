// The control table and its conversions. The conversions use only + - * /
// and sqrt, so every build maps a host's value to the same plain value.
#include "rotary/parameters.h"

#include <cmath>

namespace rotary {
namespace {

// The order follows the Speed enum, because formatValue picks a name by the value's distance from
// the row's minimum.
constexpr const char* kSpeedNames[] = {"Stop", "Slow", "Fast"};
constexpr const char* kOnOffNames[] = {"Off", "On"};
constexpr const char* kSwitchModeNames[] = {"Hold", "Toggle"};

enum class Taper { linear, square };

struct Row {
    ParamInfo info;
    Taper taper;   // square: plain = min + (max - min) * normalized^2, for times
    int decimals;  // of the display text
};

// Rows are found by position, so their order must match the Param enum. A row left out would still
// compile, zero-filled at the end, and shift the ones after it. A row with names needs a nonzero
// step count and one name per step.
constexpr Row kRows[kNumParams] = {
    {{"speed", "Speed", "", 0.0f, 2.0f, 1.0f, 3, kSpeedNames}, Taper::linear, 0},
    {{"horn_slow", "Horn slow", "rpm", 0.0f, 120.0f, 40.3f, 0, nullptr}, Taper::linear, 1},
    {{"horn_fast", "Horn fast", "rpm", 0.0f, 600.0f, 423.0f, 0, nullptr}, Taper::linear, 1},
    {{"drum_slow", "Drum slow", "rpm", 0.0f, 120.0f, 36.0f, 0, nullptr}, Taper::linear, 1},
    {{"drum_fast", "Drum fast", "rpm", 0.0f, 600.0f, 357.0f, 0, nullptr}, Taper::linear, 1},
    {{"horn_accel", "Horn acceleration", "s", 0.01f, 10.0f, 0.161f, 0, nullptr}, Taper::square, 3},
    {{"horn_decel", "Horn deceleration", "s", 0.01f, 10.0f, 0.321f, 0, nullptr}, Taper::square, 3},
    {{"drum_accel", "Drum acceleration", "s", 0.01f, 20.0f, 4.127f, 0, nullptr}, Taper::square, 3},
    {{"drum_decel", "Drum deceleration", "s", 0.01f, 20.0f, 1.371f, 0, nullptr}, Taper::square, 3},
    {{"brake_angle", "Brake angle", "deg", 0.0f, 360.0f, 0.0f, 0, nullptr}, Taper::linear, 0},
    {{"horn_level", "Horn level", "dB", -30.0f, 6.0f, 0.0f, 0, nullptr}, Taper::linear, 1},
    {{"drum_level", "Drum level", "dB", -30.0f, 6.0f, 0.0f, 0, nullptr}, Taper::linear, 1},
    {{"mic_distance", "Mic distance", "cm", 25.0f, 100.0f, 42.0f, 0, nullptr}, Taper::linear, 1},
    {{"mic_angle", "Mic angle", "deg", 0.0f, 180.0f, 120.0f, 0, nullptr}, Taper::linear, 0},
    {{"drive", "Drive", "", 0.0f, 1.0f, 0.25f, 0, nullptr}, Taper::linear, 2},
    {{"bias", "Bias", "", -1.0f, 1.0f, 0.3f, 0, nullptr}, Taper::linear, 2},
    {{"output_level", "Output level", "dB", -30.0f, 12.0f, 0.0f, 0, nullptr}, Taper::linear, 1},
    {{"bypass", "Bypass", "", 0.0f, 1.0f, 0.0f, 2, kOnOffNames}, Taper::linear, 0},
    {{"speed_controller", "Speed controller", "", 0.0f, 127.0f, 1.0f, 128, nullptr}, Taper::linear, 0},
    {{"switch_controller", "Switch controller", "", 0.0f, 127.0f, 64.0f, 128, nullptr}, Taper::linear, 0},
    {{"switch_mode", "Switch mode", "", 0.0f, 1.0f, 0.0f, 2, kSwitchModeNames}, Taper::linear, 0},
};

const Row& row(int index) { return kRows[index >= 0 && index < kNumParams ? index : 0]; }

// NaN fails both comparisons and would pass through, so callers replace it first.
float clampTo(const ParamInfo& p, float v) {
    return v < p.minimum ? p.minimum : v > p.maximum ? p.maximum : v;
}

// Appends to a bounded text, always terminated.
struct Text {
    // Next free position; end is the last byte of the buffer, kept for the terminator.
    char* at;
    char* end;
    void put(char c) {
        // Characters that do not fit are dropped, so a long text is cut short.
        if (at < end) *at++ = c;
    }
    void put(const char* s) {
        while (*s) put(*s++);
    }
    // Digits come out lowest first and are then written in reverse. Leading zeros fill up to
    // minDigits, and the do loop gives 0 its one digit.
    void putInteger(unsigned long long v, int minDigits) {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0 || n < minDigits);
        while (n > 0) put(digits[--n]);
    }
};

}  // namespace

const ParamInfo& paramInfo(int index) { return row(index).info; }

float clampPlain(int index, float plain) {
    const ParamInfo& p = row(index).info;
    if (std::isnan(plain)) return p.defaultValue;
    float v = clampTo(p, plain);
    // Stepped rows have whole-number limits, so rounding after the clamp cannot leave the range.
    if (p.steps > 0) v = std::floor(v + 0.5f);
    return v;
}

float plainFromNormalized(int index, float normalized) {
    const Row& r = row(index);
    const ParamInfo& p = r.info;
    if (std::isnan(normalized)) return p.defaultValue;
    const float n = normalized < 0.0f ? 0.0f : normalized > 1.0f ? 1.0f : normalized;
    // Three steps span two intervals: for speed, 0.3 gives 0.6, which rounds to 1 (Slow).
    if (p.steps > 0) return clampPlain(index, p.minimum + n * static_cast<float>(p.steps - 1));
    // Squaring gives short times more of the travel: horn_accel at 0.5 becomes 0.01 + 9.99 * 0.25,
    // about 2.51 s.
    const float shaped = r.taper == Taper::square ? n * n : n;
    // Clamped again since float rounding of the sum could land just past a limit.
    return clampTo(p, p.minimum + (p.maximum - p.minimum) * shaped);
}

float normalizedFromPlain(int index, float plain) {
    const Row& r = row(index);
    const ParamInfo& p = r.info;
    const float v = clampPlain(index, plain);
    // A single step has no interval to divide by, so it maps to 0.
    if (p.steps > 0) return p.steps > 1 ? (v - p.minimum) / static_cast<float>(p.steps - 1) : 0.0f;
    // The clamped v keeps n from going negative, which the square root below relies on.
    const float n = (v - p.minimum) / (p.maximum - p.minimum);
    const float unshaped = r.taper == Taper::square ? std::sqrt(n) : n;
    return unshaped < 0.0f ? 0.0f : unshaped > 1.0f ? 1.0f : unshaped;
}

void formatValue(int index, float plain, char* text, int size) {
    if (text == nullptr || size <= 0) return;
    Text out{text, text + size - 1};
    const Row& r = row(index);
    const ParamInfo& p = r.info;
    const float v = clampPlain(index, plain);
    if (p.stepNames != nullptr) {
        // clampPlain has already made v a whole number within the range, so it can serve as an
        // index.
        out.put(p.stepNames[static_cast<int>(v - p.minimum)]);
    } else {
        // Fixed point of the shown decimals, rounded half away from zero.
        unsigned long long scale = 1;
        for (int i = 0; i < r.decimals; ++i) scale *= 10;
        // For 40.3 with one decimal, 403.5 truncates to 403, then splits into 40 and 3.
        const double magnitude = std::fabs(static_cast<double>(v)) * static_cast<double>(scale) + 0.5;
        const unsigned long long units = static_cast<unsigned long long>(magnitude);
        // A value that rounds to zero gets no sign: -0.04 at one decimal shows 0.0.
        if (v < 0.0f && units != 0) out.put('-');
        out.putInteger(units / scale, 1);
        if (r.decimals > 0) {
            out.put('.');
            // Padding keeps the zeros after the point: 4050 thousandths leave 50, written as 050
            // to give 4.050.
            out.putInteger(units % scale, r.decimals);
        }
    }
    *out.at = 0;
}

}  // namespace rotary
