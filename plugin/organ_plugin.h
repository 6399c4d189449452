// The organ as a VST 2 instrument: the one class that knows the interface.
// It adapts the host's calls to the organ (engine/organ.h) and the
// parameter store (params/), converts the host's events, hands parameter
// changes from the host's threads to the audio thread, and owns the files
// beside the library and the editor.
#pragma once

#include "engine/organ.h"
#include "params/change_queue.h"
#include "params/parameter_store.h"
#include "platform/out_of_memory.h"
#include "plugin/deferred_reports.h"
#include "plugin/diagnostics.h"
#include "plugin/module_files.h"
#include "vst/audio_effect_x.h"

class OrganEditor;

class OrganPlugin : public AudioEffectX, private OrganListener, public platform::ReportsOutOfMemory {
public:
    static constexpr VstInt32 kUniqueId = 0x7A513437;  // 'zQ47'

    // When a parameter change's engine work runs. The plug-in hands changes
    // over to the audio thread; the reference build of the tests runs every
    // setter's work inside the host's call, which sounds the same for every
    // sequence of calls that does not overlap a render.
    enum class ChangeTiming { handedOver, atTheCall };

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

    // Where a stored change's engine work runs: handed over to the owner of
    // the organ, or here and now (the audio thread's own changes).
    enum class Work { handedOver, now };
    // Stores a change; its engine work as `work` says (always now in the
    // reference build); the editor's control follows.
    void change(int index, float value, Work work);
    // Makes `program` current and changes all of its values, so that the
    // editor follows.
    void loadProgram(int program, Work work);
    // The engine work of the changes since the last hand-over, in call
    // order: on the audio thread, and in the set-up calls while the audio is
    // stopped. Inside a block at most `limit` of them, so that a flood of
    // changes from another thread spreads over the block; the marks of an
    // overflow follow once the queue is empty.
    void handOverChanges(std::uint32_t limit = params::ChangeQueue::kCapacity);
    // What the audio thread recorded for the user-interface thread.
    void showDueReports();

    ModuleFiles files;
    DebugLog debugLog;
    const ChangeTiming timing;
    params::ParameterStore store;
    params::ChangeQueue changes;
    DeferredReports reports;
    Organ organ;
    OrganEditor* window = nullptr;  // owned through the effect's editor
};
