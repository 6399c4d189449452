// The built plug-in loaded by path and driven through its effect record, with
// a host callback that keeps every call and the headless surface the editor
// announces when it has no window.
#pragma once

#include <dlfcn.h>

#include <mutex>
#include <vector>

#include "vst/aeffect.h"
#include "vst/headless_surface.h"

// Opens the plug-in library, calls its entry point and passes requests on through the AEffect
// record that comes back. In the other direction the plug-in calls a static function, which finds
// its object through the record's user field, or through current while that field is not yet set,
// and logs the call under the mutex. Ask loaded() before anything else: dispatch, setParameter and
// getParameter use the record without a null check.
class DirectPlugin {
public:
    struct Call {
        VstInt32 opcode;
        VstInt32 index;
        float opt;
    };

    DirectPlugin() {
        library = dlopen(VARNOXEL_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        auto entry =
            library ? reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(library, "VSTPluginMain"))
                    : nullptr;
        // Has to be set before the entry point runs, because the plug-in may call back from inside
        // it.
        current = this;
        if (entry) effect = entry(callback);
        if (effect) effect->user = this;
    }
    ~DirectPlugin() {
        // effClose runs code of the library, so it must come before dlclose.
        if (effect) dispatch(effClose);
        if (library) dlclose(library);
        // A later object may have taken current over; then it stays.
        if (current == this) current = nullptr;
    }
    DirectPlugin(const DirectPlugin&) = delete;
    DirectPlugin& operator=(const DirectPlugin&) = delete;

    bool loaded() const { return effect != nullptr; }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr) {
        return effect->dispatcher(effect, opcode, index, value, ptr, 0.0f);
    }
    void setParameter(VstInt32 index, float value) { effect->setParameter(effect, index, value); }
    float getParameter(VstInt32 index) { return effect->getParameter(effect, index); }

    VarnoxelHeadlessSurface* headlessSurface() {
        std::lock_guard<std::mutex> lock(mutex);
        return surface;
    }
    // Returns a copy, so a caller can walk it while other threads go on logging.
    std::vector<Call> calls() {
        std::lock_guard<std::mutex> lock(mutex);
        return log;
    }

private:
    static VstIntPtr callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr, void* ptr,
                              float opt) {
        // Calls from the constructor come before the record is ours.
        DirectPlugin* self = effect && effect->user ? static_cast<DirectPlugin*>(effect->user) : current;
        if (self) {
            std::lock_guard<std::mutex> lock(self->mutex);
            self->log.push_back({opcode, index, opt});
            // Keeps the last pointer announced; an announcement with null clears it. The surface
            // belongs to the plug-in.
            if (opcode == kAudioMasterVendorSpecific && index == kVarnoxelHeadlessSurface)
                self->surface = static_cast<VarnoxelHeadlessSurface*>(ptr);
        }
        return opcode == audioMasterVersion ? 2400 : 0;
    }

    static inline DirectPlugin* current = nullptr;
    void* library = nullptr;
    AEffect* effect = nullptr;
    // Guards log and surface.
    std::mutex mutex;
    std::vector<Call> log;
    VarnoxelHeadlessSurface* surface = nullptr;
};
