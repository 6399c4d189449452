// An effect for the tests of chains, whose output a test can work out by
// hand: each output is half its input plus, on the left, 1/64 for each MIDI
// event at that frame, delayed by CHAIN_PROBE_DELAY frames, which it reports
// as its latency (or CHAIN_PROBE_REPORTED, for an effect that reports a
// latency it cannot have). With CHAIN_PROBE_MONO it has one input and one
// output, as an effect that cannot follow a stereo instrument.
#include <cstring>
#include <vector>

#include "vst/aeffect.h"

#ifndef CHAIN_PROBE_DELAY
#define CHAIN_PROBE_DELAY 1
#endif

#ifndef CHAIN_PROBE_REPORTED
#define CHAIN_PROBE_REPORTED CHAIN_PROBE_DELAY
#endif

namespace {

constexpr int kDelay = CHAIN_PROBE_DELAY;
#ifdef CHAIN_PROBE_MONO
constexpr int kChannels = 1;
#else
constexpr int kChannels = 2;
#endif

struct ChainProbe {
    AEffect effect;
    std::vector<float> marks;            // this block's events, 1/64 each, per frame
    std::vector<float> delay[kChannels];  // the last kDelay samples, oldest first
    int at = 0;                           // where the oldest is

    void render(float** inputs, float** outputs, VstInt32 frames) {
        if (frames > static_cast<VstInt32>(marks.size())) frames = static_cast<VstInt32>(marks.size());
        for (VstInt32 i = 0; i < frames; ++i) {
            for (int c = 0; c < kChannels; ++c) {
                const float y = 0.5f * inputs[c][i] + (c == 0 ? marks[static_cast<std::size_t>(i)] : 0.0f);
                std::vector<float>& line = delay[c];
                outputs[c][i] = line[static_cast<std::size_t>(at)];
                line[static_cast<std::size_t>(at)] = y;
            }
            at = at + 1 == kDelay ? 0 : at + 1;
        }
        std::fill(marks.begin(), marks.end(), 0.0f);
    }

    VstIntPtr dispatch(VstInt32 opcode, VstIntPtr value, void* ptr) {
        switch (opcode) {
            case effSetBlockSize:
                if (value > 0 && value <= (1 << 20)) marks.assign(static_cast<std::size_t>(value), 0.0f);
                return 0;
            case effMainsChanged:
                for (std::vector<float>& line : delay) line.assign(kDelay, 0.0f);
                at = 0;
                return 0;
            case effProcessEvents: {
                const auto* list = static_cast<const VstEvents*>(ptr);
                for (VstInt32 k = 0; list != nullptr && k < list->numEvents; ++k) {
                    const VstEvent* e = list->events[k];
                    if (e != nullptr && e->type == kVstMidiType && e->deltaFrames >= 0 &&
                        e->deltaFrames < static_cast<VstInt32>(marks.size()))
                        marks[static_cast<std::size_t>(e->deltaFrames)] += 1.0f / 64;
                }
                return 1;
            }
            case effGetPlugCategory:
                return kPlugCategEffect;
            case effGetEffectName:
                std::strcpy(static_cast<char*>(ptr), "ChainProbe");
                return 1;
            case effCanDo:
                return ptr && std::strcmp(static_cast<const char*>(ptr), "receiveVstMidiEvent") == 0 ? 1 : -1;
            case effGetVstVersion:
                return 2400;
            default:
                return 0;
        }
    }
};

ChainProbe* probeOf(AEffect* e) { return static_cast<ChainProbe*>(e->object); }

VstIntPtr VSTCALLBACK dispatchEntry(AEffect* e, VstInt32 opcode, VstInt32, VstIntPtr value, void* ptr, float) {
    if (opcode == effClose) {
        delete probeOf(e);
        return 1;
    }
    return probeOf(e)->dispatch(opcode, value, ptr);
}

void VSTCALLBACK processEntry(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
    probeOf(e)->render(inputs, outputs, frames);
}

void VSTCALLBACK setParameterEntry(AEffect*, VstInt32, float) {}
float VSTCALLBACK getParameterEntry(AEffect*, VstInt32) { return 0.0f; }

}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host) {
    if (host == nullptr) return nullptr;
    auto* probe = new ChainProbe;
    for (std::vector<float>& line : probe->delay) line.assign(kDelay, 0.0f);
    AEffect& e = probe->effect;
    std::memset(&e, 0, sizeof e);
    e.magic = kEffectMagic;
    e.dispatcher = dispatchEntry;
    e.process = processEntry;
    e.processReplacing = processEntry;
    e.setParameter = setParameterEntry;
    e.getParameter = getParameterEntry;
    e.numInputs = kChannels;
    e.numOutputs = kChannels;
    e.flags = effFlagsCanReplacing;
    e.initialDelay = CHAIN_PROBE_REPORTED;
    e.ioRatio = 1.0f;
    e.object = probe;
    e.uniqueID = 0x56786370;  // 'Vxcp'
    e.version = 1;
    return &e;
}
