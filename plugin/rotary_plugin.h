// The cabinet as a VST 2 effect: the one class that knows the interface for
// it. It converts the host's normalized values to the cabinet's plain values
// (rotary/parameters.h), hands parameter changes from the host's threads to
// the audio thread, and splits each block at its MIDI events' frames, so
// that a speed switch takes effect at the sample of its event.
#pragma once

#include <atomic>
#include <cstdint>

#include "handover/change_ring.h"
#include "platform/out_of_memory.h"
#include "rotary/cabinet.h"
#include "rotary/parameters.h"
#include "vst/audio_effect_x.h"

class RotaryEditor;

class RotaryPlugin : public AudioEffectX, public platform::ReportsOutOfMemory {
public:
    static constexpr VstInt32 kUniqueId = 0x7A513452;  // 'zQ4R'
    static constexpr int kPrograms = 4;
    static constexpr int kProgramNameSize = 24;  // with the terminating zero
    // MIDI events kept for one block; a host sends a handful.
    static constexpr int kMaxEvents = 4096;

    explicit RotaryPlugin(audioMasterCallback audioMaster);
    ~RotaryPlugin() override;

    // The editor's window, which the plug-in's editor entry shows.
    RotaryEditor* rotaryEditor() const { return window; }

    // The cabinet itself, for tests.
    const rotary::Cabinet& core() const { return cabinet; }
    // The plain value the host reads back.
    float plainValue(int index) const;
    // MIDI events that found the block's list full since the last call.
    std::uint32_t takeDroppedEvents() { return droppedEvents.exchange(0, std::memory_order_relaxed); }

    // Audio thread.
    VstInt32 processEvents(VstEvents* events) override;
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void process(float** inputs, float** outputs, VstInt32 sampleFrames) override;

    // Set-up.
    void setSampleRate(float rate) override;
    void setBlockSize(VstInt32 size) override;
    void suspend() override;
    void resume() override;

    // Parameters and programs.
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    VstInt32 getProgram() override;
    void setProgram(VstInt32 program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
    bool copyProgram(VstInt32 destination) override;

    // Identity and capabilities.
    bool getInputProperties(VstInt32 index, VstPinProperties* properties) override;
    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
    VstPlugCategory getPlugCategory() override { return kPlugCategEffect; }
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;
    VstInt32 canDo(char* text) override;

private:
    struct Program {
        char name[kProgramNameSize];
        // Written by the host's threads, read by the editor's and the host's.
        std::atomic<float> values[rotary::kNumParams];
    };
    struct Event {
        VstInt32 frame;
        std::uint8_t bytes[3];
        int size;
    };

    // Stores the plain value, queues it for the audio thread and lets the
    // editor follow.
    void change(int index, float plain);
    void loadProgram(int program);
    // The changes since the last hand-over, in call order: on the audio
    // thread at the start of every block, and in the set-up calls while the
    // audio is stopped.
    void handOverChanges();
    // The cabinet's latency to the host, telling it when it changed.
    void announceLatency(bool tellHost);
    // The speed the cabinet's MIDI switch chose, to the host and the editor.
    void followMidiSpeed();

    Program programs[kPrograms];
    std::atomic<float> values[rotary::kNumParams];
    handover::ChangeRing<rotary::kNumParams> changes;
    rotary::Cabinet cabinet;
    Event events[kMaxEvents];
    int eventCount = 0;
    std::atomic<std::uint32_t> droppedEvents{0};
    float lastSpeed = 0;  // audio thread: the speed the host last heard of
    RotaryEditor* window = nullptr;  // owned through the effect's editor
};
