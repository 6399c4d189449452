/*
 * Drives an Organ the way a host would and records what it reports back. Parameter changes,
 * whether from a test, a program load or a MIDI controller, go through the store first and reach
 * the engine as quantised steps. MIDI is queued with receiveMidi before the render call that is to
 * play it, with frames counted from that block's start.
 */
#include "tests/support/organ_rig.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "config/config_reader.h"

ConfigBlock configurationOf(const std::string& text) {
    ConfigBlock block = defaultConfigBlock();
    readConfigText(block, text.data(), text.size());
    return block;
}

// The parameters are loaded before the first resume, and the rate and block size are set while the
// organ is suspended.
OrganRig::OrganRig(float sampleRate, int blockSize, const ConfigBlock& configuration)
    : organ_(configuration, *this), blockSize_(blockSize) {
    setProgram(0);
    organ_.suspend();
    organ_.resume();
    organ_.suspend();
    organ_.setSampleRate(sampleRate);
    organ_.setBlockSize(blockSize);
    organ_.resume();
    // Requests made during construction do not count for the tests.
    midiRequests = 0;
}

void OrganRig::setParameter(int index, float value) {
    // The engine is called only when the store's set returns true.
    if (store.set(index, value)) organ_.applyParameter(index, store.step(index));
}

void OrganRig::setStep(int index, int step, int max) {
    setParameter(index, static_cast<float>(step) / static_cast<float>(max));
}

void OrganRig::setProgram(int program) {
    if (!params::ProgramBank::isProgram(program)) return;
    store.beginLoad(program);
    for (int index : param::kLoadOrder) setParameter(index, store.bank().value(program, index));
    store.endLoad();
}

bool OrganRig::setBlockSize(int size) {
    if (!organ_.setBlockSize(size)) return false;
    // Read back from the organ, so later blocks follow the size it holds.
    blockSize_ = organ_.blockSize();
    return true;
}

void OrganRig::controllerSetsParameter(int index, float value) {
    automations.push_back({index, value});
    setParameter(index, value);
}

void OrganRig::programChangeFromMidi(int program) {
    programChanges.push_back(program);
    setProgram(program);
}

void OrganRig::allocationFailed(const char* what) { std::fprintf(stderr, "allocation failed: %s\n", what); }

void OrganRig::send(const std::vector<Midi>& events) {
    for (const Midi& m : events) organ_.receiveMidi({m.frame, m.status, m.d1, m.d2});
}

Block OrganRig::render(int frames) {
    Block b;
    float* out[Organ::kOutputs];
    for (int c = 0; c < Organ::kOutputs; ++c) {
        b.out[c].assign(static_cast<std::size_t>(frames), -7.0f);  // anything not written shows
        out[c] = b.out[c].data();
    }
    organ_.render(out, frames);
    return b;
}

Block OrganRig::renderBlocks(int frames) {
    Block all;
    for (int done = 0; done < frames;) {
        // The last block may be short: 600 frames at a block size of 256 render as 256, 256 and
        // 88.
        const int n = std::min(blockSize_, frames - done);
        Block b = render(n);
        for (int c = 0; c < Organ::kOutputs; ++c) all.out[c].insert(all.out[c].end(), b.out[c].begin(), b.out[c].end());
        done += n;
    }
    return all;
}

Block OrganRig::play(const std::vector<Midi>& events, int frames, int blockSize, bool realTime) {
    if (blockSize <= 0) blockSize = blockSize_;
    Block all;
    for (auto& channel : all.out) channel.assign(static_cast<std::size_t>(frames), -7.0f);
    const auto start = std::chrono::steady_clock::now();
    for (int done = 0; done < frames;) {
        const int n = std::min(blockSize, frames - done);
        // A message at frame 300 with blocks of 256 goes out with the second block, at frame 44.
        // One at or past `frames` is not sent.
        for (const Midi& e : events)
            if (e.frame >= done && e.frame < done + n) organ_.receiveMidi({e.frame - done, e.status, e.d1, e.d2});
        float* out[Organ::kOutputs];
        for (int c = 0; c < Organ::kOutputs; ++c) out[c] = all.out[c].data() + done;
        organ_.render(out, n);
        done += n;
        // Waiting against the common start keeps small delays from adding up; the long long factor
        // keeps the product from overflowing int.
        if (realTime) std::this_thread::sleep_until(start + std::chrono::microseconds(done * 1000000LL / 44100));
    }
    return all;
}
