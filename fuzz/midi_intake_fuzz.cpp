// The MIDI intake of a running instance on any bytes. The input is read as
// a block size choice and then records of five bytes: a signed 16-bit
// deltaFrames and a message of three bytes; a record whose first byte is
// 0xFF instead ends the block (processEvents with the records so far, then
// processReplacing). Every output sample must be finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/report.h"
#include "plugin/organ_plugin.h"

namespace {

constexpr int kBlockSizes[] = {1, 32, 333, 512, 1024, 4096};
constexpr int kMaxBlock = 4096;
constexpr int kMaxEvents = 1024;

VstIntPtr VSTCALLBACK host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// Reports of a full event queue are expected here; they would only slow
// the run down.
void quiet(const char*, const char*) {}

struct Running {
    OrganPlugin* plugin;
    AEffect* effect;
    std::vector<float> buffers[4];
    float* outputs[4];
    std::vector<VstMidiEvent> events = std::vector<VstMidiEvent>(kMaxEvents);
    std::vector<VstIntPtr> list = std::vector<VstIntPtr>(2 + kMaxEvents + 2);

    Running() {
        platform::setReportSink(quiet);
        plugin = new OrganPlugin(host);
        effect = plugin->getAeffect();
        effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
        effect->dispatcher(effect, effSetBlockSize, 0, kMaxBlock, nullptr, 0.0f);
        effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
        for (int c = 0; c < 4; ++c) {
            buffers[c].assign(kMaxBlock, 0.0f);
            outputs[c] = buffers[c].data();
        }
    }

    void send(int count) {
        auto* header = reinterpret_cast<VstEvents*>(list.data());
        header->numEvents = count;
        header->reserved = 0;
        auto** slots =
            reinterpret_cast<VstEvent**>(reinterpret_cast<char*>(header) + offsetof(VstEvents, events));
        for (int i = 0; i < count; ++i)
            slots[i] = reinterpret_cast<VstEvent*>(&events[static_cast<std::size_t>(i)]);
        effect->dispatcher(effect, effProcessEvents, 0, 0, header, 0.0f);
    }

    void render(int frames) {
        effect->processReplacing(effect, nullptr, outputs, frames);
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < frames; ++i)
                if (!std::isfinite(outputs[c][i])) std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Running running;
    if (size == 0) return 0;
    // Each input starts from silence, as after a host's suspend and resume;
    // parameters and the delay lines go on from the inputs before.
    AEffect* e = running.effect;
    e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.0f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    const int block = kBlockSizes[data[0] % 6];
    int count = 0;
    for (std::size_t at = 1; at + 5 <= size; at += 5) {
        const std::uint8_t* r = data + at;
        if (r[0] == 0xFF && r[1] == 0xFF) {
            running.send(count);
            running.render(block);
            count = 0;
            continue;
        }
        if (count == kMaxEvents) continue;
        VstMidiEvent& m = running.events[static_cast<std::size_t>(count++)];
        m = VstMidiEvent{};
        m.type = kVstMidiType;
        m.byteSize = sizeof(VstMidiEvent);
        m.deltaFrames = static_cast<std::int16_t>(r[0] | (r[1] << 8));
        std::memcpy(m.midiData, r + 2, 3);
    }
    running.send(count);
    running.render(block);
    running.render(block);
    return 0;
}
