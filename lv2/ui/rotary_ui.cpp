/*
 * Converts between the plain float of a control port and the window's 0..1 value, in both
 * directions through the rotary parameter functions. Atom messages are refused here, so no URID
 * map is needed.
 */
#include "lv2/ui/rotary_ui.h"

#include <cstring>

namespace lv2ui {

float RotaryPorts::initial(int index) const {
    return rotary::normalizedFromPlain(index, rotary::paramInfo(index).defaultValue);
}

bool RotaryPorts::event(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer,
                        int& index, float& value) const {
    if (format != 0 || !lv2rotary::isControlPort(port) || size != sizeof(float)) return false;
    float plain;
    std::memcpy(&plain, buffer, sizeof plain);
    index = lv2rotary::parameterOfPort(port);
    value = rotary::normalizedFromPlain(index, plain);
    return true;
}

bool RotaryPorts::write(int index, float stored, float& value, float& portValue) const {
    // Both values are compared after conversion, so a movement that leaves the plain value
    // unchanged is not written.
    const float plain = rotary::plainFromNormalized(index, value);
    // The plug-in changes only on a new value: the same value again says nothing.
    if (plain == rotary::plainFromNormalized(index, stored)) return false;
    portValue = plain;
    value = rotary::normalizedFromPlain(index, plain);
    return true;
}

}  // namespace lv2ui
