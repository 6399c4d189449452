// The organ: all sound and parameter state of one instance, and the host's
// view of it. The subsystems add their state and operations in their own
// sections; the member operations are defined in the files of their folder.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/config_stand_in.h"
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

    // ---- Configuration and diagnostics (config/) ----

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
    // ---- until the parameter path is merged: a minimal stand-in ----
public:
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
protected:
    void loadProgram(int32_t program);
    void applyPendingParameterChanges() {}
    int32_t stepOf(int index) const { return standInStep[index]; }
    int32_t shownOf(int index) const { return standInShown[index]; }
    float valueOf(int index) const { return standInValue[index]; }
    void runEngineWork(int index);
    int32_t standInStep[kNumParameters] = {};
    int32_t standInShown[kNumParameters] = {};
    float standInValue[kNumParameters] = {};
    ConfigBlock configBlock;
    // ---- end of the stand-in ----

    // The engine work of each parameter: its step into engine values.
    using EngineWork = void (OrganEngine::*)(int index);
    static const EngineWork engineWork[kNumParameters];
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
