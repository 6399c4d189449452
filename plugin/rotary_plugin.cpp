#include "plugin/rotary_plugin.h"

#include <cmath>
#include <cstring>

#include "rotary_editor/rotary_editor.h"
#include "vsteditor/aeff_gui_editor.h"

namespace {

// The interface's parameter names have eight characters; the cabinet's host
// names are longer, so the VST 2 adapter has its own short ones.
constexpr const char* kShortNames[rotary::kNumParams] = {
    "Speed",  "HornSlow", "HornFast", "DrumSlow", "DrumFast", "HornUp",   "HornDown",
    "DrumUp", "DrumDown", "BrakeAng", "HornLvl",  "DrumLvl",  "MicDist",  "MicAngle",
    "Drive",  "Bias",     "OutLevel", "Bypass",   "SpeedCC",  "SwitchCC", "SwMode",
};

struct Preset {
    const char* name;
    float speed;
    float drive;
};
constexpr Preset kPresets[RotaryPlugin::kPrograms] = {
    {"Default", rotary::kSlow, -1.0f},
    {"Fast", rotary::kFast, -1.0f},
    {"Stopped", rotary::kStop, -1.0f},
    {"Growl", rotary::kFast, 0.7f},
};

// Bytes of a channel or system message with this status; 1 for a lone
// status (or a data byte, which the cabinet ignores).
int messageSize(std::uint8_t status) {
    switch (status & 0xF0) {
        case 0xC0:
        case 0xD0:
            return 2;
        case 0x80:
        case 0x90:
        case 0xA0:
        case 0xB0:
        case 0xE0:
            return 3;
        default:
            break;
    }
    if (status == 0xF1 || status == 0xF3) return 2;
    if (status == 0xF2) return 3;
    return 1;
}

bool isParameter(VstInt32 index) { return index >= 0 && index < rotary::kNumParams; }

}  // namespace

RotaryPlugin::RotaryPlugin(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, kPrograms, rotary::kNumParams) {
    for (int p = 0; p < kPrograms; ++p) {
        vst_strncpy(programs[p].name, kPresets[p].name, kProgramNameSize);
        for (int i = 0; i < rotary::kNumParams; ++i)
            programs[p].values[i].store(rotary::paramInfo(i).defaultValue, std::memory_order_relaxed);
        programs[p].values[rotary::kSpeed].store(kPresets[p].speed, std::memory_order_relaxed);
        if (kPresets[p].drive >= 0)
            programs[p].values[rotary::kDrive].store(kPresets[p].drive, std::memory_order_relaxed);
    }
    for (int i = 0; i < rotary::kNumParams; ++i)
        values[i].store(rotary::paramInfo(i).defaultValue, std::memory_order_relaxed);
    loadProgram(0);
    handOverChanges();
    lastSpeed = cabinet.parameter(rotary::kSpeed);

    setNumInputs(2);
    setNumOutputs(2);
    canProcessReplacing();
    hasVu(false);
    hasClip(false);
    setUniqueID(kUniqueId);
    announceLatency(false);
    window = AEffGUIEditor::attach<RotaryEditor>(this);
}

RotaryPlugin::~RotaryPlugin() = default;

float RotaryPlugin::plainValue(int index) const {
    return isParameter(index) ? values[index].load(std::memory_order_relaxed) : 0.0f;
}

// ---- Audio ----

VstInt32 RotaryPlugin::processEvents(VstEvents* list) {
    if (list == nullptr) return 1;
    // The host sizes the list for its events; the declared two entries are
    // only the interface's placeholder, so the list is walked by pointer.
    VstEvent* const* entries = list->events;
    for (VstInt32 i = 0; i < list->numEvents; ++i) {
        const VstEvent* event = entries[i];
        if (event == nullptr || event->type != kVstMidiType) continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
        if (eventCount == kMaxEvents) {
            droppedEvents.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        Event& e = events[eventCount++];
        e.frame = midi->deltaFrames;
        for (int b = 0; b < 3; ++b) e.bytes[b] = static_cast<std::uint8_t>(midi->midiData[b]);
        e.size = messageSize(e.bytes[0]);
    }
    return 1;
}

void RotaryPlugin::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
    handOverChanges();
    const int frames = sampleFrames > 0 ? sampleFrames : 0;
    float* outLeft = outputs ? outputs[0] : nullptr;
    float* outRight = outputs ? outputs[1] : nullptr;
    if (outLeft == nullptr || outRight == nullptr) {
        // Nowhere to write: the events still take effect, at the block's start.
        for (int i = 0; i < eventCount; ++i) cabinet.receiveMidi(events[i].bytes, events[i].size);
        eventCount = 0;
        followMidiSpeed();
        return;
    }
    const float* inLeft = inputs ? inputs[0] : nullptr;
    const float* inRight = inputs ? inputs[1] : nullptr;
    // A missing input is silence; the cabinet may read and write one buffer.
    if (inLeft == nullptr) {
        std::memset(outLeft, 0, sizeof(float) * static_cast<std::size_t>(frames));
        inLeft = outLeft;
    }
    if (inRight == nullptr) {
        std::memset(outRight, 0, sizeof(float) * static_cast<std::size_t>(frames));
        inRight = outRight;
    }
    // Hosts send a block's events in time order; one out of order, or
    // outside the block, takes effect at the nearest frame that keeps the
    // order.
    int done = 0;
    for (int i = 0; i < eventCount; ++i) {
        int at = events[i].frame;
        if (at > frames) at = frames;
        if (at > done) {
            cabinet.process(inLeft + done, inRight + done, outLeft + done, outRight + done, at - done);
            done = at;
        }
        cabinet.receiveMidi(events[i].bytes, events[i].size);
    }
    eventCount = 0;
    if (frames > done)
        cabinet.process(inLeft + done, inRight + done, outLeft + done, outRight + done, frames - done);
    followMidiSpeed();
}

void RotaryPlugin::process(float** inputs, float** outputs, VstInt32 sampleFrames) {
    // Hosts that call the accumulating entry get the same overwritten output.
    processReplacing(inputs, outputs, sampleFrames);
}

void RotaryPlugin::followMidiSpeed() {
    const float speed = cabinet.parameter(rotary::kSpeed);
    if (speed == lastSpeed) return;
    lastSpeed = speed;
    values[rotary::kSpeed].store(speed, std::memory_order_relaxed);
    programs[curProgram.load(std::memory_order_relaxed)].values[rotary::kSpeed].store(
        speed, std::memory_order_relaxed);
    const float normalized = rotary::normalizedFromPlain(rotary::kSpeed, speed);
    if (window) window->setParameter(rotary::kSpeed, normalized);
    callHost(audioMasterAutomate, rotary::kSpeed, 0, nullptr, normalized);
}

// ---- Set-up ----

void RotaryPlugin::setSampleRate(float rate) {
    handOverChanges();
    if (!(rate > 0.0f) || !std::isfinite(rate)) return;
    cabinet.setSampleRate(rate);
    AudioEffectX::setSampleRate(rate);
    announceLatency(true);
}

void RotaryPlugin::setBlockSize(VstInt32 size) {
    handOverChanges();
    // The cabinet takes blocks of any length.
    if (size > 0) AudioEffectX::setBlockSize(size);
}

void RotaryPlugin::suspend() { handOverChanges(); }

void RotaryPlugin::resume() {
    handOverChanges();
    // From here the cabinet renders as a new one would: the same input gives
    // the same samples whatever came before the pause.
    cabinet.reset();
    eventCount = 0;
    wantEvents(1);
}

void RotaryPlugin::announceLatency(bool tellHost) {
    const VstInt32 latency = cabinet.latency();
    if (latency == cEffect.initialDelay) return;
    setInitialDelay(latency);
    if (tellHost) callHost(audioMasterIOChanged);
}

// ---- The hand-over ----
//
// The host's threads store each plain value (so that the host reads it back
// at once) and queue it; the audio thread gives the queued values to the
// cabinet in call order at the start of every block, and the set-up calls
// before their own work. So only one thread at a time touches the cabinet
// and neither side takes a lock.

void RotaryPlugin::handOverChanges() {
    if (!changes.pending()) return;
    const bool emptied = changes.popPushed(
        [&](const handover::Change& c) { cabinet.setParameter(c.index, std::bit_cast<float>(c.step)); });
    if (emptied) {
        const auto overflowed = changes.takeOverflow();
        for (int i = 0; i < rotary::kNumParams; ++i)
            if (overflowed.contains(i)) cabinet.setParameter(i, values[i].load(std::memory_order_relaxed));
    }
    // Two threads that change one parameter at once may queue their values
    // in the other order than they stored them: the value stored last wins.
    for (int i = 0; i < rotary::kNumParams; ++i) {
        const float stored = values[i].load(std::memory_order_relaxed);
        if (cabinet.parameter(i) != stored) cabinet.setParameter(i, stored);
    }
    lastSpeed = cabinet.parameter(rotary::kSpeed);
}

void RotaryPlugin::change(int index, float plain) {
    values[index].store(plain, std::memory_order_relaxed);
    programs[curProgram.load(std::memory_order_relaxed)].values[index].store(plain,
                                                                             std::memory_order_relaxed);
    changes.push(index, std::bit_cast<std::int32_t>(plain));
    if (window) window->setParameter(index, rotary::normalizedFromPlain(index, plain));
}

// ---- Parameters and programs ----

void RotaryPlugin::setParameter(VstInt32 index, float value) {
    if (!isParameter(index)) return;
    change(index, rotary::plainFromNormalized(index, value));
}

float RotaryPlugin::getParameter(VstInt32 index) {
    if (!isParameter(index)) return 0.0f;
    return rotary::normalizedFromPlain(index, values[index].load(std::memory_order_relaxed));
}

void RotaryPlugin::getParameterLabel(VstInt32 index, char* label) {
    if (label)
        vst_strncpy(label, isParameter(index) ? rotary::paramInfo(index).unit : "", kVstMaxParamStrLen + 1);
}

void RotaryPlugin::getParameterDisplay(VstInt32 index, char* text) {
    if (!text) return;
    if (!isParameter(index)) {
        text[0] = 0;
        return;
    }
    rotary::formatValue(index, values[index].load(std::memory_order_relaxed), text, kVstMaxParamStrLen + 1);
}

void RotaryPlugin::getParameterName(VstInt32 index, char* text) {
    if (text) vst_strncpy(text, isParameter(index) ? kShortNames[index] : "", kVstMaxParamStrLen + 1);
}

void RotaryPlugin::loadProgram(int program) {
    for (int i = 0; i < rotary::kNumParams; ++i)
        change(i, programs[program].values[i].load(std::memory_order_relaxed));
}

VstInt32 RotaryPlugin::getProgram() { return curProgram.load(std::memory_order_relaxed); }

void RotaryPlugin::setProgram(VstInt32 program) {
    if (program < 0 || program >= kPrograms) return;
    curProgram.store(program, std::memory_order_relaxed);
    loadProgram(program);
}

void RotaryPlugin::getProgramName(char* name) {
    if (name) vst_strncpy(name, programs[curProgram.load(std::memory_order_relaxed)].name, kProgramNameSize);
}

void RotaryPlugin::setProgramName(char* name) {
    // Longer names are cut to 23 characters.
    if (name) vst_strncpy(programs[curProgram.load(std::memory_order_relaxed)].name, name, kProgramNameSize);
}

bool RotaryPlugin::getProgramNameIndexed(VstInt32 /*category*/, VstInt32 index, char* text) {
    if (index < 0 || index >= kPrograms || !text) return false;
    vst_strncpy(text, programs[index].name, kProgramNameSize);
    return true;
}

bool RotaryPlugin::copyProgram(VstInt32 destination) {
    if (destination < 0 || destination >= kPrograms) return false;
    const int current = curProgram.load(std::memory_order_relaxed);
    if (destination == current) return true;
    std::memcpy(programs[destination].name, programs[current].name, kProgramNameSize);
    for (int i = 0; i < rotary::kNumParams; ++i)
        programs[destination].values[i].store(programs[current].values[i].load(std::memory_order_relaxed),
                                              std::memory_order_relaxed);
    return true;
}

// ---- Identity ----

bool RotaryPlugin::getInputProperties(VstInt32 index, VstPinProperties* properties) {
    if (index < 0 || index > 1 || !properties) return false;
    vst_strncpy(properties->label, index == 0 ? "Rotary In L" : "Rotary In R", kVstMaxLabelLen);
    properties->flags = kVstPinIsActive | kVstPinIsStereo;
    return true;
}

bool RotaryPlugin::getOutputProperties(VstInt32 index, VstPinProperties* properties) {
    if (index < 0 || index > 1 || !properties) return false;
    vst_strncpy(properties->label, index == 0 ? "Rotary L" : "Rotary R", kVstMaxLabelLen);
    properties->flags = kVstPinIsActive | kVstPinIsStereo;
    return true;
}

bool RotaryPlugin::getEffectName(char* name) {
    vst_strncpy(name, "Varnoxel Rotary", kVstMaxEffectNameLen);
    return true;
}

bool RotaryPlugin::getVendorString(char* text) {
    vst_strncpy(text, "Tallowcrest", kVstMaxVendorStrLen);
    return true;
}

bool RotaryPlugin::getProductString(char* text) {
    vst_strncpy(text, "Rotating Speaker Cabinet", kVstMaxProductStrLen);
    return true;
}

VstInt32 RotaryPlugin::getVendorVersion() { return VARNOXEL_VENDOR_VERSION; }

VstInt32 RotaryPlugin::canDo(char* text) {
    // Exact, case-sensitive, as the organ answers.
    if (std::strcmp(text, "receiveVstEvents") == 0 || std::strcmp(text, "receiveVstMidiEvent") == 0) return 1;
    return -1;
}
