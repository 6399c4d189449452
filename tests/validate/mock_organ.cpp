// A small plug-in written straight on the binary interface for the
// validator's own tests: four outputs (manuals on 0 and 1, pedals on 2 and
// 3), parameters named as the organ's, three programs and a null-parent
// editor. It plays a sine per note with a linear release that ends in exact
// zeros. Built once clean and once per MOCK_FAULT_* flag, each breaking one
// thing that one check must catch. With MOCK_EFFECT it is an effect
// instead: two inputs passed to two outputs at the volume, no synth flag
// (MOCK_FAULT_DC adds a constant that never ends).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vst/aeffect.h"

namespace {

// The volume is addressed as the literal index 3 throughout, so a change in this order has to be
// carried into the handler, the renderers and the program setup.
constexpr int kParams = 4;  // VibMode, MnAtkRel, PAtkRel, Volume
constexpr int kPrograms = 3;
constexpr int kVoices = 16;
const char* const kParamNames[kParams] = {"VibMode", "MnAtkRel", "PAtkRel", "Volume"};

// A negative channel is the one mark of a free voice; the other fields may then hold leftovers,
// and noteOn sets them all again. The phase counts in cycles, not radians.
struct Voice {
    int channel = -1, note = -1;
    bool releasing = false;
    double phase = 0, step = 0;
    float level = 0;
};

struct Program {
    float values[kParams];
    char name[kVstMaxProgNameLen];
};

// One instance, with the AEffect the host sees inside it. The effect's object field points back
// here, so the two live and die together.
struct Mock {
    AEffect effect{};
    audioMasterCallback host = nullptr;
    float values[kParams] = {0, 0.5f, 0.5f, 0.8f};
    Program programs[kPrograms];
    int program = 0;
    float rate = 44100;
    int blockSize = 1024;
    bool editorOpen = false;
    // Top, left, bottom, right: an editor 200 wide and 100 high.
    ERect rect{0, 0, 100, 200};
    struct Pending {
        int frame;
        unsigned char data[3];
    } pending[512];
    // Counts the messages waiting for the next render, kept in order of arrival and not sorted by
    // frame.
    int pendingCount = 0;
    Voice voices[kVoices];
};

#if defined(MOCK_FAULT_SHARED_STATE)
Voice sharedVoices[kVoices];  // every instance plays the same voices
Voice* voicesOf(Mock*) { return sharedVoices; }
#else
// Voices are reached through this function alone, so the shared-state build needs no other change.
Voice* voicesOf(Mock* m) { return m->voices; }
#endif

Mock* self(AEffect* e) { return static_cast<Mock*>(e->object); }

float clampUnit(float v) {
#if defined(MOCK_FAULT_RAW_PARAMETER)
    return v;  // keeps NaN and everything else as it came
#else
    return v >= 0.0f && v <= 1.0f ? v : (v > 1.0f ? 1.0f : 0.0f);  // NaN gives 0
#endif
}

// Writes limit + 1 bytes whatever the length of the text, because strncpy pads with zeros and the
// terminator follows at ptr[limit]. A caller with a buffer of N bytes therefore passes N - 1.
void copyText(void* ptr, const char* text, std::size_t limit) {
    std::strncpy(static_cast<char*>(ptr), text, limit);
    static_cast<char*>(ptr)[limit] = 0;
}

// Takes the first free voice; with all 16 busy the note is dropped and no voice is stolen. A note
// struck twice holds two voices.
void noteOn(Mock* m, int channel, int note, int velocity) {
    Voice* voices = voicesOf(m);
    for (int i = 0; i < kVoices; ++i) {
        Voice& v = voices[i];
        if (v.channel < 0) {
            v.channel = channel;
            v.note = note;
            v.releasing = false;
            v.phase = 0;
            // Cycles per sample: note 69 at 44100 gives 440 / 44100, about 0.00998. The rate is
            // read here once, so a later rate change leaves sounding voices as they are.
            v.step = 440.0 * std::pow(2.0, (note - 69) / 12.0) / m->rate;
            v.level = static_cast<float>(velocity) / 127.0f;
#if defined(MOCK_FAULT_ALLOCATES)
            // A note list grown on the audio thread.
            static std::vector<int>* history = new std::vector<int>;
            history->push_back(note);
            history->shrink_to_fit();
#endif
            return;
        }
    }
}

// Marks every voice with this channel and note, so one note-off ends a note struck twice. The
// voice stays taken until render has brought its level down to zero.
void noteOff(Mock* m, int channel, int note) {
    Voice* voices = voicesOf(m);
    for (int i = 0; i < kVoices; ++i)
        if (voices[i].channel == channel && voices[i].note == note) voices[i].releasing = true;
}

void handle(Mock* m, const unsigned char* d) {
    const int channel = d[0] & 0x0F;
    if (channel > 2) return;  // the three divisions' channels only
    switch (d[0] & 0xF0) {
        case 0x90:
            // A note-on with velocity 0 is a note-off by MIDI convention and falls through to that
            // case.
            if (d[2] != 0) {
                noteOn(m, channel, d[1] & 0x7F, d[2] & 0x7F);
                break;
            }
            [[fallthrough]];
        case 0x80:
            noteOff(m, channel, d[1] & 0x7F);
            break;
        case 0xB0:
            // Controllers 120 to 127 free the voices of all channels at once, without a release,
            // whichever channel sent them.
            if ((d[1] & 0x7F) >= 120)
                for (int i = 0; i < kVoices; ++i) voicesOf(m)[i].channel = -1;
            // The volume controller moves the volume parameter and tells the
            // host: its callback on the audio thread, whose own heap use is
            // not the plug-in's.
            if ((d[1] & 0x7F) == 7) {
                // Stored before the callback, so a host that reads the parameter back from inside
                // it gets the new value.
                m->values[3] = static_cast<float>(d[2] & 0x7F) / 127.0f;
                m->host(&m->effect, audioMasterAutomate, 3, 0, nullptr, m->values[3]);
            }
            break;
        default:
            break;
    }
}

void render(AEffect* e, float** outputs, VstInt32 frames) {
    Mock* m = self(e);
#if defined(MOCK_FAULT_ZERO_FRAMES)
    // Writes one frame even when asked for none.
    const VstInt32 written = frames < 1 ? 1 : frames;
#else
    // Leaves before the queue is touched, so waiting messages are kept for the next block that has
    // frames.
    if (frames <= 0) return;
    const VstInt32 written = frames;
#endif
#if defined(MOCK_FAULT_BIG_BLOCK)
    if (frames > m->blockSize) std::abort();  // trusts the announced block size
#endif
    // Voices are added into the outputs, so these must start at zero; it also makes a block
    // without voices exactly silent.
    for (int c = 0; c < 4; ++c) std::memset(outputs[c], 0, sizeof(float) * static_cast<std::size_t>(written));
    // A full-level voice falls to nothing in 1 ms. At 44100 the step is about 0.0227 per sample,
    // so it ends after 45 samples, and a softer one sooner.
    const float releaseStep = 1.0f / (0.001f * m->rate);
    // Messages due at or before sample i are handled before it is computed, so a note at frame 10
    // starts at sample 10. The loop stops at the first message that is not yet due, so an earlier
    // frame queued behind a later one waits for it.
    int next = 0;
    for (VstInt32 i = 0; i < frames; ++i) {
        while (next < m->pendingCount && m->pending[next].frame <= i) handle(m, m->pending[next++].data);
        Voice* voices = voicesOf(m);
        for (int k = 0; k < kVoices; ++k) {
            Voice& v = voices[k];
            if (v.channel < 0) continue;
            const float s =
                static_cast<float>(std::sin(6.283185307179586 * v.phase)) * v.level * m->values[3] * 0.2f;
            v.phase += v.step;
            // Keeps the phase in [0, 1), so its precision does not wear off in a long note.
            v.phase -= std::floor(v.phase);
            // Channels 0 and 1 share the first output pair; channel 2 has the second to itself.
            const int out = v.channel == 2 ? 2 : 0;
            outputs[out][i] += s;
            outputs[out + 1][i] += s;
            // The level drops only after the sample is written, and a voice that reaches zero is
            // freed at once, so no negative level is ever played.
            if (v.releasing && (v.level -= releaseStep) <= 0) v.channel = -1;
        }
#if defined(MOCK_FAULT_TAIL)
        outputs[2][i] += 1e-6f;  // a pedal hum that never ends
        outputs[3][i] += 1e-6f;
#endif
#if defined(MOCK_FAULT_NAN)
        if (m->values[3] > 0.99f) outputs[0][i] = std::nanf("");
#endif
    }
    while (next < m->pendingCount) handle(m, m->pending[next++].data);
    // The loop above has handled messages timed at or past the block's end, so they take effect
    // from the next block's first sample and nothing is carried over with a stale frame.
    m->pendingCount = 0;
}

void VSTCALLBACK processReplacing(AEffect* e, float**, float** outputs, VstInt32 frames) {
    render(e, outputs, frames);
}

#if defined(MOCK_EFFECT)
void VSTCALLBACK processEffect(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
    Mock* m = self(e);
    // Queued MIDI is discarded unread, so controller 7 does not move the volume in this build.
    // Clearing the count keeps the queue from filling up.
    m->pendingCount = 0;
    for (int c = 0; c < 2; ++c)
        for (VstInt32 i = 0; i < frames; ++i) {
            outputs[c][i] = inputs[c][i] * m->values[3];
#if defined(MOCK_FAULT_DC)
            outputs[c][i] += 1e-3f;
#endif
        }
}
#endif

void VSTCALLBACK process(AEffect* e, float**, float** outputs, VstInt32 frames) {
    render(e, outputs, frames);
}

void VSTCALLBACK setParameter(AEffect* e, VstInt32 index, float value) {
    // An index out of range is ignored here, and getParameter answers 0 for it.
    if (index >= 0 && index < kParams) self(e)->values[index] = clampUnit(value);
}

float VSTCALLBACK getParameter(AEffect* e, VstInt32 index) {
    return index >= 0 && index < kParams ? self(e)->values[index] : 0.0f;
}

// The current values belong to the current program: they are kept there
// when another one is loaded.
void loadProgram(Mock* m, int p) {
    // Saving comes before switching, because m->program still has to name the program being left.
    // Loading the program already current saves and reloads the same values, which changes
    // nothing.
    std::memcpy(m->programs[m->program].values, m->values, sizeof m->values);
    m->program = p;
    std::memcpy(m->values, m->programs[p].values, sizeof m->values);
}

VstIntPtr VSTCALLBACK dispatcher(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                 float opt) {
    Mock* m = self(e);
    switch (opcode) {
        case effClose:
#if !defined(MOCK_FAULT_LEAK)
            // Frees the AEffect as well, since it is a member; the host must not use its pointer
            // after this.
            delete m;
#endif
            return 1;
        case effSetProgram:
            // A program number outside 0 to 2 leaves everything as it was.
            if (value >= 0 && value < kPrograms) loadProgram(m, static_cast<int>(value));
            return 0;
        case effGetProgram:
            return m->program;
        case effSetProgramName:
            copyText(m->programs[m->program].name, static_cast<const char*>(ptr), kVstMaxProgNameLen - 1);
            return 0;
        case effGetProgramName:
            copyText(ptr, m->programs[m->program].name, kVstMaxProgNameLen - 1);
            return 0;
        case effGetProgramNameIndexed:
            if (index < 0 || index >= kPrograms) return 0;
            copyText(ptr, m->programs[index].name, kVstMaxProgNameLen - 1);
            return 1;
        case effGetParamName:
#if defined(MOCK_FAULT_LONG_NAME)
            if (index == 1) {
                std::strcpy(static_cast<char*>(ptr), "ManualAttackRelease");
                return 0;
            }
#endif
            copyText(ptr, index >= 0 && index < kParams ? kParamNames[index] : "", kVstMaxParamStrLen);
            return 0;
        case effGetParamLabel:
            copyText(ptr, "", kVstMaxParamStrLen);
            return 0;
        case effGetParamDisplay: {
            // The value as a percentage cut to a whole number, always written with three digits:
            // 0.5 shows as 050 and 1 as 100.
            const int percent =
                index >= 0 && index < kParams ? static_cast<int>(m->values[index] * 100.0f) : 0;
            char text[16];
            text[0] = static_cast<char>('0' + percent / 100 % 10);
            text[1] = static_cast<char>('0' + percent / 10 % 10);
            text[2] = static_cast<char>('0' + percent % 10);
            text[3] = 0;
            copyText(ptr, text, kVstMaxParamStrLen);
            return 0;
        }
        case effSetSampleRate:
            m->rate = opt;
            return 0;
        case effSetBlockSize:
            m->blockSize = static_cast<int>(value);
            return 0;
        case effMainsChanged:
            // Only switching off frees the voices, but both directions drop the waiting messages.
            // Parameters and programs are kept.
            if (value == 0)
                for (int i = 0; i < kVoices; ++i) voicesOf(m)[i].channel = -1;
            m->pendingCount = 0;
            return 0;
        case effEditGetRect:
#if defined(MOCK_FAULT_EDITOR_RECT)
            *static_cast<ERect**>(ptr) = nullptr;
#else
            *static_cast<ERect**>(ptr) = &m->rect;
#endif
            return 1;
        // The parent window in ptr is not looked at, so a null parent opens as well as a real one.
        case effEditOpen:
            m->editorOpen = true;
            return 1;
        case effEditClose:
            m->editorOpen = false;
            return 0;
        case effProcessEvents: {
            const VstEvents* list = static_cast<const VstEvents*>(ptr);
            for (int i = 0; i < list->numEvents; ++i) {
                const VstEvent* ev = list->events[i];
                // Events other than MIDI are skipped, and once 512 messages wait, further ones are
                // dropped. The call still answers 1.
                if (ev->type != kVstMidiType || m->pendingCount >= 512) continue;
                const auto* midi = reinterpret_cast<const VstMidiEvent*>(ev);
                auto& p = m->pending[m->pendingCount++];
                p.frame = midi->deltaFrames;
                // The bytes are copied, so the queue does not depend on the host's list after this
                // call.
                std::memcpy(p.data, midi->midiData, 3);
            }
            return 1;
        }
        case effCopyProgram:
            if (index < 0 || index >= kPrograms) return 0;
            // Takes the live values, since the current program's stored copy is refreshed only
            // when a program is loaded.
            std::memcpy(m->programs[index].values, m->values, sizeof m->values);
            std::memcpy(m->programs[index].name, m->programs[m->program].name, kVstMaxProgNameLen);
            return 1;
        case effGetEffectName:
            copyText(ptr, "Mock Organ", kVstMaxEffectNameLen - 1);
            return 1;
        case effGetVendorString:
            copyText(ptr, "Tallowcrest", kVstMaxVendorStrLen - 1);
            return 1;
        case effGetProductString:
            copyText(ptr, "Validator Mock", kVstMaxProductStrLen - 1);
            return 1;
        case effGetPlugCategory:
#if defined(MOCK_EFFECT)
            return kPlugCategEffect;
#else
            return kPlugCategSynth;
#endif
        case effCanDo:
            // In this interface -1 is a definite no, whereas 0 would mean that the plug-in does
            // not know.
            return std::strcmp(static_cast<const char*>(ptr), "receiveVstEvents") == 0 ||
                           std::strcmp(static_cast<const char*>(ptr), "receiveVstMidiEvent") == 0
                       ? 1
                       : -1;
        case effGetVstVersion:
            return 2400;
        default:
            return 0;
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host) {
    // A host that reports version 0 is refused before anything is allocated. The effect argument
    // is null because no instance exists yet.
    if (host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    Mock* m = new Mock;
    m->host = host;
    AEffect& e = m->effect;
    e.magic = kEffectMagic;
    e.dispatcher = dispatcher;
    e.process = process;
    e.processReplacing = processReplacing;
    e.setParameter = setParameter;
    e.getParameter = getParameter;
    e.numPrograms = kPrograms;
    e.numParams = kParams;
    e.numInputs = 0;
    e.numOutputs = 4;
    e.flags = effFlagsCanReplacing | effFlagsIsSynth | effFlagsHasEditor;
    e.object = m;
    e.uniqueID = 0x4D6F636B;  // 'Mock'
    e.version = 1;
    // The programs differ in volume only: 0.5, 0.6 and 0.7.
    for (int p = 0; p < kPrograms; ++p) {
        std::memcpy(m->programs[p].values, m->values, sizeof m->values);
        m->programs[p].values[3] = 0.5f + 0.1f * static_cast<float>(p);
        copyText(m->programs[p].name, p == 0 ? "First" : p == 1 ? "Second" : "Third", kVstMaxProgNameLen - 1);
    }
    // Makes the live values match program 0, so a new instance starts at volume 0.5 and not at the
    // 0.8 of the member's initialiser.
    std::memcpy(m->values, m->programs[0].values, sizeof m->values);
#if defined(MOCK_EFFECT)
    // Comes after the synth setup so that it overrides the channel counts, the flags and both
    // process entries.
    e.numInputs = 2;
    e.numOutputs = 2;
    e.flags = effFlagsCanReplacing | effFlagsHasEditor;
    e.process = processEffect;
    e.processReplacing = processEffect;
#endif
#if defined(MOCK_FAULT_SILENT)
    // Only the replacing entry is silenced. It leaves the queue alone, so messages sent to this
    // build are neither played nor cleared by it.
    e.processReplacing = [](AEffect*, float**, float** outputs, VstInt32 frames) {
        for (int c = 0; c < 4; ++c)
            std::memset(outputs[c], 0, sizeof(float) * static_cast<std::size_t>(frames));
    };
#endif
    return &e;
}
