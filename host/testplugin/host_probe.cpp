// HostProbe records everything a host does to it. Each call, with its
// arguments and every field of every event, and each answer the host gives
// to the probe's own questions, goes into a running 64-bit digest; the audio
// output carries that digest (channel 0) and the frames at which this
// block's events fall (channel 1). It also records the file "Varnoxel.tcv"
// beside its own library, if there is one, so that a host's way of
// providing a configuration file can be checked. With VARNOXEL_PROBE_LOG set
// to a path it writes the same record as text.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vst/aeffect.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

constexpr int kNumParams = 3;
constexpr int kNumPrograms = 2;
constexpr int kNumOutputs = 2;
constexpr VstInt32 kProbeId = 0x56787072;  // 'Vxpr'
const char* const kParamNames[kNumParams] = {"Alpha", "Beta", "Gamma"};

// What the record says of each call, so that digest and log agree.
enum Kind : std::uint32_t {
    kDispatch = 1,
    kEvent = 2,
    kProcess = 3,
    kSetParameter = 4,
    kGetParameter = 5,
    kHostAnswer = 6,
    kConfigFile = 7,
};

// The folder of this library, with its separator at the end; empty if unknown.
std::string ownFolder() {
    std::string path;
#ifdef _WIN32
    HMODULE module = nullptr;
    char buffer[MAX_PATH + 1] = {};
    // Looks the module up by the address of this function, which gives the library and not the
    // host program. The reference count stays unchanged, so the lookup does not keep the library
    // loaded.
    if (GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCSTR>(&ownFolder), &module) &&
        GetModuleFileNameA(module, buffer, MAX_PATH) > 0)
        path = buffer;
    std::size_t cut = path.find_last_of("\\/");
#else
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ownFolder), &info) != 0 && info.dli_fname != nullptr)
        path = info.dli_fname;
    std::size_t cut = path.find_last_of('/');
#endif
    // The separator stays on, so a file name can be appended directly.
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// Writes at most size - 1 characters and a terminator: with size 8, a text of ten letters keeps
// its first seven. Bytes after the terminator are left as they were, and a null target is skipped.
void copy(void* ptr, const char* text, std::size_t size) {
    if (ptr == nullptr) return;
    std::size_t n = strnlen(text, size - 1);
    std::memcpy(ptr, text, n);
    static_cast<char*>(ptr)[n] = 0;
}

// The state of one instance, from VSTPluginMain until effClose. Entry points write a record with
// begin(), some fields and end(); render() then turns the digest so far into audio.
struct Probe {
    // Part of the object itself, so the pointer the host holds is valid exactly as long as the
    // probe.
    AEffect effect;
    audioMasterCallback host;
    std::uint64_t digest = 0xcbf29ce484222325ull;  // FNV-1a offset basis
    std::FILE* log = nullptr;
    float params[kNumParams] = {0.25f, 0.5f, 0.75f};
    VstInt32 program = 0;
    char programNames[kNumPrograms][kVstMaxProgNameLen] = {"First", "Second"};
    // Sized by effSetBlockSize and empty before that; render() takes frames past its end as having
    // no events.
    std::vector<int> eventsAtFrame;  // this block's events per frame
    std::string line;

    void mixByte(std::uint8_t b) {
        digest ^= b;
        digest *= 0x100000001b3ull;
    }
    void mix32(std::uint32_t v) {
        // Low byte first by shifting, so the digest does not depend on the machine's byte order.
        for (int i = 0; i < 4; ++i) mixByte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void mix64(std::int64_t v) {
        mix32(static_cast<std::uint32_t>(v));
        mix32(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) >> 32));
    }

    // One field: into the digest and, when logging, into the current line.
    void field(const char* name, std::int64_t value) {
        // Mixed in before the log is looked at, so logging never changes the digest. The name goes
        // only to the log.
        mix64(value);
        if (log == nullptr) return;
        // The longest 64-bit number takes 20 characters with its sign, so the conversion always
        // fits.
        char text[24];
        auto end = std::to_chars(text, text + sizeof text, value).ptr;
        line += ' ';
        line += name;
        line += '=';
        line.append(text, end);
    }
    void floatField(const char* name, float value) {
        // Recorded as its bit pattern, so the tiniest difference counts; in the log 1.0 appears as
        // 1065353216.
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        field(name, bits);
    }
    void textField(const char* name, const char* text) {
        std::size_t n = text ? strnlen(text, 256) : 0;
        // The length goes first, so that two texts in a row cannot be mixed up with the same
        // letters divided differently. A null text counts as an empty one, and only the first 256
        // characters are used.
        mix32(static_cast<std::uint32_t>(n));
        for (std::size_t i = 0; i < n; ++i) mixByte(static_cast<std::uint8_t>(text[i]));
        if (log == nullptr) return;
        line += ' ';
        line += name;
        line += "=\"";
        line.append(text ? text : "", n);
        line += '"';
    }
    // Starts the line afresh, so records cannot be nested: a record must be finished with end()
    // before the host is asked anything, because the answer is a record of its own.
    void begin(Kind kind, const char* name) {
        mix32(kind);
        if (log != nullptr) line = name;
    }
    void end() {
        if (log == nullptr) return;
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), log);
    }

    VstIntPtr ask(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                  float opt = 0) {
        // The host is called before the record begins, because it may call back into the probe,
        // and those calls write their own records first.
        VstIntPtr answer = host(&effect, opcode, index, value, ptr, opt);
        begin(kHostAnswer, "host-answer");
        field("opcode", opcode);
        field("index", index);
        field("value", value);
        floatField("opt", opt);
        // The time answer is a pointer whose address can differ from run to run, so only whether
        // there was one is recorded.
        field("answer", opcode == audioMasterGetTime ? (answer != 0) : answer);
        end();
        return answer;
    }
    void askText(VstInt32 opcode) {
        // Zeroed, so a host that writes nothing is recorded with an empty text.
        char text[256] = {};
        VstIntPtr answer = host(&effect, opcode, 0, 0, text, 0);
        begin(kHostAnswer, "host-answer");
        field("opcode", opcode);
        field("answer", answer);
        textField("text", text);
        end();
    }
    void askCanDo(const char* what) {
        // The host takes a writable pointer, so it gets a copy; the record below uses the original
        // text.
        char text[64];
        copy(text, what, sizeof text);
        VstIntPtr answer = host(&effect, audioMasterCanDo, 0, 0, text, 0);
        begin(kHostAnswer, "host-can-do");
        textField("text", what);
        field("answer", answer);
        end();
    }

    void recordConfigFile() {
        std::string folder = ownFolder();
        std::FILE* file = folder.empty() ? nullptr : std::fopen((folder + "Varnoxel.tcv").c_str(), "rb");
        char text[4096];
        // At most 4095 bytes are read, and the recorded size is the number read. A missing file
        // gives present 0 and size 0.
        std::size_t n = file ? std::fread(text, 1, sizeof text - 1, file) : 0;
        if (file) std::fclose(file);
        text[n] = 0;
        begin(kConfigFile, "config-file");
        field("present", file != nullptr);
        field("size", static_cast<std::int64_t>(n));
        // The content goes into the digest only; the log shows just presence and size.
        for (std::size_t i = 0; i < n; ++i) mixByte(static_cast<std::uint8_t>(text[i]));
        end();
    }

    // The order of these questions is part of the digest, since each answer is mixed in as it
    // arrives.
    void onOpen() {
        ask(audioMasterVersion);
        ask(audioMasterGetSampleRate);
        ask(audioMasterGetBlockSize);
        ask(audioMasterGetCurrentProcessLevel);
        ask(audioMasterIdle);
        askText(audioMasterGetVendorString);
        askText(audioMasterGetProductString);
        ask(audioMasterGetVendorVersion);
        for (const char* what :
             {"sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo", "sizeWindow", "unknownText"})
            askCanDo(what);
    }

    void onEvents(const VstEvents* events) {
        begin(kDispatch, "events");
        // A missing list is recorded as -1, which keeps it apart from an empty one with count 0.
        field("count", events ? events->numEvents : -1);
        field("reserved", events ? events->reserved : -1);
        end();
        if (events == nullptr) return;
        // The counts start over with each list, while the digest keeps the records of earlier
        // ones.
        std::fill(eventsAtFrame.begin(), eventsAtFrame.end(), 0);
        for (VstInt32 i = 0; i < events->numEvents; ++i) {
            const VstEvent* e = events->events[i];
            begin(kEvent, "event");
            field("type", e->type);
            field("byteSize", e->byteSize);
            field("deltaFrames", e->deltaFrames);
            field("flags", e->flags);
            if (e->type == kVstMidiType) {
                const auto* m = reinterpret_cast<const VstMidiEvent*>(e);
                field("noteLength", m->noteLength);
                field("noteOffset", m->noteOffset);
                // Read as unsigned, so a note-on status is recorded as 144 whether or not char is
                // signed.
                for (int b = 0; b < 4; ++b) field("midi", static_cast<std::uint8_t>(m->midiData[b]));
                field("detune", m->detune);
                field("noteOffVelocity", static_cast<std::uint8_t>(m->noteOffVelocity));
                field("reserved1", m->reserved1);
                field("reserved2", m->reserved2);
            }
            end();
            // An offset outside the announced block is still in the record above, but has no frame
            // to be counted at.
            if (e->deltaFrames >= 0 && static_cast<std::size_t>(e->deltaFrames) < eventsAtFrame.size())
                ++eventsAtFrame[static_cast<std::size_t>(e->deltaFrames)];
            // A controller moves parameter 0 as an edit gesture would, so
            // that a host's record of automation can be checked.
            if (e->type == kVstMidiType) {
                const auto* m = reinterpret_cast<const VstMidiEvent*>(e);
                if ((m->midiData[0] & 0xF0) == 0xB0) {
                    // Maps 0 to 127 onto 0 to 1, so 64 gives about 0.504. Any controller number on
                    // any channel counts.
                    float value = static_cast<float>(m->midiData[2] & 0x7F) / 127.0f;
                    // Stored before the host is told, so a host that reads the parameter during
                    // the callback gets the new value.
                    params[0] = value;
                    ask(audioMasterBeginEdit, 0);
                    ask(audioMasterAutomate, 0, 0, nullptr, value);
                    ask(audioMasterEndEdit, 0);
                }
            }
        }
    }

    void render(float** inputs, float** outputs, VstInt32 frames, bool accumulating) {
        begin(kProcess, accumulating ? "process" : "processReplacing");
        field("frames", frames);
        field("inputsGiven", inputs != nullptr);
        field("outputsGiven", outputs != nullptr);
        end();
        // Asked before any sample is written, so this block's audio already carries the call and
        // both answers.
        ask(audioMasterGetCurrentProcessLevel);
        ask(audioMasterGetTime, 0, 0);
        // Returning here leaves the event counts in place for the next call that does render.
        if (outputs == nullptr || frames <= 0) return;
        for (VstInt32 i = 0; i < frames; ++i) {
            // Sixteen bits at a time: exact in a float, and every bit of the
            // digest shows within four frames.
            auto word = static_cast<std::uint32_t>((digest >> (16 * (i & 3))) & 0xFFFF);
            // Stays below 1; a word of 0x8000 gives 0.5, and multiplying by 65536 gives the word
            // back. Frame 0 of each four holds the lowest 16 bits, frame 3 the highest.
            outputs[0][i] = static_cast<float>(word) / 65536.0f;
            int count = static_cast<std::size_t>(i) < eventsAtFrame.size()
                            ? eventsAtFrame[static_cast<std::size_t>(i)]
                            : 0;
            // Dividing by a power of two keeps small counts exact: three events give 0.046875.
            outputs[1][i] = static_cast<float>(count) / 64.0f;
        }
        std::fill(eventsAtFrame.begin(), eventsAtFrame.end(), 0);
    }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
};

Probe* probeOf(AEffect* e) { return static_cast<Probe*>(e->object); }

// Records the call first and acts on it afterwards, so questions asked while handling it follow it
// in the record.
VstIntPtr Probe::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    begin(kDispatch, "dispatch");
    field("opcode", opcode);
    field("index", index);
    field("value", value);
    floatField("opt", opt);
    // Only its presence is recorded, since an address would make the digest differ between runs.
    field("ptrGiven", ptr != nullptr);
    // For these two opcodes the host passes a text in; for others the pointer may be a buffer to
    // fill, or no text at all.
    if (opcode == effCanDo || opcode == effSetProgramName) textField("text", static_cast<const char*>(ptr));
    end();

    switch (opcode) {
        case effOpen:
            onOpen();
            return 0;
        case effSetProgram:
            // Other numbers leave the program as it is, so program can index programNames without
            // a further check.
            if (value >= 0 && value < kNumPrograms) program = static_cast<VstInt32>(value);
            return 0;
        case effGetProgram:
            return program;
        case effSetProgramName:
            copy(programNames[program], static_cast<const char*>(ptr), kVstMaxProgNameLen);
            return 0;
        case effGetProgramName:
            copy(ptr, programNames[program], kVstMaxProgNameLen);
            return 0;
        case effGetParamLabel:
            copy(ptr, "%", kVstMaxParamStrLen);
            return 0;
        case effGetParamDisplay:
            if (index >= 0 && index < kNumParams) {
                char text[16];
                // Shows thousandths, rounded to the nearest for positive values: 0.25 becomes 250.
                // The conversion may use 8 of the 16 characters, which leaves room for the
                // terminator.
                auto end =
                    std::to_chars(text, text + 8, static_cast<int>(params[index] * 1000.0f + 0.5f)).ptr;
                *end = 0;
                copy(ptr, text, kVstMaxParamStrLen);
            }
            return 0;
        case effGetParamName:
            if (index >= 0 && index < kNumParams) copy(ptr, kParamNames[index], kVstMaxParamStrLen);
            return 0;
        case effSetBlockSize:
            // Sizes that are not positive or exceed 1048576 are recorded but leave the old table
            // in place.
            if (value > 0 && value <= (1 << 20)) eventsAtFrame.assign(static_cast<std::size_t>(value), 0);
            return 0;
        case effMainsChanged:
            // Only switching on asks for MIDI; switching off just leaves its record.
            if (value != 0) ask(audioMasterWantMidi, 0, 1);
            return 0;
        case effProcessEvents:
            onEvents(static_cast<const VstEvents*>(ptr));
            return 1;
        case effGetProgramNameIndexed:
            if (index < 0 || index >= kNumPrograms) return 0;
            copy(ptr, programNames[index], kVstMaxProgNameLen);
            return 1;
        case effGetOutputProperties:
            if (index < 0 || index >= kNumOutputs || ptr == nullptr) return 0;
            copy(static_cast<VstPinProperties*>(ptr)->label, index == 0 ? "Digest" : "Events",
                 kVstMaxLabelLen);
            static_cast<VstPinProperties*>(ptr)->flags = kVstPinIsActive;
            return 1;
        case effGetPlugCategory:
            return kPlugCategSynth;
        case effGetEffectName:
            copy(ptr, "HostProbe", kVstMaxEffectNameLen);
            return 1;
        case effGetVendorString:
            copy(ptr, "Tallowcrest", kVstMaxVendorStrLen);
            return 1;
        case effGetProductString:
            copy(ptr, "Host call recorder", kVstMaxProductStrLen);
            return 1;
        case effGetVendorVersion:
            return 1;
        case effCanDo: {
            const char* text = static_cast<const char*>(ptr);
            if (text &&
                (std::strcmp(text, "receiveVstEvents") == 0 || std::strcmp(text, "receiveVstMidiEvent") == 0))
                return 1;
            // In a VST answer -1 is a clear no, while 0 would mean that the plug-in does not know.
            return -1;
        }
        case effCanBeAutomated:
            return index >= 0 && index < kNumParams;
        case effGetVstVersion:
            return 2400;
        default:
            return 0;
    }
}

VstIntPtr VSTCALLBACK dispatchEntry(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                    float opt) {
    Probe* probe = probeOf(e);
    // Runs before the close below, so effClose itself still reaches the log.
    VstIntPtr result = probe->dispatch(opcode, index, value, ptr, opt);
    if (opcode == effClose) {
        if (probe->log) std::fclose(probe->log);
        // Frees the AEffect as well, so the host may not use its pointer after this call.
        delete probe;
        return 1;
    }
    return result;
}

void VSTCALLBACK processEntry(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
    probeOf(e)->render(inputs, outputs, frames, true);
}

void VSTCALLBACK processReplacingEntry(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
    probeOf(e)->render(inputs, outputs, frames, false);
}

void VSTCALLBACK setParameterEntry(AEffect* e, VstInt32 index, float value) {
    Probe* probe = probeOf(e);
    probe->begin(kSetParameter, "setParameter");
    probe->field("index", index);
    probe->floatField("value", value);
    probe->end();
    // The value is stored as given, without clamping; a call with an unknown index only leaves its
    // record.
    if (index >= 0 && index < kNumParams) probe->params[index] = value;
}

float VSTCALLBACK getParameterEntry(AEffect* e, VstInt32 index) {
    Probe* probe = probeOf(e);
    // Reading counts as well: one extra getParameter changes the digest and so the audio that
    // follows.
    probe->begin(kGetParameter, "getParameter");
    probe->field("index", index);
    probe->end();
    return index >= 0 && index < kNumParams ? probe->params[index] : 0.0f;
}

}  // namespace

#if defined(_WIN32)
#define PROBE_EXPORT
#else
#define PROBE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" PROBE_EXPORT AEffect* VSTCALLBACK VSTPluginMain(audioMasterCallback host) {
    // There is no effect yet, so the host is asked with a null one; a version of 0 means no
    // instance is made.
    if (host == nullptr || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    auto* probe = new Probe;
    // Clears only the plain C struct. The other members have initial values and constructors that
    // must not be overwritten.
    std::memset(&probe->effect, 0, sizeof probe->effect);
    AEffect& e = probe->effect;
    e.magic = kEffectMagic;
    e.dispatcher = dispatchEntry;
    e.process = processEntry;
    e.setParameter = setParameterEntry;
    e.getParameter = getParameterEntry;
    e.numPrograms = kNumPrograms;
    e.numParams = kNumParams;
    e.numInputs = 0;
    e.numOutputs = kNumOutputs;
    e.flags = effFlagsCanReplacing | effFlagsIsSynth;
    e.ioRatio = 1.0f;
    // Leads from the AEffect back to the probe. It must be set before the first question, since
    // the host may call the entry points while answering.
    e.object = probe;
    e.uniqueID = kProbeId;
    e.version = 1;
    e.processReplacing = processReplacingEntry;
    probe->host = host;
    // Without the variable, or when the file cannot be opened, log stays null and only the digest
    // is kept.
    if (const char* path = std::getenv("VARNOXEL_PROBE_LOG"); path && *path)
        probe->log = std::fopen(path, "wb");
    // Asked when the effect is fully filled in; this answer and the configuration file precede the
    // records of calls made after the host has its pointer.
    probe->ask(audioMasterNeedIdle);
    probe->recordConfigFile();
    return &e;
}

#if !defined(_WIN32)
// A C++ function named main must return int: the second name is an alias.
asm(".globl main\n\t.type main, @function\n\t.set main, VSTPluginMain");
#endif
