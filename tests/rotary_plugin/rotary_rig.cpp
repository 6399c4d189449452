/*
 * Produces the two renders that the tests compare: one through the loaded library, block by block
 * as a host would call it, and one straight from the core. Both take their input from the frame
 * number alone, so sample n is the same however the blocks are cut. The library gets its events
 * ahead of the block they fall in, with an offset, while the core is run up to an event's frame
 * and then handed the bytes. Both walk the events once, so these must be sorted by frame.
 */
#include "tests/rotary_plugin/rotary_rig.h"

#include <algorithm>
#include <cstddef>

namespace rotarytest {

RotaryRig::RotaryRig(int rate, int block) {
    std::string error;
    plugin_ = host::PluginInstance::load(VARNOXEL_ROTARY_PATH, error);
    if (!plugin_) {
        ADD_FAILURE() << error;
        return;
    }
    // Rate and block size are set between open and resume, since VST 2 hosts change them only
    // while the plug-in is suspended.
    plugin_->open();
    plugin_->setSampleRate(rate);
    plugin_->setBlockSize(block);
    plugin_->resume();
}

RotaryRig::~RotaryRig() {
    // Nothing is left to close when loading failed or a test has already closed the plug-in.
    if (plugin_ && !plugin_->isClosed()) plugin_->close();
}

Stereo RotaryRig::render(std::int64_t from, std::int64_t frames, const std::vector<int>& blocks,
                         const std::vector<Event>& events) {
    Stereo out;
    AEffect* e = effect();
    std::vector<float> in[2], buffer[2];
    std::vector<VstMidiEvent> midi;
    std::vector<VstIntPtr> list;
    std::size_t next = 0, nextEvent = 0;
    for (std::int64_t done = 0; done < frames;) {
        // The sizes are reused in turn and the last block is cut to what remains. At least one
        // size must be above zero, or the loop would never advance.
        const int block =
            static_cast<int>(std::min<std::int64_t>(blocks[next++ % blocks.size()], frames - done));
        for (int c = 0; c < 2; ++c) {
            // One spare element keeps the pointers non-null for a call of no frames.
            in[c].resize(static_cast<std::size_t>(block) + 1);
            buffer[c].assign(static_cast<std::size_t>(block) + 1, 0.0f);
            for (int i = 0; i < block; ++i)
                in[c][static_cast<std::size_t>(i)] = inputSample(c, from + done + i);
        }
        midi.clear();
        while (nextEvent < events.size() && events[nextEvent].frame < done + block &&
               (block > 0 || events[nextEvent].frame < done)) {
            VstMidiEvent m{};
            m.type = kVstMidiType;
            m.byteSize = sizeof m;
            m.deltaFrames = static_cast<VstInt32>(events[nextEvent].frame - done);
            for (int b = 0; b < 3; ++b) m.midiData[b] = static_cast<char>(events[nextEvent].bytes[b]);
            midi.push_back(m);
            ++nextEvent;
        }
        if (!midi.empty()) {
            // Two pointer-sized words cover the fields before the event pointers, and one more is
            // added for each event.
            list.assign(2 + midi.size(), 0);
            auto* header = reinterpret_cast<VstEvents*>(list.data());
            header->numEvents = static_cast<VstInt32>(midi.size());
            // The record declares two pointers and is allocated with as many as needed.
            auto** slots =
                reinterpret_cast<VstEvent**>(reinterpret_cast<char*>(header) + offsetof(VstEvents, events));
            // The addresses are taken only once midi is complete, because push_back may move its
            // elements.
            for (std::size_t k = 0; k < midi.size(); ++k) slots[k] = reinterpret_cast<VstEvent*>(&midi[k]);
            e->dispatcher(e, effProcessEvents, 0, 0, header, 0.0f);
        }
        float* inputs[2] = {in[0].data(), in[1].data()};
        float* outputs[2] = {buffer[0].data(), buffer[1].data()};
        e->processReplacing(e, inputs, outputs, block);
        // Copies block samples only, leaving out the spare element.
        out.left.insert(out.left.end(), buffer[0].begin(), buffer[0].begin() + block);
        out.right.insert(out.right.end(), buffer[1].begin(), buffer[1].begin() + block);
        done += block;
    }
    return out;
}

Stereo renderCore(rotary::Cabinet& cabinet, std::int64_t from, std::int64_t frames,
                  const std::vector<Event>& events) {
    Stereo out;
    out.left.resize(static_cast<std::size_t>(frames));
    out.right.resize(static_cast<std::size_t>(frames));
    std::vector<float> in[2];
    for (int c = 0; c < 2; ++c)
        for (std::int64_t i = 0; i < frames; ++i) in[c].push_back(inputSample(c, from + i));
    std::int64_t done = 0;
    auto run = [&](std::int64_t until) {
        // Two events at one frame reach the core one after the other, with no empty process call
        // between them.
        if (until <= done) return;
        const auto at = static_cast<std::size_t>(done);
        cabinet.process(in[0].data() + at, in[1].data() + at, out.left.data() + at, out.right.data() + at,
                        static_cast<int>(until - done));
        done = until;
    };
    for (const Event& e : events) {
        // An event beyond the end is held to the last frame: everything is rendered first, and the
        // event no longer affects the output.
        run(std::min(e.frame, frames));
        cabinet.receiveMidi(e.bytes, 3);
    }
    run(frames);
    return out;
}

}  // namespace rotarytest
