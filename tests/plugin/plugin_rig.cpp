/*
 * Plays the host for one plug-in instance in the same process. The constructor makes the instance,
 * then announces sample rate and block size while it is suspended. After that, events go in
 * through send and sound comes out of the render calls, all by way of the effect record. Calls
 * back from the plug-in find their rig through the record's user field and are added to its list.
 */
#include "tests/plugin/plugin_rig.h"

#include "plugin/organ_plugin.h"

#include <algorithm>
#include <cstring>

namespace {
// The rig whose plug-in is being made on this thread, for callbacks that arrive before the
// record's user field is set.
thread_local PluginRig* constructing = nullptr;
}

PluginRig::PluginRig(float sampleRate, int blockSize) : blockSize_(blockSize) {
    // Room enough that recording a call never allocates (the allocation
    // test counts while the plug-in calls back).
    calls_.reserve(4096);
    constructing = this;
    effect_ = (new OrganPlugin(&PluginRig::callback))->getAeffect();
    // Set before constructing is cleared, so no callback falls between the two.
    effect_->user = this;
    constructing = nullptr;
    suspend();
    dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
    dispatch(effSetBlockSize, 0, blockSize_);
    resume();
}

// Closing deletes the plug-in, so the rig does not delete it itself.
PluginRig::~PluginRig() { dispatch(effClose); }

VstIntPtr VSTCALLBACK PluginRig::callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr, void*,
                                          float opt) {
    PluginRig* host =
        effect != nullptr && effect->user != nullptr ? static_cast<PluginRig*>(effect->user) : constructing;
    if (host != nullptr) host->calls_.push_back({opcode, index, opt});
    return opcode == audioMasterVersion ? 2400 : 0;
}

VstIntPtr PluginRig::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

void PluginRig::setParameter(int index, float value) { effect_->setParameter(effect_, index, value); }

void PluginRig::setStep(int index, int step, int max) {
    // Step 1 of 3 gives about 0.333. max must not be 0.
    setParameter(index, static_cast<float>(step) / static_cast<float>(max));
}

float PluginRig::getParameter(int index) { return effect_->getParameter(effect_, index); }

void PluginRig::send(const std::vector<Midi>& events) {
    std::vector<VstMidiEvent> midi(events.size());
    std::vector<unsigned char> list(sizeof(VstEvents) + sizeof(VstEvent*) * events.size());
    auto* header = reinterpret_cast<VstEvents*>(list.data());
    header->numEvents = static_cast<VstInt32>(events.size());
    VstEvent** pointers = header->events;
    for (std::size_t i = 0; i < events.size(); ++i) {
        VstMidiEvent& m = midi[i];
        std::memset(&m, 0, sizeof m);
        m.type = kVstMidiType;
        m.byteSize = sizeof m;
        m.deltaFrames = events[i].frame;
        m.midiData[0] = static_cast<char>(events[i].status);
        m.midiData[1] = static_cast<char>(events[i].d1);
        m.midiData[2] = static_cast<char>(events[i].d2);
        // Points into a vector that dies when send returns, so the events are valid only during
        // the dispatch below.
        pointers[i] = reinterpret_cast<VstEvent*>(&m);
    }
    dispatch(effProcessEvents, 0, 0, header);
}

Block PluginRig::render(int frames) {
    Block b;
    float* out[4];
    for (int c = 0; c < 4; ++c) {
        b.out[c].assign(static_cast<std::size_t>(frames), -7.0f);  // anything not written shows
        out[c] = b.out[c].data();
    }
    effect_->processReplacing(effect_, nullptr, out, frames);
    return b;
}

Block PluginRig::renderBlocks(int frames) {
    Block all;
    for (int done = 0; done < frames;) {
        // The last block may be shorter: 600 frames at a block size of 256 become 256, 256 and 88.
        const int n = std::min(blockSize_, frames - done);
        Block b = render(n);
        for (int c = 0; c < 4; ++c) all.out[c].insert(all.out[c].end(), b.out[c].begin(), b.out[c].end());
        done += n;
    }
    return all;
}
