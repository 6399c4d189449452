// The library's exported entry: the descriptor of the organ and its state
// interface, each call handed to OrganLv2.
#include <lv2/urid/urid.h>

#include <cstring>
#include <new>

#include "lv2/organ_lv2.h"

namespace {

// The handle must be the pointer that instantiate returned; the cast cannot check it.
OrganLv2* organOf(LV2_Handle handle) { return static_cast<OrganLv2*>(handle); }

// The configuration file lies in the bundle's folder; a path without its
// closing separator gets one.
ModuleFiles filesInBundle(const char* bundlePath) {
    if (bundlePath == nullptr || bundlePath[0] == 0) return ModuleFiles::withoutPaths();
    const std::size_t length = std::strlen(bundlePath);
    if (bundlePath[length - 1] == '/') return ModuleFiles::beside(bundlePath);
    char folder[kPathFieldSize + 1];
    // Room is needed for the added separator and the zero. A path that is too long is given up,
    // not cut, since a cut one would name another folder.
    if (length + 2 > sizeof folder) return ModuleFiles::withoutPaths();
    std::memcpy(folder, bundlePath, length);
    folder[length] = '/';
    folder[length + 1] = 0;
    return ModuleFiles::beside(folder);
}

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char* bundlePath,
                       const LV2_Feature* const* features) {
    const LV2_URID_Map* map = nullptr;
    // The host's feature list ends with a null pointer, and the list itself may be null.
    for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp((*f)->URI, LV2_URID__map) == 0) map = static_cast<const LV2_URID_Map*>((*f)->data);
    // The organ cannot be built without the host's URID mapping; a null handle tells the host that
    // instantiation failed.
    if (map == nullptr || map->map == nullptr) return nullptr;
    return new OrganLv2(rate, *map, features, filesInBundle(bundlePath));
}

void connectPort(LV2_Handle h, uint32_t port, void* data) { organOf(h)->connectPort(port, data); }
void activate(LV2_Handle h) { organOf(h)->activate(); }
void run(LV2_Handle h, uint32_t frames) { organOf(h)->run(frames); }
void deactivate(LV2_Handle h) { organOf(h)->deactivate(); }
// Ends the ownership that began with the new in instantiate; the handle is invalid from here on.
void cleanup(LV2_Handle h) { delete organOf(h); }

LV2_State_Status save(LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t,
                      const LV2_Feature* const*) {
    return organOf(h)->save(store, handle);
}

LV2_State_Status restore(LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                         uint32_t, const LV2_Feature* const*) {
    return organOf(h)->restore(retrieve, handle);
}

const void* extensionData(const char* uri) {
    // Static because the host uses the returned pointer after this call has ended.
    static const LV2_State_Interface kState = {save, restore};
    if (std::strcmp(uri, LV2_STATE__interface) == 0) return &kState;
    return nullptr;
}

// The order of these entries is fixed by LV2_Descriptor.
const LV2_Descriptor kDescriptor = {lv2port::kPluginUri, instantiate, connectPort,  activate, run,
                                    deactivate,          cleanup,     extensionData};

}  // namespace

const LV2_Descriptor& OrganLv2::descriptor() { return kDescriptor; }

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    // Hosts count the index up from 0 until they get null, so this announces a single plug-in.
    return index == 0 ? &kDescriptor : nullptr;
}
