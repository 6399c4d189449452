// The organ: all sound and parameter state of one instance, and the host's
// view of it. The subsystems add their state and operations in their own
// sections; the member operations are defined in the files of their folder.
#pragma once

#include <cstdio>

#include "config/config_keys.h"
#include "config/config_paths.h"
#include "vst/audio_effect_x.h"

constexpr VstInt32 kNumPrograms = 32;
constexpr VstInt32 kNumParameters = 74;
constexpr VstInt32 kUniqueId = 0x7A513437;  // 'zQ47'

class OrganEngine : public AudioEffectX {
public:
    explicit OrganEngine(audioMasterCallback audioMaster);
    ~OrganEngine() override;

    // Audio.
    void process(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void suspend() override;
    void resume() override;

    // Identity and capabilities.
    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;
    VstInt32 canDo(char* text) override;

    // ---- Parameters and programs (params/) ----

    // ---- Configuration and diagnostics (config/) ----
protected:
    // Builds the paths beside the library and reads the configuration file.
    void readConfiguration();
    void openDebugLog();
    void writeDump();
    void closeDebugLog();

    ConfigBlock configBlock;
    // Empty when the library's folder gives no path that fits.
    char configFilePath[kPathFieldSize] = {};
    char debugLogPath[kPathFieldSize] = {};
    char dumpFilePath[kPathFieldSize] = {};
    std::FILE* debugLog = nullptr;

public:
    // A configuration value in its stored unit, as read from the file and,
    // once construction is done, as the routing build adjusted it.
    std::int32_t configValue(ConfigKey key) const { return configBlock[key]; }

    // ---- Event queue and keyboard routing (midi/) ----

    // ---- Engine: setup, render loop, tonewheels, voices (engine/) ----

    // ---- Engine: percussion, key click, modulation (engine/) ----
};
