// The organ: two manuals and the pedals on one bank of tonewheels, with
// percussion, key click and the modulation effects, rendered in fixed point.
// Plain C++ types only: it is built from a configuration block, takes
// parameter steps and MIDI messages, renders into four float outputs and
// tells its owner what it must know through an OrganListener.
//
// One thread at a time: set-up calls while the audio is stopped, the rest on
// the audio thread. The owner decides how changes made on other threads
// reach it (see OrganListener::changesMayBeHandedOver).
#pragma once

#include <array>
#include <cstdint>

#include "config/config_keys.h"
#include "engine/control_ramps.h"
#include "engine/key_click.h"
#include "engine/modulation.h"
#include "engine/organ_listener.h"
#include "engine/organ_parameters.h"
#include "engine/output_conversion.h"
#include "engine/percussion.h"
#include "engine/setup_tables.h"
#include "engine/tonewheels.h"
#include "engine/voices.h"
#include "midi/event_queue.h"
#include "midi/keyboard_routing.h"
#include "midi/midi_message.h"
#include "engine/pitch_wheel.h"

class OrganInspector;

class Organ {
public:
    static constexpr int kOutputs = 4;  // manuals low (or both) band, manuals high band, pedals twice
    static constexpr float kStartSampleRate = 44100.0f;
    static constexpr int32_t kStartBlockSize = 1024;
    static constexpr int32_t kLargestBlock = 1048576;

    // Every parameter at step 1 with its engine work done, at 44100 Hz and
    // blocks of 1024; the owner then loads a program.
    Organ(const ConfigBlock& configuration, OrganListener& listener);
    ~Organ();
    Organ(const Organ&) = delete;
    Organ& operator=(const Organ&) = delete;

    // ---- Set-up, while the audio is stopped ----
    // A rate that is no positive finite number, or above 768 kHz, changes
    // nothing (false).
    bool setSampleRate(float rate);
    // A size of 0 or less changes nothing (false); one above kLargestBlock
    // is taken as kLargestBlock.
    bool setBlockSize(int32_t size);
    float sampleRate() const { return rate.sampleRate; }
    int32_t blockSize() const { return rate.blockSize; }
    // Suspend silences everything and drops the pending MIDI; resume asks
    // the owner for MIDI.
    void suspend();
    void resume();

    // ---- Parameters ----
    // The engine work of parameter `index` at `step` (clamped to its steps).
    void applyParameter(int index, int32_t step);
    // The step the engine last applied.
    int32_t parameterStep(int index) const { return param::isIndex(index) ? steps[index] : 0; }

    // ---- Audio thread ----
    // A message for the block to come; its frame is clamped to the block.
    void receiveMidi(const MidiMessage& message);
    // Renders `frames` frames (any number, also more than announced) into
    // the outputs, overwriting them; the messages fall due at their frames.
    void render(float* const outputs[kOutputs], int32_t frames);

    // The configuration as read, with the channels and the split as the
    // keyboard routing settled them.
    const ConfigBlock& configuration() const { return config; }

private:
    friend class OrganInspector;

    // ---- State, by subsystem ----

    // Quantities of the sample rate and the block size.
    struct Rate {
        float sampleRate = kStartSampleRate;
        int32_t blockSize = kStartBlockSize;
        double wheelScale = 0;
        double phaserLowBound = 0;
        int32_t shortDelay = 0;
        int32_t fastDampingQ31 = 0;
    };

    // The tonewheels, their tuning and levels, and the map of keys to wheels.
    struct Tones {
        int32_t bandGainQ28[tables::kBands] = {};
        int32_t levelCurveQ28[tables::kLevelGridPoints] = {};
        SineEntry sineTable[kSineTableSize] = {};
        ToneWheelBank wheels;
        tables::Tuning tuningInUse = tables::kEqualTemperament;
        int32_t foldLimit = wheel::kCount;
        KeySlot keySlots[key::kCount];
        int32_t footageScaleQ28[voice::kManualDrawbars] = {};
        int32_t tuningFactorQ30 = fx::kQ30One;
        int32_t crossoverWheel = 0;  // the first wheel of the high band
    };

    // A division kind's voices by phase.
    struct VoiceLists {
        IntrusiveList<Voice> attack, held, release;
    };

    // The voice pool, the held notes and what the voice start reads.
    struct Voices {
        Voice pool[voice::kPoolSize];
        HeldNote heldNotes[voice::kPoolSize];
        VoiceLists manual, pedal;
        IntrusiveList<Voice> free;
        IntrusiveList<HeldNote> freeHeldNotes;
        HeldNoteList heldNoteList[division::kCount];
        int32_t heldCount[division::kCount] = {};
        int32_t totalHeld = 0;
        int32_t pedalVoices = 0;  // not free: attacking, held or releasing
        bool sustain = false;
        bool velocitySensitive[division::kCount] = {};
        int32_t velocityGainQ30[division::kCount][128] = {};  // by velocity 0..127
        int32_t manualEnvelopeStepQ28 = 0;
        int32_t pedalEnvelopeStepQ28 = 0;

        // Every voice free (voice 0 at the head) and no note held.
        void reset();
    };

    // What a voice start gives its percussion voices.
    struct Percussion {
        PercussionSetting manual[2][voice::kManualPercussion];  // upper, lower
        PercussionSetting pedal[voice::kPedalPercussion];
        int32_t modeWord[2] = {};          // upper, lower
        uint32_t triggerWindowEnd[2] = {};  // per manual, in the clock's milliseconds
        double manualAttackStep = 0;
        double pedalAttackStep = 0;

        // Percussion voice 0..7 as numbered by the parameters.
        PercussionSetting& setting(int v) { return v < 4 ? manual[v / 2][v % 2] : pedal[v - 4]; }
    };

    struct Click {
        ClickSettings settings;
        double sweep = 0;  // cycles over the attack times 2^32
    };

    // The effect's settings and state and the routine of the current mode.
    struct Modulation {
        fx::ModulationState state;
        fx::ModulationRoutines routines = {};
        fx::ModulationRoutine routine = nullptr;
        int32_t centreQ30 = 0;
        int32_t spanQ30 = 0;
        int32_t depthQ30 = 0;
        int32_t depthShapeQ30 = 0;
        int32_t feedbackQ30 = 0;
        int32_t delayBits = 0;  // the delay lines hold 2^delayBits entries
        double delayScale = 0;  // 2^(32 - delayBits): one entry as a fraction of the line
    };

    // The block's integer channels: percussion of each band, the two manual
    // bands and the pedals, 2^bits words each.
    struct BlockBuffers {
        int32_t* lowPerc = nullptr;
        int32_t* highPerc = nullptr;
        int32_t* low = nullptr;
        int32_t* high = nullptr;
        int32_t* pedal = nullptr;
        int32_t bits = 0;
        int32_t size = 0;

        void clear(int32_t from, int32_t to);
    };

    // What the render loop carries from sample to sample.
    struct RenderState {
        struct Accumulators {
            int64_t low;
            int64_t high;
            int64_t lowPerc;
            int64_t highPerc;
            int64_t pedal;
        };
        Accumulators acc = {};
        // The accumulators of each sample of a run.
        struct RunAccumulators {
            int64_t low[wheel::kRun];
            int64_t high[wheel::kRun];
            int64_t lowPerc[wheel::kRun];
            int64_t highPerc[wheel::kRun];
            int64_t pedal[wheel::kRun];
        };
        RunAccumulators run = {};
        uint32_t sampleCounter = 0;
        uint64_t framesRendered = 0;  // since construction: the percussion trigger's clock
        int32_t masterGainQ30 = 0;
        int32_t wetGainQ30 = 0;
        int32_t dryGainQ30 = 0;
        bool gainsDue = true;  // the ramps moved: master, wet and dry gain follow at the next even sample
        output::BandRoutine bandRoutine = nullptr;
        float outputGain = 0;
        int32_t unwrittenFrames = 0;  // silent frames at the start of the piece, not yet written (-1: none)
    };

    // The MIDI side: the queue of events due in this block and the routing.
    struct Midi {
        EventQueue queue;
        uint32_t horizon = EventQueue::kInitialHorizon;
        KeyboardRouting routing;
        PitchWheel pitchWheel;
    };

    OrganListener& listener;
    ConfigBlock config;
    int32_t steps[param::kCount] = {};
    Rate rate;
    Tones tones;
    RampBank ramps;
    Voices voices;
    Percussion percussion;
    Click click;
    Modulation modulation;
    BlockBuffers buffers;
    RenderState renderState;
    Midi midi;

    // ---- Set-up (organ.cpp) ----
    void initialise();
    void buildTables();
    void applyKeyClickSet();
    void growBuffers();
    fx::DelayEntry* allocateDelayLine(fx::DelayEntry* old);
    int32_t* allocateSampleBuffer(int32_t* old);
    void freeBuffers();
    void resetSound();
    void buildWheelFrequencies(tables::Tuning tuning);
    void buildKeyMap(int foldLimit);
    void assignWheelLevels();
    void assignBands(int crossover);
    void buildRouting();
    void buildVelocityGains();

    // ---- Engine work of the parameters (organ_parameter_work.cpp) ----
    using EngineWork = void (Organ::*)(int index);
    static const std::array<EngineWork, param::kCount> kEngineWork;
    int32_t step(int index) const { return steps[index]; }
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

    // ---- MIDI (organ_midi.cpp) ----
    void queueEvent(uint32_t time, int32_t code, int32_t value);
    void dispatchEvent(int32_t code, int32_t value);
    int keyOf(int division, int32_t value) const;  // the key number after the division's transposition
    void keyDown(int division, int32_t value);
    void keyUp(int division, int32_t value);
    void drawbarFromController(int parameter, int32_t controllerValue);

    // ---- Voices (organ_voices.cpp) ----
    static uint8_t mixFormOf(const Voice& v, int crossover);
    void noteOn(KeySlot& slot, int division, int note, int32_t gain);
    void noteOff(KeySlot& slot, int division);
    void releaseVoice(Voice* v);
    void endVoice(Voice* v);
    void sustainOff();
    void resetVoices();
    void setupPercussion(Voice& v, int division);

    // ---- Render loop (organ_render.cpp, voice_mixing.cpp) ----
    void renderFrames(int32_t blockOffset, int32_t count);
    void renderSamples(int32_t from, int32_t to);
    void controlSample(uint32_t counter);  // the ramps, the gains and the hand-over point
    void skipControls(int32_t samples);    // controlSample for samples in a row, idle stretches skipped
    template <bool kManual>
    void renderDivision(VoiceLists& lists, int32_t envelopeStep);
    // Runs: samples between control points (no ramp moving, no event, no
    // hand-over inside) rendered wheel by wheel and voice by voice. The
    // length of the run from this sample, at most `limit`: up to the first
    // attack that completes and through the first release that ends. An
    // attack that completes in this very sample moves to held first, as in
    // renderDivision.
    int32_t runLength(int32_t limit);
    // The run's wheels and voices into renderState.run.
    void renderRun(int32_t length);
    template <bool kManual>
    void renderDivisionRun(VoiceLists& lists, int32_t envelopeStep, int32_t length);
    fx::ModulationControls modulationControls() const;
};
