// The library's exported entry. Hosts look up "VSTPluginMain" first and
// "main" on old hosts; both names lead here.
#include "plugin/organ_plugin.h"

#ifdef VARNOXEL_CHANGES_AT_THE_CALL
// The tests' reference build of the plug-in.
constexpr OrganPlugin::ChangeTiming kChangeTiming = OrganPlugin::ChangeTiming::atTheCall;
#else
constexpr OrganPlugin::ChangeTiming kChangeTiming = OrganPlugin::ChangeTiming::handedOver;
#endif

#if defined(_WIN32)
#define VARNOXEL_EXPORT
#else
#define VARNOXEL_EXPORT __attribute__((visibility("default")))
#endif

extern "C" VARNOXEL_EXPORT AEffect* VSTCALLBACK VSTPluginMain(audioMasterCallback audioMaster) {
    if (audioMaster == nullptr || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    return (new OrganPlugin(audioMaster, kChangeTiming))->getAeffect();
}

#if !defined(_WIN32)
// A C++ function named main must return int, so the second name is an alias
// made by the assembler; the Windows build exports it from the .def file.
asm(".globl main\n\t.type main, @function\n\t.set main, VSTPluginMain");
#endif
