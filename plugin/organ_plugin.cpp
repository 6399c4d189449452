#include "plugin/organ_plugin.h"

#include <cstring>

#include "editor/organ_editor.h"
#include "platform/question.h"
#include "platform/report.h"

namespace {

// Every eighth frame; a program load's changes within the next 64 frames.
constexpr std::uint32_t kChangesPerRampScan = 10;

// The host's MIDI event as the organ takes it.
MidiMessage messageOf(const VstMidiEvent& event) {
    return {event.deltaFrames, static_cast<uint8_t>(event.midiData[0]), static_cast<uint8_t>(event.midiData[1]),
            static_cast<uint8_t>(event.midiData[2])};
}

}  // namespace

OrganPlugin::OrganPlugin(audioMasterCallback audioMaster, ChangeTiming changeTiming)
    : OrganPlugin(audioMaster, ModuleFiles::besideThisLibrary(), changeTiming) {}

OrganPlugin::OrganPlugin(audioMasterCallback audioMaster, const ModuleFiles& moduleFiles, ChangeTiming changeTiming)
    : AudioEffectX(audioMaster, param::kPrograms, param::kCount),
      files(moduleFiles),
      debugLog(files.debugLogPath, files.configuration),
      timing(changeTiming),
      organ(files.configuration, *this) {
    loadProgram(0, Work::now);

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
    setEditor(new OrganEditor(this));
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
    handOverChanges();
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
    handOverChanges();
    if (organ.setSampleRate(rate)) AudioEffectX::setSampleRate(rate);
}

void OrganPlugin::setBlockSize(VstInt32 size) {
    handOverChanges();
    if (organ.setBlockSize(size)) AudioEffectX::setBlockSize(organ.blockSize());
}

void OrganPlugin::suspend() {
    handOverChanges();
    organ.suspend();
}

void OrganPlugin::resume() {
    handOverChanges();
    organ.resume();
}

// ---- The hand-over ----
//
// Hosts call setParameter and setProgram on their user-interface thread while
// the audio thread renders. The caller's thread stores the parameter's words
// (ParameterStore), so that the host reads the new value at once, and queues
// the change (ChangeQueue); the audio thread runs the queued changes' engine
// work in call order at the start of every block and, a few at a time, at
// every ramp scan inside it, and the set-up calls run it before their own
// work. The organ's own MIDI-driven changes happen on the audio thread and
// do their work at once. So the organ's state is touched by one thread at a
// time, no side takes a lock, and a sequence of calls between two blocks
// sounds as if every setter had done its work at the call.

void OrganPlugin::handOverChanges(std::uint32_t limit) {
    if (!changes.pending()) return;
    params::ParameterSet touched;
    const bool emptied = changes.popPushed(
        [&](const params::Change& c) {
            organ.applyParameter(c.index, c.step);
            touched.add(c.index);
        },
        limit);
    const params::ParameterSet overflowed = emptied ? changes.takeOverflow() : params::ParameterSet{};
    for (int index : param::kLoadOrder)
        if (overflowed.contains(index)) {
            organ.applyParameter(index, store.step(index));
            touched.add(index);
        }
    // Two threads that change one parameter at once may queue their steps in
    // the other order than they stored them: the step stored last wins.
    for (int index = 0; index < param::kCount; ++index)
        if (touched.contains(index) && organ.parameterStep(index) != store.step(index))
            organ.applyParameter(index, store.step(index));
}

void OrganPlugin::changesMayBeHandedOver() {
    // Changes from other threads while the block renders: a few at a time.
    // (The block's start and the set-up calls take all that came before.)
    handOverChanges(kChangesPerRampScan);
}

// The organ's own changes, at the frame being rendered: their engine work
// runs at once, on the audio thread that owns the organ. Changes that
// another thread queued before stay queued; should one of them be for the
// same parameter, the step stored last still wins when it is handed over.

void OrganPlugin::controllerSetsParameter(int index, float value) {
    change(index, value, Work::now);
    // The host hears the value as the controller gave it.
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

void OrganPlugin::programChangeFromMidi(int program) { loadProgram(program, Work::now); }

void OrganPlugin::reportDue(OrganReport report) { reports.record(report); }

void OrganPlugin::midiWanted() { wantEvents(1); }

void OrganPlugin::allocationFailed(const char* what) { platform::showReport("Out of Memory ??", what); }

// ---- Parameters and programs ----

void OrganPlugin::setParameter(VstInt32 index, float value) { change(index, value, Work::handedOver); }

void OrganPlugin::change(int index, float value, Work work) {
    if (store.set(index, value)) {
        if (work == Work::now || timing == ChangeTiming::atTheCall)
            organ.applyParameter(index, store.step(index));
        else
            changes.push(index, store.step(index));
    }
    if (editor) static_cast<OrganEditor*>(editor)->setParameter(index, store.value(index));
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

void OrganPlugin::loadProgram(int program, Work work) {
    if (!params::ProgramBank::isProgram(program)) return;
    store.beginLoad(program);
    for (int index : param::kLoadOrder) change(index, store.bank().value(program, index), work);
    store.endLoad();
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
    loadProgram(program, Work::handedOver);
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
    if (const std::uint32_t merged = changes.takeOverflowCount())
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
