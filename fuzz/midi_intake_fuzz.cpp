// The MIDI intake of a running organ on any bytes. The input is read as a
// block size choice and then records of five bytes: a signed 16-bit frame
// and a message of three bytes; a record whose first two bytes are 0xFF
// instead ends the block (the messages so far, then the block rendered).
// Every output sample must be finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tests/support/organ_rig.h"

namespace {

constexpr int kBlockSizes[] = {1, 32, 333, 512, 1024, 4096};
constexpr int kMaxBlock = 4096;
constexpr int kMaxEvents = 1024;

struct Running {
    OrganRig rig{44100.0f, kMaxBlock};
    std::vector<float> buffers[Organ::kOutputs];
    float* outputs[Organ::kOutputs];
    std::vector<MidiMessage> messages;

    Running() {
        for (int c = 0; c < Organ::kOutputs; ++c) {
            buffers[c].assign(kMaxBlock, 0.0f);
            outputs[c] = buffers[c].data();
        }
        messages.reserve(kMaxEvents);
    }

    void send() {
        for (const MidiMessage& m : messages) rig.organ().receiveMidi(m);
        messages.clear();
    }

    void render(int frames) {
        rig.organ().render(outputs, frames);
        for (int c = 0; c < Organ::kOutputs; ++c)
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
    running.rig.suspend();
    running.rig.resume();
    running.rig.automations.clear();
    running.rig.programChanges.clear();
    running.rig.reports.clear();
    const int block = kBlockSizes[data[0] % 6];
    for (std::size_t at = 1; at + 5 <= size; at += 5) {
        const std::uint8_t* r = data + at;
        if (r[0] == 0xFF && r[1] == 0xFF) {
            running.send();
            running.render(block);
            continue;
        }
        if (running.messages.size() == kMaxEvents) continue;
        running.messages.push_back({static_cast<std::int16_t>(r[0] | (r[1] << 8)), r[2], r[3], r[4]});
    }
    running.send();
    running.render(block);
    running.render(block);
    return 0;
}
