// The parameter model: what each of the organ's parameters is called, what
// its label and display show, and how a host's value 0..1 maps to its steps.
// The shown value of a step is computed by the same calculator the engine
// uses (coefficients.h), so the display and the sound agree.
#pragma once

#include <cstdint>

#include "engine/organ_parameters.h"

namespace params {

// How a parameter's display text is made from its shown value.
enum class Display : std::uint8_t {
    drawbar,         // thirds of a drawbar position, "8.00"
    footage,         // the footage of the selected drawbar, "H8"
    integer,         // the shown value itself
    tenths,          // fixed point in tenths, hundredths, thousandths
    hundredths,
    thousandths,
    onOff,           // "On" or "Off"
    percussionMode,  // "Poly", "Mono", "HiNote", "STrgr"
    oneDecimal,      // percent with one decimal place
    modulationMode,  // "Off", "Phz8", "Phz12", "DlyLn"
    wheelSet,        // the five wheel sets
};

// The engineering value of a step (milliseconds, hertz, cents ...).
using ShownValue = std::int32_t (*)(int step);

struct ParameterRow {
    const char* name;   // at most 8 characters
    const char* label;  // at most 8 characters
    Display display;
    ShownValue shown;
};

// Index order: the index is the host's parameter number, the editor
// control's tag and the position in a program record.
extern const ParameterRow kParameterRows[param::kCount];

// Texts for indices outside 0..73 are "".
const char* parameterName(int index);
const char* parameterLabel(int index);

// The step whose bin of 0..1 a host's value falls into; values below 0 and
// values that are not numbers give step 0, values of 1 or more the highest.
std::int32_t stepOf(int index, float value);
// The value a step is kept as, step / highest step in single precision, so
// that setting it again gives the same step.
float valueOf(int index, std::int32_t step);
std::int32_t shownValue(int index, std::int32_t step);

// Display texts are at most 9 characters.
constexpr int kDisplayTextSize = 10;
// Writes the display text of a shown value into text (kDisplayTextSize bytes).
void formatDisplay(int index, std::int32_t shown, char* text);

}  // namespace params
