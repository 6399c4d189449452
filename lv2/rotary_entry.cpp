// The cabinet library's exported entry: its descriptor, each call handed to
// RotaryLv2.
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <cstring>

#include "lv2/rotary_lv2.h"

namespace {

RotaryLv2* cabinetOf(LV2_Handle handle) { return static_cast<RotaryLv2*>(handle); }

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features) {
    const LV2_URID_Map* map = nullptr;
    for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp((*f)->URI, LV2_URID__map) == 0) map = static_cast<const LV2_URID_Map*>((*f)->data);
    if (map == nullptr || map->map == nullptr) return nullptr;
    return new RotaryLv2(rate, *map);
}

void connectPort(LV2_Handle h, uint32_t port, void* data) { cabinetOf(h)->connectPort(port, data); }
void activate(LV2_Handle h) { cabinetOf(h)->activate(); }
void run(LV2_Handle h, uint32_t frames) { cabinetOf(h)->run(frames); }
void deactivate(LV2_Handle) {}
void cleanup(LV2_Handle h) { delete cabinetOf(h); }
const void* extensionData(const char*) { return nullptr; }

const LV2_Descriptor kDescriptor = {
    lv2rotary::kPluginUri, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData};

}  // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}
