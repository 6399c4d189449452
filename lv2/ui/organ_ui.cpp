#include "lv2/ui/organ_ui.h"

#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>

#include <cstring>
#include <string>

#include "lv2/port_values.h"
#include "params/factory_programs.h"
#include "params/parameter_model.h"

namespace lv2ui {

OrganUi::OrganUi(LV2UI_Write_Function write, LV2UI_Controller controller, const LV2_Feature* const* features)
    : write(write), controller(controller) {
    for (const LV2_Feature* const* f = features; f && *f; ++f) {
        const char* uri = (*f)->URI;
        if (!uri) continue;
        if (std::strcmp(uri, LV2_UI__parent) == 0) parent = (*f)->data;
        if (std::strcmp(uri, LV2_UI__touch) == 0) touch = static_cast<const LV2UI_Touch*>((*f)->data);
        if (std::strcmp(uri, LV2_UI__resize) == 0) resize = static_cast<const LV2UI_Resize*>((*f)->data);
        if (std::strcmp(uri, LV2_URID__map) == 0) map = static_cast<const LV2_URID_Map*>((*f)->data);
    }
    if (touch && !touch->touch) touch = nullptr;
    if (resize && !resize->ui_resize) resize = nullptr;
    if (map && map->map) {
        auto uri = [this](const char* text) { return map->map(map->handle, text); };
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
    } else {
        map = nullptr;
    }
    // The plug-in starts at the first program; the host's port events follow.
    for (std::uint32_t i = 0; i < lv2port::kControlCount; ++i)
        stored[i] = params::kFactoryPrograms[0].values[i];
}

OrganUi* OrganUi::create(LV2UI_Write_Function write, LV2UI_Controller controller,
                         const LV2_Feature* const* features, LV2UI_Widget* widget) {
    if (!write) return nullptr;
    std::unique_ptr<OrganUi> ui(new OrganUi(write, controller, features));
    if (widget) *widget = nullptr;
    if (ui->parent) {
        // A headless frame is no window for the host to embed.
        ui->window.open(ui->parent);
        CFrame* frame = ui->window.getFrame();
        void* child = frame ? frame->getBackend().nativeWindow() : nullptr;
        if (!child) return nullptr;
        if (widget) *widget = child;
        const CRect& size = ui->window.getRect();
        if (ui->resize) ui->resize->ui_resize(ui->resize->handle, size.width(), size.height());
    }
    return ui.release();
}

OrganUi::~OrganUi() {
    // The child window goes before the top-level window around it.
    window.close();
    topLevel.reset();
}

void OrganUi::portEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer) {
    if (!buffer) return;
    if (format == 0) {
        if (!lv2port::isControlPort(port) || size != sizeof(float)) return;
        float value;
        std::memcpy(&value, buffer, sizeof value);
        const int index = lv2port::parameterOfPort(port);
        // Out of range goes to the nearest end; not a number keeps the step.
        const std::int32_t step = lv2port::stepOfPortValue(index, value);
        if (step >= 0) showStep(index, step);
    } else if (map && format == uris.eventTransfer && port == lv2port::kNotify && size >= sizeof(LV2_Atom)) {
        const auto* atom = static_cast<const LV2_Atom*>(buffer);
        if (atom->size <= size - sizeof(LV2_Atom)) receivePatchSet(atom);
    }
}

void OrganUi::receivePatchSet(const LV2_Atom* atom) {
    if ((atom->type != uris.object && atom->type != uris.blank) || atom->size < sizeof(LV2_Atom_Object_Body))
        return;
    const auto* object = reinterpret_cast<const LV2_Atom_Object*>(atom);
    if (object->body.otype != uris.patchSet) return;
    const LV2_Atom* property = nullptr;
    const LV2_Atom* value = nullptr;
    lv2_atom_object_get(object, uris.patchProperty, &property, uris.patchValue, &value, 0);
    if (!property || !value || property->type != uris.urid || property->size < sizeof(LV2_URID) ||
        value->type != uris.atomFloat || value->size < sizeof(float))
        return;
    const LV2_URID which = reinterpret_cast<const LV2_Atom_URID*>(property)->body;
    for (std::uint32_t i = 0; i < lv2port::kControlCount; ++i)
        if (uris.parameter[i] == which) {
            const int index = static_cast<int>(i);
            const std::int32_t step =
                lv2port::stepOfPortValue(index, reinterpret_cast<const LV2_Atom_Float*>(value)->body);
            if (step >= 0) showStep(index, step);
            return;
        }
}

void OrganUi::showStep(int index, std::int32_t step) {
    stored[index] = params::valueOf(index, step);
    window.setParameter(index, stored[index]);
}

float OrganUi::storedValue(int index) {
    return index >= 0 && index < static_cast<int>(lv2port::kControlCount) ? stored[index] : 0.0f;
}

void OrganUi::changedByUser(int index, float value) {
    if (index < 0 || index >= static_cast<int>(lv2port::kControlCount)) return;
    const std::int32_t step = params::stepOf(index, value);
    // The plug-in changes only on a new step: the same step again says nothing.
    if (step == params::stepOf(index, stored[index])) {
        window.setParameter(index, stored[index]);
        return;
    }
    const float portValue = lv2port::portValue(index, step);
    write(controller, lv2port::controlPort(index), sizeof portValue, 0, &portValue);
    showStep(index, step);
}

void OrganUi::beginEdit(long tag) {
    if (touch && tag >= 0 && tag < static_cast<long>(lv2port::kControlCount))
        touch->touch(touch->handle, lv2port::controlPort(static_cast<int>(tag)), true);
}

void OrganUi::endEdit(long tag) {
    if (touch && tag >= 0 && tag < static_cast<long>(lv2port::kControlCount))
        touch->touch(touch->handle, lv2port::controlPort(static_cast<int>(tag)), false);
}

int OrganUi::idle() {
    if (topLevel && topLevel->closeRequested()) {
        hide();
        closedByUser = true;
    }
    if (closedByUser) return 1;
    window.idle();
    return 0;
}

int OrganUi::show() {
    if (parent || topLevel) return 0;
    const CRect& size = window.getRect();
    auto made = std::make_unique<TopLevelWindow>();
    if (!made->create(size.width(), size.height(), "Varnoxel")) return 1;
    topLevel = std::move(made);
    window.open(topLevel->handle());
    CFrame* frame = window.getFrame();
    if (!frame || !frame->getBackend().nativeWindow()) {
        hide();
        return 1;
    }
    closedByUser = false;
    return 0;
}

int OrganUi::hide() {
    if (parent) return 0;
    window.close();
    topLevel.reset();
    return 0;
}

}  // namespace lv2ui
