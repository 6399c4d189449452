#include "lv2/port_values.h"

#include <cmath>

#include "params/parameter_model.h"

namespace lv2port {
namespace {

using params::Display;

constexpr const char* kFootageNames[] = {"S1", "S3", "H1", "H2", "H3", "H4", "H5", "H6", "H8"};
constexpr const char* kPercussionModeNames[] = {"Poly", "Mono", "HiNote", "STrgr"};
constexpr const char* kModulationModeNames[] = {"Off", "Phz8", "Phz12", "DlyLn"};
constexpr const char* kWheelSetNames[] = {"91 Grs", "6k Eq", "10k Eq", "Full Eq", "Exp Eq"};

// Whether the shown value grows with the step: only then may a port hold it.
bool shownGrows(int parameter) {
    for (std::int32_t step = 1; step <= param::highestStep(parameter); ++step)
        if (params::shownValue(parameter, step) <= params::shownValue(parameter, step - 1)) return false;
    return true;
}

bool showsTheStep(int parameter) {
    for (std::int32_t step = 0; step <= param::highestStep(parameter); ++step)
        if (params::shownValue(parameter, step) != step) return false;
    return true;
}

// The scale of a shown value in its port's unit.
double shownScale(Display display) {
    switch (display) {
        case Display::tenths:
            return 0.1;
        case Display::hundredths:
            return 0.01;
        case Display::thousandths:
            return 0.001;
        default:
            return 1.0;
    }
}

PortUnit unitOf(const char* label) {
    struct Entry {
        const char* label;
        PortUnit unit;
    };
    static constexpr Entry kUnits[] = {{"Secs", PortUnit::second},    {"Hz", PortUnit::hertz},
                                       {"Ms", PortUnit::millisecond}, {"MSec", PortUnit::millisecond},
                                       {"cents", PortUnit::cent},     {"%", PortUnit::percent}};
    for (const Entry& entry : kUnits) {
        const char* a = entry.label;
        const char* b = label;
        while (*a && *a == *b) ++a, ++b;
        if (*a == 0 && *b == 0) return entry.unit;
    }
    return PortUnit::none;
}

PortKind kindOf(int parameter) {
    switch (params::kParameterRows[parameter].display) {
        case Display::drawbar:
            return PortKind::drawbar;
        case Display::onOff:
            return PortKind::toggle;
        case Display::footage:
        case Display::percussionMode:
        case Display::modulationMode:
        case Display::wheelSet:
            return PortKind::named;
        case Display::integer:
        case Display::tenths:
        case Display::hundredths:
        case Display::thousandths:
        case Display::oneDecimal:
            return !showsTheStep(parameter) && shownGrows(parameter) ? PortKind::shownValue : PortKind::step;
    }
    return PortKind::step;
}

float valueAt(PortKind kind, int parameter, std::int32_t step) {
    switch (kind) {
        case PortKind::drawbar:
            return static_cast<float>(step / 3.0);
        case PortKind::shownValue:
            return static_cast<float>(params::shownValue(parameter, step) *
                                      shownScale(params::kParameterRows[parameter].display));
        default:
            return static_cast<float>(step);
    }
}

struct Table {
    PortInfo info[param::kCount];
    Table() {
        for (int p = 0; p < param::kCount; ++p) {
            PortInfo& i = info[p];
            i.kind = kindOf(p);
            i.unit =
                i.kind == PortKind::shownValue ? unitOf(params::kParameterRows[p].label) : PortUnit::none;
            // The percentage of the one-decimal kind has no label of its own.
            if (i.kind == PortKind::shownValue && params::kParameterRows[p].display == Display::oneDecimal)
                i.unit = PortUnit::percent;
            i.minimum = 0.0f;
            i.maximum = 0.0f;
        }
        for (int p = 0; p < param::kCount; ++p) {
            info[p].minimum = valueAt(info[p].kind, p, 0);
            info[p].maximum = valueAt(info[p].kind, p, param::highestStep(p));
        }
    }
};

const Table& table() {
    static const Table kTable;
    return kTable;
}

std::int32_t clampStep(int parameter, std::int32_t step) {
    const std::int32_t top = param::highestStep(parameter);
    return step < 0 ? 0 : step > top ? top : step;
}

}  // namespace

PortInfo portInfo(int parameter) { return table().info[parameter]; }

float portValue(int parameter, std::int32_t step) {
    return valueAt(table().info[parameter].kind, parameter, clampStep(parameter, step));
}

std::int32_t stepOfPortValue(int parameter, float value) {
    if (std::isnan(value)) return -1;
    const std::int32_t top = param::highestStep(parameter);
    // Every kind's port value grows with the step: the first step whose
    // value is at least the port's, or the one below when that is nearer.
    std::int32_t above = 0;
    while (above <= top && portValue(parameter, above) < value) ++above;
    if (above == 0) return 0;
    if (above > top) return top;
    const double below = static_cast<double>(value) - portValue(parameter, above - 1);
    const double over = static_cast<double>(portValue(parameter, above)) - value;
    return over < below ? above : above - 1;
}

const char* stepName(int parameter, std::int32_t step) {
    if (table().info[parameter].kind != PortKind::named || step < 0 || step > param::highestStep(parameter))
        return "";
    switch (params::kParameterRows[parameter].display) {
        case Display::footage:
            return kFootageNames[step];
        case Display::percussionMode:
            return kPercussionModeNames[step];
        case Display::modulationMode:
            return kModulationModeNames[step];
        case Display::wheelSet:
            return kWheelSetNames[step];
        default:
            return "";
    }
}

}  // namespace lv2port
