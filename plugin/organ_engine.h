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
#include "engine/control_ramps.h"
#include "engine/key_click.h"
#include "engine/modulation.h"
#include "engine/percussion.h"
#include "engine/setup_tables.h"
#include "engine/tonewheels.h"
#include "engine/voices.h"
#include "midi/deferred_reports.h"
#include "midi/event_queue.h"
#include "midi/keyboard_routing.h"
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
public:
    VstInt32 processEvents(VstEvents* events) override;
    // Shows the reports the audio thread recorded, on calls that hosts make
    // from their user-interface thread, then answers as the base does.
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

protected:
    // Queues one event; a full pool drops it and records the report.
    void AddEvNode(uint32_t time, int32_t code, int32_t value);
    // Routing and pitch wheel from the configuration (construction).
    void buildRouting();
    void setupPitchWheel();
    void buildVelocityGains();
    // The actions of the key codes and the controller codes.
    int keyOf(int division, int32_t value) const;  // the key number after the division's transposition
    void keyDown(int division, int32_t value);
    void keyUp(int division, int32_t value);
    void drawbarFromController(int parameter, int32_t controllerValue);
    void setParameterFromController(int parameter, int32_t controllerValue);
    void loadProgramFromMidi(int32_t program);

    EventQueue eventQueue;
    uint32_t eventHorizon = EventQueue::kInitialHorizon;
    KeyboardRouting routing;
    PitchWheel pitchWheel;
    // Velocity gain (Q30) of every velocity 0..127 for each division.
    int32_t velocityGainQ30[division::kCount][128] = {};
    DeferredReports reports;

    // ---- Engine: setup, render loop, tonewheels, voices (engine/) ----
public:
    void setSampleRate(float sampleRate) override;
    void setBlockSize(VstInt32 blockSize) override;

    // The end-of-block routines over the engine's integer channels. The
    // modulation routine adds the percussion and applies the effect in place;
    // the output routine converts the two manual channels for the host.
    using ModulationRoutine = void (OrganEngine::*)(int32_t* low, int32_t* high, const int32_t* lowEnd,
                                                    const int32_t* lowPerc, const int32_t* highPerc,
                                                    int32_t count);
    using OutputRoutine = void (OrganEngine::*)(float* out0, float* out1, const int32_t* in0,
                                                const int32_t* in1, const int32_t* inEnd);
    void modulationOff(int32_t* low, int32_t* high, const int32_t* lowEnd, const int32_t* lowPerc,
                       const int32_t* highPerc, int32_t count);
    void joinOutputs(float* out0, float* out1, const int32_t* in0, const int32_t* in1, const int32_t* inEnd);
    void splitOutputs(float* out0, float* out1, const int32_t* in0, const int32_t* in1, const int32_t* inEnd);
    // Output 2 and, the same, output 3 from the pedal channel.
    void convertPedal(float* out2, float* out3, const int32_t* in, int32_t count);

protected:
    // A parameter's current step, shown value and normalised value, as the
    // change path stored them last.
    int32_t currentStep(int index) const { return paramStep[index].load(std::memory_order_relaxed); }
    int32_t currentShown(int index) const { return paramShown[index].load(std::memory_order_relaxed); }
    float currentValue(int index) const { return paramValue[index].load(std::memory_order_relaxed); }

    // The engine work of each parameter (the engine half of its setter, in
    // the parameter table): its step into engine values.
    void applyDrawbar(int index);
    void applyVelocitySwitch(int index);
    void applyPercussionSwitch(int index);
    void applyPercussionMode(int index);
    void applyPercussionHarmonic(int index);
    void applyPercussionLevel(int index);
    void applyPercussionDecay(int index);
    void applyClickSwitch(int index);
    void applyClickLevel(int index);
    void applyVibMode(int index);
    void applyVibMix(int index);
    void applyVibSpeed(int index);
    void applyVibDepth(int index);
    void applyVibDelay(int index);
    void applyManualAttackRelease(int index);
    void applyClickFrequency(int index);
    void applyClickAux(int index);
    void applyCrossoverSwitch(int index);
    void applyCrossoverFrequency(int index);
    void applyPedalAttackRelease(int index);
    void applyDrawbarTrim(int index);
    void applyWheelMode(int index);
    void applyTune(int index);

    // Construction steps of the engine, in the order the constructor calls them.
    void initialiseEngineState();  // tuning, counters, buffers, ramps, pitch, output gain, key links
    void buildEngineTables();      // after the first setSampleRate: reset, curve, sine, levels, clicks
    void applyKeyClickSet();

    // Buffers: grow only, report and end the process when memory runs out.
    void growBuffers();
    fx::DelayEntry* AllocDlyLn(fx::DelayEntry* old);
    int32_t* AllocSmplBfr(int32_t* old);
    void freeBuffers();

    // The sound state back to silence (construction and suspend).
    void resetEngine();

    // Tonewheels.
    void buildWheelFrequencies(tables::Tuning tuning);
    void buildKeyMap(int foldLimit);
    void assignWheelLevels();
    void assignBands(int crossover);

    // Voices.
    static uint8_t mixFormOf(const Voice& v, int crossover);
    void noteOn(KeySlot& slot, int division, int note, int32_t gain);
    void noteOff(KeySlot& slot, int division);
    void releaseVoice(Voice* v);
    void endVoice(Voice* v);
    void sustainOff();
    void resetVoices();
    void renderManualVoices();
    void renderPedalVoices();

    // Render loop.
    void renderFrames(int32_t blockOffset, int32_t count);
    void renderSamples(int32_t from, int32_t to);
    void controlSample(uint32_t counter);  // the ramps, the gains and the hand-over of changes
    void clearBlockBuffers(int32_t from, int32_t to);
    void dispatchEvent(int32_t code, int32_t value);

    // Sample-rate quantities.
    double inverseRate = 0;
    double samplesPerMs = 0;
    double wheelScale = 0;
    double phaserLowBound = 0;
    double phaserHighBound = 0;
    int32_t shortDelay = 0;
    int32_t fastDampingQ31 = 0;

    // Tone tables.
    int32_t bandGainQ28[tables::kBands] = {};
    int32_t levelCurveQ28[tables::kLevelGridPoints] = {};
    int32_t foldLimit = wheel::kCount;
    tables::Tuning tuningInUse = tables::kEqualTemperament;
    SineEntry sineTable[kSineTableSize] = {};
    ToneWheelBank wheels;
    int32_t footageScaleQ28[voice::kManualDrawbars] = {};
    int32_t tuningFactorQ30 = fx::kQ30One;
    int32_t crossoverWheel = 0;  // the first wheel of the high band

    // Control ramps.
    RampBank ramps;

    // Percussion and click settings (written by the calculators).
    PercussionSetting manualPercussion[2][voice::kManualPercussion];  // upper, lower
    PercussionSetting pedalPercussion[voice::kPedalPercussion];
    PercussionSetting& percussionSetting(int s) { return s < 4 ? manualPercussion[s / 2][s % 2] : pedalPercussion[s - 4]; }
    int32_t percussionModeWord[2] = {};  // upper, lower
    ClickSettings clickSettings;
    double clickSweep = 0;  // cycles over the attack times 2^32
    double manualAttackStep = 0;
    double pedalAttackStep = 0;
    int32_t manualEnvelopeStepQ28 = 0;
    int32_t pedalEnvelopeStepQ28 = 0;

    // Phaser values (Q30).
    int32_t phaserCentreQ30 = 0;
    int32_t phaserSpanQ30 = 0;
    int32_t phaserDepthQ30 = 0;
    int32_t depthShapeQ30 = 0;
    int32_t phaserFeedbackQ30 = 0;

    // Buffers. The delay lines hold 2^delayBits entries; the block buffers
    // (percussion and the three integer channels) 2^blockBits words.
    fx::DelayLines delayLines;
    int32_t delayBits = 0;
    uint32_t delayStep = 0;  // 2^(32 - delayBits): one entry as a fraction of the line
    double delayScale = 0;
    int32_t* lowPercBuffer = nullptr;
    int32_t* highPercBuffer = nullptr;
    int32_t* lowBuffer = nullptr;
    int32_t* highBuffer = nullptr;
    int32_t* pedalBuffer = nullptr;
    int32_t blockBits = 0;
    int32_t blockBufferSize = 0;

    // Render state.
    struct Accumulators {
        int64_t low;
        int64_t high;
        int64_t lowPerc;
        int64_t highPerc;
        int64_t pedal;
    };
    Accumulators acc = {};
    uint32_t sampleCounter = 0;
    uint64_t framesRendered = 0;  // since construction: the percussion trigger's clock
    int32_t masterGainQ30 = 0;
    int32_t wetGainQ30 = 0;
    int32_t dryGainQ30 = 0;
    ModulationRoutine modulationRoutine = nullptr;
    OutputRoutine outputRoutine = nullptr;
    float outputGain = 0;
    int32_t unwrittenFrames = 0;  // silent frames at the start of the piece, not yet written as zeros (-1: none)
    bool gainsDue = true;  // the ramps moved: master, wet and dry gain follow at the next even sample

    // Keyboard and voices.
    KeySlot keySlots[key::kCount];
    Voice voices[voice::kPoolSize];
    HeldNote heldNotes[voice::kPoolSize];
    IntrusiveList<Voice> manualAttack, manualHeld, manualRelease;
    IntrusiveList<Voice> pedalAttack, pedalHeld, pedalRelease;
    IntrusiveList<Voice> freeVoices;
    IntrusiveList<HeldNote> freeHeldNotes;
    HeldNoteList heldNoteList[division::kCount];
    int32_t heldCount[division::kCount] = {};
    int32_t totalHeld = 0;
    int32_t pedalVoices = 0;  // not free: attacking, held or releasing
    bool sustain = false;
    bool velocitySensitive[division::kCount] = {};

    // ---- Engine: percussion, key click, modulation (engine/) ----
protected:
    // (Declared by the engine core for the voice start and the block end;
    // the effects work owns them from here.)
    // A new voice's percussion; voice start calls it once the division's
    // held count includes the voice and before its held note is entered.
    void setupPercussion(Voice& v, int division);
    uint32_t triggerWindowEnd[2] = {};  // per manual, in the clock's milliseconds
    // Off, Phz8, Phz12, DlyLn by VibMode.
    static const ModulationRoutine modulationModeTable[4];
    // Suspend clears the phaser stages.
    void clearModulationState();

public:
    void modulationPhz8(int32_t* low, int32_t* high, const int32_t* lowEnd, const int32_t* lowPerc,
                        const int32_t* highPerc, int32_t count);
    void modulationPhz12(int32_t* low, int32_t* high, const int32_t* lowEnd, const int32_t* lowPerc,
                         const int32_t* highPerc, int32_t count);
    void modulationDlyLn(int32_t* low, int32_t* high, const int32_t* lowEnd, const int32_t* lowPerc,
                         const int32_t* highPerc, int32_t count);

protected:
    // What the effects read for a block: the VibSpeed, VibDepth and VibDelay
    // ramps, the phaser values and the VibMix gains.
    fx::ModulationControls modulationControls() const;
    uint32_t lfoPhase = 0;  // shared by the three effects; stands still under Off
    fx::PhaserState phaser = {};
};
