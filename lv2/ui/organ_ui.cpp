/*
 * Translates between LV2 port events and the window's 0..1 values. Plain floats and patch:Set
 * messages both end in valueOfPortValue, which goes through the parameter's step, and the user's
 * changes leave through write as the port value of a step. The constructor maps the URIs once, so
 * later messages are matched by comparing integers.
 */
#include "lv2/ui/organ_ui.h"

#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>

#include <cstring>
#include <string>

#include "lv2/port_values.h"
#include "params/factory_programs.h"
#include "params/parameter_model.h"

namespace lv2ui {

OrganPorts::OrganPorts(const LV2_URID_Map* map) : mapped(map != nullptr) {
    // Without a map the URIDs stay 0 and mapped stays false, so event takes only plain floats.
    if (!map) return;
    auto uri = [map](const char* text) { return map->map(map->handle, text); };
    uris.eventTransfer = uri(LV2_ATOM__eventTransfer);
    uris.object = uri(LV2_ATOM__Object);
    uris.blank = uri(LV2_ATOM__Blank);
    uris.urid = uri(LV2_ATOM__URID);
    uris.atomFloat = uri(LV2_ATOM__Float);
    uris.patchSet = uri(LV2_PATCH__Set);
    uris.patchProperty = uri(LV2_PATCH__property);
    uris.patchValue = uri(LV2_PATCH__value);
    for (std::uint32_t i = 0; i < lv2port::kControlCount; ++i)
        uris.parameter[i] =
            uri((std::string(lv2port::kPropertyUriPrefix) + lv2port::kControlSymbols[i]).c_str());
}

// The plug-in starts at the first program.
float OrganPorts::initial(int index) const { return params::kFactoryPrograms[0].values[index]; }

bool OrganPorts::valueOfPortValue(int index, float portValue, float& value) {
    const std::int32_t step = lv2port::stepOfPortValue(index, portValue);
    // A negative step makes event return false, and the editor then leaves the control where it
    // is.
    if (step < 0) return false;
    value = params::valueOf(index, step);
    return true;
}

bool OrganPorts::event(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer,
                       int& index, float& value) const {
    // Format 0 is LV2's plain float for a control port.
    if (format == 0) {
        if (!lv2port::isControlPort(port) || size != sizeof(float)) return false;
        float portValue;
        std::memcpy(&portValue, buffer, sizeof portValue);
        index = lv2port::parameterOfPort(port);
        return valueOfPortValue(index, portValue, value);
    }
    if (mapped && format == uris.eventTransfer && port == lv2port::kNotify && size >= sizeof(LV2_Atom)) {
        const auto* atom = static_cast<const LV2_Atom*>(buffer);
        // The subtraction cannot wrap, because size was checked against the header first. With the
        // 8-byte header, a 24-byte buffer admits a body of at most 16 bytes.
        if (atom->size <= size - sizeof(LV2_Atom)) return patchSet(atom, index, value);
    }
    return false;
}

bool OrganPorts::patchSet(const LV2_Atom* atom, int& index, float& value) const {
    if ((atom->type != uris.object && atom->type != uris.blank) || atom->size < sizeof(LV2_Atom_Object_Body))
        return false;
    const auto* object = reinterpret_cast<const LV2_Atom_Object*>(atom);
    if (object->body.otype != uris.patchSet) return false;
    const LV2_Atom* property = nullptr;
    const LV2_Atom* newValue = nullptr;
    // Keys the object lacks leave their pointers null; the final 0 ends the list of keys.
    lv2_atom_object_get(object, uris.patchProperty, &property, uris.patchValue, &newValue, 0);
    if (!property || !newValue || property->type != uris.urid || property->size < sizeof(LV2_URID) ||
        newValue->type != uris.atomFloat || newValue->size < sizeof(float))
        return false;
    const LV2_URID which = reinterpret_cast<const LV2_Atom_URID*>(property)->body;
    // The position in the URID table is the parameter's index, as the constructor filled it in the
    // order of kControlSymbols.
    for (std::uint32_t i = 0; i < lv2port::kControlCount; ++i)
        if (uris.parameter[i] == which) {
            index = static_cast<int>(i);
            return valueOfPortValue(index, reinterpret_cast<const LV2_Atom_Float*>(newValue)->body, value);
        }
    return false;
}

bool OrganPorts::write(int index, float stored, float& value, float& portValue) const {
    const std::int32_t step = params::stepOf(index, value);
    // The plug-in changes only on a new step: the same step again says nothing.
    if (step == params::stepOf(index, stored)) return false;
    portValue = lv2port::portValue(index, step);
    // The window's value becomes that of the step, so what is stored and shown matches what the
    // port receives.
    value = params::valueOf(index, step);
    return true;
}

}  // namespace lv2ui
