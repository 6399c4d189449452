#include "plugin/organ_plugin.h"

#include <cstring>

#include "editor/organ_editor.h"
#include "platform/question.h"
#include "platform/report.h"
#include "vsteditor/aeff_gui_editor.h"

namespace {

// The host's MIDI event as the organ takes it.
MidiMessage messageOf(const VstMidiEvent& event) {
    return {event.deltaFrames, static_cast<uint8_t>(event.midiData[0]),
            static_cast<uint8_t>(event.midiData[1]), static_cast<uint8_t>(event.midiData[2])};
}

}  // namespace

OrganPlugin::OrganPlugin(audioMasterCallback audioMaster, ChangeTiming changeTiming)
    : OrganPlugin(audioMaster, ModuleFiles::besideThisLibrary(), changeTiming) {}

OrganPlugin::OrganPlugin(audioMasterCallback audioMaster, const ModuleFiles& moduleFiles,
                         ChangeTiming changeTiming)
    : AudioEffectX(audioMaster, param::kPrograms, param::kCount),
      files(moduleFiles),
      debugLog(files.debugLogPath, files.configuration),
      organ(files.configuration, *this),
      handOver(store, organ, changeTiming, *this) {
    handOver.loadProgram(0, Work::now);

    setNumInputs(0);
    setNumOutputs(Organ::kOutputs);
    canProcessReplacing();
    needIdle();
    hasVu(false);
    hasClip(false);
    isSynth();
    setUniqueID(kUniqueId);
    suspend();
    resume();
    window = AEffGUIEditor::attach<OrganEditor>(this);
}

OrganPlugin::~OrganPlugin() {
    if (organ.configuration()[ConfigKey::CfgFlags] & kCfgFlagWriteDump)
        writeDump(files.dumpPath, store, organ.configuration());
    debugLog.close();
}

// ---- Audio ----

VstInt32 OrganPlugin::processEvents(VstEvents* events) {
    if (events == nullptr) return 1;
    // The host sizes the list for its events; the declared two entries are
    // only the interface's placeholder, so the list is walked by pointer.
    VstEvent* const* list = events->events;
    for (VstInt32 i = 0; i < events->numEvents; ++i) {
        const VstEvent* event = list[i];
        if (event == nullptr || event->type != kVstMidiType) continue;
        organ.receiveMidi(messageOf(*reinterpret_cast<const VstMidiEvent*>(event)));
    }
    return 1;
}

void OrganPlugin::processReplacing(float** /*inputs*/, float** outputs, VstInt32 sampleFrames) {
    if (sampleFrames <= 0) return;
    handOver.handOverChanges();
    organ.render(outputs, sampleFrames);
}

void OrganPlugin::process(float** inputs, float** outputs, VstInt32 sampleFrames) {
    // Hosts that call the accumulating entry get the same overwritten output.
    processReplacing(inputs, outputs, sampleFrames);
}

// ---- Set-up ----

// Each set-up call first hands over what the host changed before it, so
// that its work finds the state the host's calls left.

void OrganPlugin::setSampleRate(float rate) {
    handOver.handOverChanges();
    if (organ.setSampleRate(rate)) AudioEffectX::setSampleRate(rate);
}

void OrganPlugin::setBlockSize(VstInt32 size) {
    handOver.handOverChanges();
    if (organ.setBlockSize(size)) AudioEffectX::setBlockSize(organ.blockSize());
}

void OrganPlugin::suspend() {
    handOver.handOverChanges();
    organ.suspend();
}

void OrganPlugin::resume() {
    handOver.handOverChanges();
    organ.resume();
}

// ---- What the organ tells the plug-in ----

void OrganPlugin::changesMayBeHandedOver() {
    // Changes from other threads while the block renders: a few at a time.
    // (The block's start and the set-up calls take all that came before.)
    handOver.handOverAtRampScan();
}

// The organ's own changes, at the frame being rendered, do their engine work at once.

void OrganPlugin::controllerSetsParameter(int index, float value) {
    handOver.change(index, value, Work::now);
    // The host hears the value as the controller gave it.
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

void OrganPlugin::programChangeFromMidi(int program) { handOver.loadProgram(program, Work::now); }

void OrganPlugin::reportDue(OrganReport report) { reports.record(report); }

void OrganPlugin::midiWanted() { wantEvents(1); }

void OrganPlugin::allocationFailed(const char* what) { platform::showReport("Out of Memory ??", what); }

// ---- Parameters and programs ----

void OrganPlugin::setParameter(VstInt32 index, float value) { handOver.change(index, value, Work::handedOver); }

void OrganPlugin::parameterFollows(int index, float value) {
    if (window) window->setParameter(index, value);
}

float OrganPlugin::getParameter(VstInt32 index) { return store.value(index); }

void OrganPlugin::getParameterLabel(VstInt32 index, char* label) {
    if (label) vst_strncpy(label, params::parameterLabel(index), kVstMaxParamStrLen + 1);
}

void OrganPlugin::getParameterDisplay(VstInt32 index, char* text) {
    if (text) store.display(index, text);
}

void OrganPlugin::getParameterName(VstInt32 index, char* text) {
    if (text) vst_strncpy(text, params::parameterName(index), kVstMaxParamStrLen + 1);
}

VstInt32 OrganPlugin::getProgram() { return store.currentProgram(); }

void OrganPlugin::setProgram(VstInt32 program) {
    if (!params::ProgramBank::isProgram(program)) return;
    bool keepEdits = true;
    // Since every accepted change is also written into the current program,
    // the two agree and the question does not come up; it guards the values
    // should they ever part.
    if (organ.configuration()[ConfigKey::PrstChng] != 0 && store.currentValuesDifferFromProgram()) {
        switch (platform::askYesNoCancel("Do you wish to update?", "Varnoxel Preset Has Changed")) {
            case platform::Answer::yes:
                break;
            case platform::Answer::no:
                keepEdits = false;
                break;
            case platform::Answer::cancel:
                return;
        }
    }
    if (keepEdits) store.storeCurrentValues();
    handOver.loadProgram(program, Work::handedOver);
}

void OrganPlugin::getProgramName(char* name) {
    if (name) vst_strncpy(name, store.bank().name(store.currentProgram()), params::kProgramNameSize);
}

void OrganPlugin::setProgramName(char* name) {
    // Longer names are cut to 23 characters.
    if (name) store.bank().setName(store.currentProgram(), name);
}

bool OrganPlugin::getProgramNameIndexed(VstInt32 /*category*/, VstInt32 index, char* text) {
    if (!params::ProgramBank::isProgram(index) || !text) return false;
    vst_strncpy(text, store.bank().name(index), params::kProgramNameSize);
    return true;
}

bool OrganPlugin::copyProgram(VstInt32 destination) {
    if (!params::ProgramBank::isProgram(destination)) return false;
    const int current = store.currentProgram();
    if (destination != current) store.bank().copy(current, destination);
    return true;
}

// ---- Identity ----

bool OrganPlugin::getOutputProperties(VstInt32 index, VstPinProperties* properties) {
    if (index < 0 || index > 3) return false;
    // Only the label and the flags are ours; the rest stays as the host passed it.
    vst_strncpy(properties->label, index < 2 ? "Varnoxel" : "Varn Pdls", kVstMaxLabelLen);
    properties->flags = kVstPinIsActive | kVstPinIsStereo;
    return true;
}

bool OrganPlugin::getEffectName(char* name) {
    vst_strncpy(name, "Varnoxel", kVstMaxEffectNameLen);
    return true;
}

bool OrganPlugin::getVendorString(char* text) {
    vst_strncpy(text, "Tallowcrest", kVstMaxVendorStrLen);
    return true;
}

bool OrganPlugin::getProductString(char* text) {
    vst_strncpy(text, "Two Channel Drawbar Organ", kVstMaxProductStrLen);
    return true;
}

VstInt32 OrganPlugin::getVendorVersion() { return VARNOXEL_VENDOR_VERSION; }

VstInt32 OrganPlugin::canDo(char* text) {
    // Exact, case-sensitive: "ReceiveVstEvents" is not understood.
    if (std::strcmp(text, "receiveVstEvents") == 0 || std::strcmp(text, "receiveVstMidiEvent") == 0) return 1;
    return -1;
}

void OrganPlugin::showDueReports() {
    reports.showDue();
    if (const std::uint32_t merged = handOver.takeOverflowCount())
        debugLog.note("parameter changes found the hand-over full and were merged", merged);
}

VstIntPtr OrganPlugin::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    switch (opcode) {
        // Calls that hosts make on their user-interface thread: a report box
        // may wait there. (effProcessEvents and its like come from the audio thread.)
        case effIdle:
        case effEditIdle:
        case effEditOpen:
        case effEditClose:
        case effMainsChanged:
        case effSetProgram:
            showDueReports();
            break;
        default:
            break;
    }
    return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
}
