// The display kinds. Each formats the shown value of the step the engine
// uses, never a value between two steps.
#include <cstdlib>

#include "params/display_text.h"
#include "params/parameter_model.h"

namespace params {
namespace {

constexpr const char* kPercussionModeNames[] = {"Poly  ", "Mono  ", "HiNote", "STrgr "};
constexpr const char* kModulationModeNames[] = {"Off  ", "Phz8 ", "Phz12", "DlyLn"};
constexpr const char* kWheelSetNames[] = {"91 Grs ", "6k Eq  ", "10k Eq ", "Full Eq", "Exp Eq "};
// The footages of the drawbars S1 S3 H1 H2 H3 H4 H5 H6 H8, as the harmonic
// parameters name the drawbar whose wheel sounds.
constexpr const char* kFootageNames[] = {"S1", "S3", "H1", "H2", "H3", "H4", "H5", "H6", "H8"};

// The fixed-point kinds print a sign place (a space when not negative), then
// the quotient and the remainder of |v| by a power of ten.
void writeFixedPoint(char* text, std::int32_t v, std::int32_t unit, int quotientWidth, int remainderWidth) {
    const long long magnitude = std::llabs(static_cast<long long>(v));
    DisplayText(text)
        .character(v < 0 ? '-' : ' ')
        .integer(magnitude / unit, quotientWidth)
        .character('.')
        .integer(magnitude % unit, remainderWidth, '0')
        .text("  ");
}

}  // namespace

void formatDisplay(int index, std::int32_t shown, char* text) {
    if (!param::isIndex(index)) {
        *text = 0;
        return;
    }
    switch (kParameterRows[index].display) {
        case Display::drawbar:
            // Thirds of a drawbar position; the factor is slightly above 1/3.
            DisplayText(text).fixed(static_cast<double>(shown) * 0.3333375, 2, 4).text("   ");
            return;
        case Display::footage:
            DisplayText(text).text(kFootageNames[shown]);
            return;
        case Display::integer:
            DisplayText(text).integer(shown, 3).text("     ");
            return;
        case Display::tenths:
            writeFixedPoint(text, shown, 10, 0, 1);
            return;
        case Display::hundredths:
            writeFixedPoint(text, shown, 100, 0, 2);
            return;
        case Display::thousandths:
            writeFixedPoint(text, shown, 1000, 2, 3);
            return;
        case Display::onOff:
            DisplayText(text).text(shown != 0 ? "On  " : "Off ");
            return;
        case Display::percussionMode:
            DisplayText(text).text(kPercussionModeNames[shown]);
            return;
        case Display::oneDecimal:
            DisplayText(text).fixed(static_cast<double>(shown), 1, 3).text("   ");
            return;
        case Display::modulationMode:
            DisplayText(text).text(kModulationModeNames[shown]);
            return;
        case Display::wheelSet:
            DisplayText(text).text(kWheelSetNames[shown]);
            return;
    }
}

}  // namespace params
