/*
 * Runs one organ plug-in instance, linked into this process or loaded from a private copy of the
 * library, and measures what it renders. Both construction paths end in one start sequence, after
 * which events, parameters and rendering go through the effect record. Calls back from the plug-in
 * reach the right host through the record's user pointer, so that pointer has to follow the host
 * when it moves. The free functions at the end turn rendered channels into level, peak and pitch.
 */
#include "tests/engine/organ_host.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {
// Catches callbacks made while the plug-in is being built, before its user pointer can be set.
// Being per thread, it keeps hosts built on different threads apart.
thread_local OrganHost* constructing = nullptr;
}

OrganHost::OrganHost(float sampleRate, int blockSize) : blockSize_(blockSize) {
    // Room enough that recording a call never allocates (the allocation
    // test counts while the plug-in calls back).
    calls_.reserve(4096);
    constructing = this;
    probe_ = new EngineProbe(&OrganHost::callback);
    effect_ = probe_->getAeffect();
    start(sampleRate);
}

OrganHost OrganHost::withConfiguration(const std::string& configuration, float sampleRate, int blockSize) {
    return OrganHost(Loaded{}, configuration, sampleRate, blockSize);
}

OrganHost::OrganHost(Loaded, const std::string& configuration, float sampleRate, int blockSize)
    : blockSize_(blockSize) {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnoxel-engine-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    const std::string library = folder_ + "/Varnoxel.so";
    std::filesystem::copy_file(VARNOXEL_PLUGIN_PATH, library);
    // The temporary stream closes at the end of this statement, so the text is on file before the
    // library loads.
    std::ofstream(folder_ + "/Varnoxel.tcv") << configuration;
    library_ = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) throw std::runtime_error(dlerror());
    auto entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(library_, "VSTPluginMain"));
    constructing = this;
    effect_ = entry(&OrganHost::callback);
    start(sampleRate);
}

// The user pointer is set before the construction fallback is cleared, so no callback falls
// between the two. Rate and block size are given while suspended, and the resume comes last.
void OrganHost::start(float sampleRate) {
    effect_->user = this;
    constructing = nullptr;
    suspend();
    dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
    dispatch(effSetBlockSize, 0, blockSize_);
    resume();
}

OrganHost::OrganHost(OrganHost&& other) noexcept
    : effect_(other.effect_),
      probe_(other.probe_),
      blockSize_(other.blockSize_),
      calls_(std::move(other.calls_)),
      library_(other.library_),
      folder_(std::move(other.folder_)) {
    // With these cleared, the source's destructor closes, unloads and deletes nothing that now
    // belongs here.
    other.effect_ = nullptr;
    other.library_ = nullptr;
    other.folder_.clear();
    if (effect_) effect_->user = this;
}

// effClose runs code inside the library, so it must precede dlclose. The error_code overload keeps
// a failed removal from throwing out of the destructor.
OrganHost::~OrganHost() {
    if (effect_) dispatch(effClose);
    if (library_) dlclose(library_);
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

VstIntPtr VSTCALLBACK OrganHost::callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr, void*,
                                          float opt) {
    OrganHost* host =
        effect != nullptr && effect->user != nullptr ? static_cast<OrganHost*>(effect->user) : constructing;
    if (host != nullptr) host->calls_.push_back({opcode, index, opt});
    return opcode == audioMasterVersion ? 2400 : 0;
}

VstIntPtr OrganHost::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

void OrganHost::setParameter(int index, float value) { effect_->setParameter(effect_, index, value); }

void OrganHost::setStep(int index, int step, int max) {
    // Casting first avoids integer division: step 31 of 62 gives 0.5, not 0.
    setParameter(index, static_cast<float>(step) / static_cast<float>(max));
}

float OrganHost::getParameter(int index) { return effect_->getParameter(effect_, index); }

// The event structures live only until the dispatch returns. midi gets its full size up front, so
// the pointers into it stay valid.
void OrganHost::send(const std::vector<Midi>& events) {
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
        pointers[i] = reinterpret_cast<VstEvent*>(&m);
    }
    dispatch(effProcessEvents, 0, 0, header);
}

Midi OrganHost::noteOn(int channel, int note, int velocity, int frame) {
    return {frame, static_cast<uint8_t>(0x90 | (channel - 1)), static_cast<uint8_t>(note),
            static_cast<uint8_t>(velocity)};
}

// Channels must be 1 to 16: channel 3 gives 0x82, but 17 would set bit 0x10 and make a note-on
// status, 0x90.
Midi OrganHost::noteOff(int channel, int note, int frame) {
    return {frame, static_cast<uint8_t>(0x80 | (channel - 1)), static_cast<uint8_t>(note), 0};
}

Midi OrganHost::controller(int channel, int number, int value, int frame) {
    return {frame, static_cast<uint8_t>(0xB0 | (channel - 1)), static_cast<uint8_t>(number),
            static_cast<uint8_t>(value)};
}

Block OrganHost::render(int frames) {
    Block b;
    float* out[4];
    for (int c = 0; c < 4; ++c) {
        b.out[c].assign(static_cast<std::size_t>(frames), -7.0f);  // anything not written shows
        out[c] = b.out[c].data();
    }
    effect_->processReplacing(effect_, nullptr, out, frames);
    return b;
}

// The last block may be short: 600 frames at a block size of 256 render as 256, 256 and 88. The
// block size must be positive, or the loop never advances.
Block OrganHost::renderBlocks(int frames) {
    Block all;
    for (int done = 0; done < frames;) {
        const int n = std::min(blockSize_, frames - done);
        Block b = render(n);
        for (int c = 0; c < 4; ++c) all.out[c].insert(all.out[c].end(), b.out[c].begin(), b.out[c].end());
        done += n;
    }
    return all;
}

double rms(const std::vector<float>& x, int from) {
    double sum = 0;
    for (std::size_t i = static_cast<std::size_t>(from); i < x.size(); ++i) sum += double{x[i]} * x[i];
    // Subtracting as doubles lets a start past the end go negative and return 0 instead of
    // wrapping.
    const double n = static_cast<double>(x.size()) - from;
    return n > 0 ? std::sqrt(sum / n) : 0.0;
}

double peak(const std::vector<float>& x, int from) {
    double p = 0;
    for (std::size_t i = static_cast<std::size_t>(from); i < x.size(); ++i)
        p = std::max(p, std::fabs(double{x[i]}));
    return p;
}

double dominantFrequency(const std::vector<float>& x, double sampleRate, double guess, int from) {
    // Goertzel-style magnitude scan around the guess with a Hann window,
    // then a finer scan around the best bin.
    const int n = static_cast<int>(x.size()) - from;
    auto magnitude = [&](double f) {
        std::complex<double> sum = 0;
        for (int i = 0; i < n; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / (n - 1));
            sum += w * double{x[static_cast<std::size_t>(from + i)]} *
                   std::polar(1.0, -2 * M_PI * f * i / sampleRate);
        }
        return std::abs(sum);
    };
    double best = guess;
    // For a guess of 440 the first pass covers 396 to 484 Hz in steps of 2.2; each later pass is
    // ten times finer, and the sixth steps by 0.000022 Hz.
    double span = guess * 0.1;
    for (int pass = 0; pass < 6; ++pass) {
        // Starting below zero lets the first candidate win even on silence, so a silent signal
        // still returns a frequency, somewhat below the guess.
        double bestMagnitude = -1;
        const double centre = best;
        for (int k = -20; k <= 20; ++k) {
            const double f = centre + span * k / 20;
            const double m = magnitude(f);
            if (m > bestMagnitude) {
                bestMagnitude = m;
                best = f;
            }
        }
        span /= 10;
    }
    return best;
}
