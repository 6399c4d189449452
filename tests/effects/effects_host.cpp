/*
 * Runs the organ offline the way a host would, entirely through its effect record, and measures
 * what comes out. The constructor brings the effect up and the destructor closes it; in between,
 * parameters are set and play renders a stretch of sound. Each play call counts event frames from
 * its own start, cuts the time into blocks, and hands over a block's messages before rendering it.
 * The effect keeps its state between calls, so notes left held carry on into the next one. The
 * free functions build the messages and take levels from the rendered channels.
 */
#include "tests/effects/effects_host.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

Event noteOn(int frame, int note, int channel) {
    return {frame, static_cast<uint8_t>(0x90 | (channel - 1)), static_cast<uint8_t>(note), 100};
}
Event noteOff(int frame, int note, int channel) {
    return {frame, static_cast<uint8_t>(0x80 | (channel - 1)), static_cast<uint8_t>(note), 0};
}
Event sustain(int frame, bool down, int channel) {
    return {frame, static_cast<uint8_t>(0xB0 | (channel - 1)), 64, static_cast<uint8_t>(down ? 127 : 0)};
}

// Answering 2400 to the version query presents a VST 2.4 host; 0 tells the effect that nothing
// else is supported.
VstIntPtr VSTCALLBACK EffectsHost::callback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

EffectsHost::EffectsHost(float sampleRate, int blockSize) : blockSize_(blockSize) {
    organ_ = new OrganProbe(&EffectsHost::callback);
    effect_ = organ_->getAeffect();
    // Rate and block size may change only while the effect is switched off, so they are set
    // between the off and on calls.
    dispatch(effMainsChanged, 0, 0);
    dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
    dispatch(effSetBlockSize, 0, blockSize);
    dispatch(effMainsChanged, 0, 1);
}

EffectsHost::~EffectsHost() { dispatch(effClose); }

VstIntPtr EffectsHost::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

void EffectsHost::setStep(int index, int step, int max) {
    effect_->setParameter(effect_, index, static_cast<float>(step) / static_cast<float>(max));
}

void EffectsHost::setValue(int index, float value) { effect_->setParameter(effect_, index, value); }

Take EffectsHost::play(const std::vector<Event>& events, int frames, int blockSize, bool realTime) {
    if (blockSize <= 0) blockSize = blockSize_;
    Take take;
    // The filler lies far outside normal sample values, so a frame the effect fails to write, or
    // adds to instead of replacing, stands out in the result.
    for (auto& channel : take.out) channel.assign(static_cast<std::size_t>(frames), -7.0f);
    const auto start = std::chrono::steady_clock::now();
    for (int done = 0; done < frames;) {
        // The last block may be shorter: 260 frames in blocks of 100 render as 100, 100 and 60.
        const int n = std::min(blockSize, frames - done);
        std::vector<VstMidiEvent> midi;
        for (const Event& e : events) {
            // Each event falls in exactly one block. With blocks of 100, frame 130 goes to the
            // second with deltaFrames 30; an event at or past the end of the run is not sent.
            if (e.frame < done || e.frame >= done + n) continue;
            VstMidiEvent m;
            std::memset(&m, 0, sizeof m);
            m.type = kVstMidiType;
            m.byteSize = sizeof m;
            m.deltaFrames = e.frame - done;
            m.midiData[0] = static_cast<char>(e.status);
            m.midiData[1] = static_cast<char>(e.d1);
            m.midiData[2] = static_cast<char>(e.d2);
            midi.push_back(m);
        }
        if (!midi.empty()) {
            // VstEvents ends in a pointer array declared with a small fixed length, so room for
            // one more pointer per message is added. The pointers are taken once midi is complete,
            // because its growth would move the messages.
            std::vector<unsigned char> list(sizeof(VstEvents) + sizeof(VstEvent*) * midi.size());
            auto* header = reinterpret_cast<VstEvents*>(list.data());
            header->numEvents = static_cast<VstInt32>(midi.size());
            for (std::size_t i = 0; i < midi.size(); ++i) header->events[i] = reinterpret_cast<VstEvent*>(&midi[i]);
            dispatch(effProcessEvents, 0, 0, header);
        }
        float* out[4];
        for (int c = 0; c < 4; ++c) out[c] = take.out[c].data() + done;
        effect_->processReplacing(effect_, nullptr, out, n);
        done += n;
        // Waiting for a time counted from the start, and not for a block's length, keeps delays
        // from adding up. The long long factor avoids int overflow, which would come after 2147
        // frames.
        if (realTime) std::this_thread::sleep_until(start + std::chrono::microseconds(done * 1000000LL / 44100));
    }
    return take;
}

double toneAmplitude(const std::vector<float>& x, int from, int n, double hz, double sampleRate) {
    double re = 0, im = 0, weight = 0;
    for (int i = 0; i < n; ++i) {
        // A Hann window fades both ends, so a tone that does not fit a whole number of periods
        // leaks little into the result. It needs n of at least 2.
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / (n - 1));
        const double v = x[static_cast<std::size_t>(from + i)];
        const double angle = 2 * M_PI * hz * i / sampleRate;
        re += w * v * std::cos(angle);
        im += w * v * std::sin(angle);
        weight += w;
    }
    // Combining both parts makes the result independent of phase; doubling and dividing by the
    // window's sum gives a sine of amplitude 0.5 as about 0.5.
    return 2 * std::hypot(re, im) / weight;
}

double peakOf(const std::vector<float>& x, int from, int to) {
    // A negative end means up to the last sample; an empty range gives 0.
    if (to < 0) to = static_cast<int>(x.size());
    double p = 0;
    for (int i = from; i < to; ++i) p = std::max(p, std::fabs(double{x[static_cast<std::size_t>(i)]}));
    return p;
}

// Equal temperament from A at 440 Hz: note 69 gives 440, and note 57, twelve lower, gives 220.
double noteHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }
