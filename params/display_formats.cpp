// The display kinds. Every formatter reads paramShown only, so the display
// shows the step the engine uses, never a value between two steps.
#include <cstdlib>

#include "params/display_text.h"
#include "params/parameter_indices.h"
#include "plugin/organ_engine.h"

using params::DisplayText;

namespace {

constexpr VstInt32 kVibModeIndex = 40;
constexpr VstInt32 kWhlModeIndex = 72;

constexpr const char* kPercussionModeNames[] = {"Poly  ", "Mono  ", "HiNote", "STrgr "};
constexpr const char* kModulationModeNames[] = {"Off  ", "Phz8 ", "Phz12", "DlyLn"};
constexpr const char* kWheelSetNames[] = {"91 Grs ", "6k Eq  ", "10k Eq ", "Full Eq", "Exp Eq "};

// The fixed-point kinds print a sign place (a space when not negative), then
// the quotient and the remainder of |v| by a power of ten.
void writeFixedPoint(char* text, VstInt32 v, VstInt32 unit, int quotientWidth, int remainderWidth) {
    const long long magnitude = std::llabs(static_cast<long long>(v));
    DisplayText(text)
        .character(v < 0 ? '-' : ' ')
        .integer(magnitude / unit, quotientWidth)
        .character('.')
        .integer(magnitude % unit, remainderWidth, '0')
        .text("  ");
}

}  // namespace

void OrganEngine::formatDrawbar(char* text, VstInt32 index) const {
    // Thirds of a drawbar position; the factor is slightly above 1/3.
    DisplayText(text).fixed(static_cast<double>(parameterShown(index)) * 0.3333375, 2, 4).text("   ");
}

void OrganEngine::formatFootage(char* text, VstInt32 index) const {
    // The footage part of the selected drawbar's name: "Upr H8" gives "H8".
    DisplayText(text).text(parameterTable[parameterShown(index)].name + 4);
}

void OrganEngine::formatInteger(char* text, VstInt32 index) const {
    DisplayText(text).integer(parameterShown(index), 3).text("     ");
}

void OrganEngine::formatTenths(char* text, VstInt32 index) const {
    writeFixedPoint(text, parameterShown(index), 10, 0, 1);
}

void OrganEngine::formatHundredths(char* text, VstInt32 index) const {
    writeFixedPoint(text, parameterShown(index), 100, 0, 2);
}

void OrganEngine::formatThousandths(char* text, VstInt32 index) const {
    writeFixedPoint(text, parameterShown(index), 1000, 2, 3);
}

void OrganEngine::formatOnOff(char* text, VstInt32 index) const {
    DisplayText(text).text(parameterShown(index) != 0 ? "On  " : "Off ");
}

void OrganEngine::formatPercussionMode(char* text, VstInt32 index) const {
    DisplayText(text).text(kPercussionModeNames[parameterShown(index)]);
}

void OrganEngine::formatOneDecimal(char* text, VstInt32 index) const {
    DisplayText(text).fixed(static_cast<double>(parameterShown(index)), 1, 3).text("   ");
}

void OrganEngine::formatModulationMode(char* text, VstInt32 /*index*/) const {
    DisplayText(text).text(kModulationModeNames[parameterShown(kVibModeIndex)]);
}

void OrganEngine::formatWheelSet(char* text, VstInt32 /*index*/) const {
    DisplayText(text).text(kWheelSetNames[parameterShown(kWhlModeIndex)]);
}

void OrganEngine::formatParameterDisplay(VstInt32 index, char* text) const {
    if (!text) return;
    if (!params::isParameterIndex(index)) {
        *text = 0;
        return;
    }
    // Through a local: GCC 12's bounds sanitizer misreads an indexed table
    // inside a member-routine call.
    const Formatter format = parameterTable[index].formatter;
    (this->*format)(text, index);
}

void OrganEngine::getParameterDisplay(VstInt32 index, char* text) { formatParameterDisplay(index, text); }
