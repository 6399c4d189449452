// The organ as a VST 2 instrument: the one class that knows the interface.
// It adapts the host's calls to the organ (engine/organ.h), the parameter
// store (params/) and the change path (adapter/hand_over.h), converts the
// host's events, and owns the files beside the library and the editor.
#pragma once

#include "adapter/deferred_reports.h"
#include "adapter/diagnostics.h"
#include "adapter/hand_over.h"
#include "adapter/module_files.h"
#include "engine/organ.h"
#include "params/parameter_store.h"
#include "platform/out_of_memory.h"
#include "vst/audio_effect_x.h"

class OrganEditor;

class OrganPlugin : public AudioEffectX,
                    private OrganListener,
                    private HandOver::Follower,
                    public platform::ReportsOutOfMemory {
public:
    static constexpr VstInt32 kUniqueId = 0x7A513437;  // 'zQ47'

    using ChangeTiming = HandOver::Timing;

    // With the files beside this library and the configuration read there.
    explicit OrganPlugin(audioMasterCallback audioMaster, ChangeTiming timing = ChangeTiming::handedOver);
    // With the given files and configuration (tests).
    OrganPlugin(audioMasterCallback audioMaster, const ModuleFiles& files,
                ChangeTiming timing = ChangeTiming::handedOver);
    ~OrganPlugin() override;

    // What the host reads back, and the organ itself; for diagnostics and tests.
    const params::ParameterStore& parameters() const { return store; }
    const Organ& core() const { return organ; }
    params::ProgramBank& programBank() { return store.bank(); }
    // The editor's window, which the plug-in's editor entry shows.
    OrganEditor* organEditor() const { return window; }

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
    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;
    VstInt32 canDo(char* text) override;

    // Shows the reports the audio thread recorded, on calls that hosts make
    // from their user-interface thread, then answers as the base does.
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

private:
    // What the organ tells the plug-in.
    void controllerSetsParameter(int index, float value) override;
    void programChangeFromMidi(int program) override;
    void changesMayBeHandedOver() override;
    void reportDue(OrganReport report) override;
    void midiWanted() override;
    void allocationFailed(const char* what) override;
    // Every change the change path takes: the editor's control follows.
    void parameterFollows(int index, float value) override;

    using Work = HandOver::Work;
    // What the audio thread recorded for the user-interface thread.
    void showDueReports();

    ModuleFiles files;
    DebugLog debugLog;
    params::ParameterStore store;
    DeferredReports reports;
    Organ organ;
    HandOver handOver;
    OrganEditor* window = nullptr;  // owned through the effect's editor
};
