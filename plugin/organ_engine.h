// The organ: all sound and parameter state of one instance, and the host's
// view of it. The subsystems add their state and operations in their own
// sections; the member operations are defined in the files of their folder.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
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
public:
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    void setProgram(VstInt32 program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
    bool copyProgram(VstInt32 destination) override;

    // A parameter's setter comes in two halves because a change and its
    // effect on the sound happen on different threads. The shown-value work
    // is pure: it turns a step into the engineering value the display prints
    // and runs inside setParameter on the caller's thread. The engine work
    // applies the stored step to the sound and runs on the audio thread only,
    // from applyPendingChanges; a row without engine work holds nullptr.
    using ShownWork = VstInt32 (OrganEngine::*)(VstInt32 index, VstInt32 step) const;
    using EngineWork = void (OrganEngine::*)(VstInt32 index);
    using Formatter = void (OrganEngine::*)(char* text, VstInt32 index) const;
    struct ParameterSetter {
        ShownWork shown;
        EngineWork engine;
    };
    struct ParameterDescriptor {
        ParameterSetter setter;
        float max;  // the highest step; the parameter has max + 1 steps
        const char* name;
        const char* label;
        Formatter formatter;
    };
    static const ParameterDescriptor parameterTable[kNumParameters];

    static constexpr int kProgramNameSize = 24;  // terminating zero included
    struct ProgramRecord {
        float values[kNumParameters];
        char name[kProgramNameSize];
    };
    static const std::array<ProgramRecord, kNumPrograms> factoryPrograms;

    // Display texts are at most 9 characters.
    static constexpr int kDisplayTextSize = 10;

    // A set of parameter indices.
    struct ParameterSet {
        static constexpr int kWords = (kNumParameters + 31) / 32;
        std::uint32_t words[kWords] = {};
        bool contains(VstInt32 index) const { return (words[index >> 5] >> (index & 31)) & 1u; }
        bool empty() const {
            for (std::uint32_t word : words)
                if (word != 0) return false;
            return true;
        }
    };

    // Makes program p current and applies all 74 of its values through the
    // virtual setParameter, so that an editor follows.
    void loadProgram(VstInt32 program);

    // Audio thread: runs the engine work of every parameter changed since the
    // last call, in the order of a program load.
    void applyPendingChanges();
    // The parameters changed since the last call; the set is emptied.
    ParameterSet takePendingChanges();

    // Read-only views for diagnostics and tools; indices outside 0..73 give
    // "" and 0.
    static const char* parameterName(VstInt32 index);
    float parameterValue(VstInt32 index) const;
    VstInt32 parameterStep(VstInt32 index) const;
    VstInt32 parameterShown(VstInt32 index) const;
    // Writes at most kDisplayTextSize bytes, terminating zero included.
    void formatParameterDisplay(VstInt32 index, char* text) const;
    const char* programName(VstInt32 program) const;  // "" outside 0..31
    const char* currentProgramName() const { return programName(curProgram.load(std::memory_order_relaxed)); }

protected:
    // Construction: every step and shown value 1; then every setter once
    // on those steps; then the factory bank and program 0.
    void resetParameterState();
    void runEverySetterOnce();
    void fillProgramBank();

    // Shared between the host's threads and the audio thread: every entry is
    // one word, written and read whole.
    std::atomic<float> paramValue[kNumParameters];
    std::atomic<VstInt32> paramStep[kNumParameters];
    std::atomic<VstInt32> paramShown[kNumParameters];
    // While on, a change runs its setter even when the step stays.
    std::atomic<bool> forceSetters{false};

    // The bank; values are written by the change path on either thread,
    // names only by the host's program calls.
    struct BankProgram {
        std::atomic<float> values[kNumParameters];
        char name[kProgramNameSize];
    };
    BankProgram programs[kNumPrograms];

private:
    // Shown-value work of the rows.
    VstInt32 shownStep(VstInt32 index, VstInt32 step) const;
    VstInt32 shownDecay(VstInt32 index, VstInt32 step) const;
    VstInt32 shownPercent(VstInt32 index, VstInt32 step) const;
    VstInt32 shownVibSpeed(VstInt32 index, VstInt32 step) const;
    VstInt32 shownVibDepth(VstInt32 index, VstInt32 step) const;
    VstInt32 shownVibDelay(VstInt32 index, VstInt32 step) const;
    VstInt32 shownManualAttack(VstInt32 index, VstInt32 step) const;
    VstInt32 shownPedalAttack(VstInt32 index, VstInt32 step) const;
    VstInt32 shownClickFrequency(VstInt32 index, VstInt32 step) const;
    VstInt32 shownCrossover(VstInt32 index, VstInt32 step) const;
    VstInt32 shownTrim(VstInt32 index, VstInt32 step) const;
    VstInt32 shownTune(VstInt32 index, VstInt32 step) const;

    // Display formatters of the rows; each reads paramShown only.
    void formatDrawbar(char* text, VstInt32 index) const;
    void formatFootage(char* text, VstInt32 index) const;
    void formatInteger(char* text, VstInt32 index) const;
    void formatTenths(char* text, VstInt32 index) const;
    void formatHundredths(char* text, VstInt32 index) const;
    void formatThousandths(char* text, VstInt32 index) const;
    void formatOnOff(char* text, VstInt32 index) const;
    void formatPercussionMode(char* text, VstInt32 index) const;
    void formatOneDecimal(char* text, VstInt32 index) const;
    void formatModulationMode(char* text, VstInt32 index) const;
    void formatWheelSet(char* text, VstInt32 index) const;

    // The change path's stores of a new step, and its mark for the audio
    // thread.
    void storeStep(VstInt32 index, VstInt32 step);
    void markChanged(VstInt32 index);
    void storeCurrentValues();
    bool currentValuesDifferFromProgram() const;

    // Changed parameters, one bit each, set with release by the change path
    // and taken with acquire by the audio thread.
    std::atomic<std::uint32_t> pendingChanges[ParameterSet::kWords] = {};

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
