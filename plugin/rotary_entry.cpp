// The cabinet library's exported entry. Hosts look up "VSTPluginMain" first
// and "main" on old hosts; both names lead here.
#include "plugin/rotary_plugin.h"

#if defined(_WIN32)
#define VARNOXEL_EXPORT
#else
#define VARNOXEL_EXPORT __attribute__((visibility("default")))
#endif

extern "C" VARNOXEL_EXPORT AEffect* VSTCALLBACK VSTPluginMain(audioMasterCallback audioMaster) {
    if (audioMaster == nullptr || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    return (new RotaryPlugin(audioMaster))->getAeffect();
}

#if !defined(_WIN32)
// A C++ function named main must return int, so the second name is an alias
// made by the assembler; the Windows build exports it from the .def file.
asm(".globl main\n\t.type main, @function\n\t.set main, VSTPluginMain");
#endif
