// The built plug-in loaded with dlopen and one instance of it, driven only
// through its effect record and dispatcher, as a host drives it.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vst/aeffect.h"

class LoadedPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        library = dlopen(VARNOXEL_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        auto entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(library, "VSTPluginMain"));
        ASSERT_NE(entry, nullptr);
        effect = entry(hostCallback);
        ASSERT_NE(effect, nullptr);
    }
    void TearDown() override {
        if (effect) dispatch(effClose);
        if (library) dlclose(library);
    }

public:
    static VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
        return opcode == audioMasterVersion ? 2400 : 0;
    }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    void set(VstInt32 index, float value) { effect->setParameter(effect, index, value); }
    float get(VstInt32 index) { return effect->getParameter(effect, index); }

    // The text an opcode writes into a buffer filled with a marker, and
    // whether it wrote past bytes (zero included).
    struct Text {
        std::string text;
        bool overran;
    };
    Text textOf(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, std::size_t bytes = 10) {
        char buffer[64];
        std::memset(buffer, '#', sizeof buffer);
        dispatch(opcode, index, value, buffer);
        Text t;
        t.overran = buffer[bytes] != '#';
        buffer[sizeof buffer - 1] = 0;
        t.text = buffer;
        return t;
    }
    std::string display(VstInt32 index) { return textOf(effGetParamDisplay, index).text; }
    std::string programName() { return textOf(effGetProgramName, 0, 0, 24).text; }
    VstIntPtr program() { return dispatch(effGetProgram); }

    void* library = nullptr;
    AEffect* effect = nullptr;
};
