/*
 * Runs a plug-in the way a host does and keeps account of what comes out. Rig owns the instance
 * and its buffers; each render sends the queued events in time order, fills the inputs, calls the
 * plug-in's process function and adds the outputs to the account, which is judged later.
 * NotePlayer queues random notes into an EventBlock and remembers which keys it left down, so that
 * they can be released at the end.
 */
#include "host/validate/rig.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "host/text_format.h"

namespace validate {

EventBlock::EventBlock(int capacity) : events_(static_cast<std::size_t>(capacity)) {
    // The record declares two pointers and is allocated with as many as needed.
    const std::size_t pointers = events_.size() < 2 ? 2 : events_.size();
    // The size is rounded up to whole VstIntPtr units, which also gives the record pointer
    // alignment: 33 bytes in units of 8 make 5 units.
    const std::size_t bytes = offsetof(VstEvents, events) + pointers * sizeof(VstEvent*);
    storage_.assign((bytes + sizeof(VstIntPtr) - 1) / sizeof(VstIntPtr), 0);
}

// Returns false when the block is full and leaves it unchanged; callers that track keys rely on
// that result.
bool EventBlock::add(VstInt32 deltaFrames, int status, int data1, int data2) {
    if (count_ >= static_cast<int>(events_.size())) return false;
    VstMidiEvent& m = events_[static_cast<std::size_t>(count_++)];
    m = VstMidiEvent{};
    m.type = kVstMidiType;
    m.byteSize = sizeof(VstMidiEvent);
    m.deltaFrames = deltaFrames;
    // A status such as 0x90 may turn negative as a char, so readers convert it through unsigned
    // char first.
    m.midiData[0] = static_cast<char>(status);
    m.midiData[1] = static_cast<char>(data1);
    m.midiData[2] = static_cast<char>(data2);
    return true;
}

// Builds the interface's record in storage_, with pointers into events_. The record owns nothing
// and is good only as long as this block and its contents stay as they are.
VstEvents* EventBlock::list() {
    auto* list = new (storage_.data()) VstEvents{};
    list->numEvents = count_;
    auto** slots = reinterpret_cast<VstEvent**>(reinterpret_cast<char*>(list) + offsetof(VstEvents, events));
    for (int i = 0; i < count_; ++i)
        slots[i] = reinterpret_cast<VstEvent*>(&events_[static_cast<std::size_t>(i)]);
    return list;
}

// The sort must be stable: NotePlayer may give two events for a key the same offset, and they have
// to stay in the order they were added. Only the first count_ slots are in use.
void EventBlock::sortByTime() {
    std::stable_sort(
        events_.begin(), events_.begin() + count_,
        [](const VstMidiEvent& a, const VstMidiEvent& b) { return a.deltaFrames < b.deltaFrames; });
}

void OutputAccount::add(const float* const* outputs, int channels, int frames) {
    for (int c = 0; c < channels && c < static_cast<int>(channels_.size()); ++c) {
        ChannelAccount& a = channels_[static_cast<std::size_t>(c)];
        const float* x = outputs[c];
        for (int i = 0; i < frames; ++i) {
            const float v = x[i];
            switch (std::fpclassify(v)) {
                case FP_NAN:
                case FP_INFINITE:
                    ++a.nonFinite;
                    // This continues the sample loop, so a NaN or infinity reaches neither nonZero
                    // nor peak. A subnormal goes on and counts as non-zero too.
                    continue;
                case FP_SUBNORMAL:
                    ++a.subnormal;
                    break;
                default:
                    break;
            }
            if (v != 0.0f) ++a.nonZero;
            const float m = std::fabs(v);
            if (m > a.peak) a.peak = m;
        }
    }
}

bool OutputAccount::silent() const {
    // Non-finite samples are missing from nonZero, so they are asked for separately.
    for (const ChannelAccount& a : channels_)
        if (a.nonZero > 0 || a.nonFinite > 0) return false;
    return true;
}

float OutputAccount::peak() const {
    float peak = 0;
    for (const ChannelAccount& a : channels_)
        if (a.peak > peak) peak = a.peak;
    return peak;
}

// Each kind of problem is reported once per channel with its count or peak, however many samples
// had it.
void OutputAccount::judge(CheckContext& context, const std::string& where) const {
    for (int c = 0; c < channels(); ++c) {
        const ChannelAccount& a = channel(c);
        if (a.nonFinite > 0)
            context.fail(where + ": output " + std::to_string(c) + " has " + std::to_string(a.nonFinite) +
                         " samples that are not finite");
        if (a.subnormal > 0)
            context.fail(where + ": output " + std::to_string(c) + " has " + std::to_string(a.subnormal) +
                         " subnormal samples");
        if (a.peak > kSaneMagnitude)
            context.fail(where + ": output " + std::to_string(c) + " peaks at " + host::formatFloat(a.peak) +
                         " (runaway)");
    }
}

// Returns null if the context gives no instance. Otherwise buffers and pointers are ready before
// the plug-in is opened, and the rate and block size are set before it is resumed.
std::unique_ptr<Rig> Rig::start(CheckContext& context, int sampleRate, int blockSize) {
    std::unique_ptr<host::PluginInstance> plugin = context.instance();
    if (!plugin) return nullptr;
    std::unique_ptr<Rig> rig(new Rig);
    rig->plugin_ = std::move(plugin);
    AEffect* e = rig->effect();
    rig->outputs_ = e->numOutputs;
    rig->inputBuffers_.resize(static_cast<std::size_t>(e->numInputs));
    rig->outputBuffers_.resize(static_cast<std::size_t>(e->numOutputs));
    // One spare pointer, so that a plug-in without inputs still gets an array.
    rig->inputPointers_.assign(static_cast<std::size_t>(e->numInputs) + 1, nullptr);
    rig->outputPointers_.assign(static_cast<std::size_t>(e->numOutputs) + 1, nullptr);
    rig->account.reset(e->numOutputs);
    rig->reserve(blockSize);
    rig->plugin_->open();
    rig->setSampleRate(sampleRate);
    rig->setBlockSize(blockSize);
    rig->plugin_->resume();
    return rig;
}

Rig::~Rig() {
    // Balances the resume in start, unless a check has already closed the plug-in.
    if (plugin_ && !plugin_->isClosed()) plugin_->suspend();
}

// Buffers only grow, and growing clears them. It can also move them, so the pointers are taken
// afresh each time.
void Rig::reserve(int frames) {
    const auto n = static_cast<std::size_t>(frames);
    for (std::size_t c = 0; c < inputBuffers_.size(); ++c) {
        if (inputBuffers_[c].size() < n) inputBuffers_[c].assign(n, 0.0f);
        inputPointers_[c] = inputBuffers_[c].data();
    }
    for (std::size_t c = 0; c < outputBuffers_.size(); ++c) {
        if (outputBuffers_[c].size() < n) outputBuffers_[c].assign(n, 0.0f);
        outputPointers_[c] = outputBuffers_[c].data();
    }
}

void Rig::setSampleRate(int rate) {
    sampleRate_ = rate;
    plugin_->setSampleRate(rate);
}

void Rig::setBlockSize(int frames) {
    blockSize_ = frames;
    reserve(frames);
    plugin_->setBlockSize(frames);
}

void Rig::sendEvents() {
    if (events.empty()) return;
    // Hosts send a block's events in time order.
    events.sortByTime();
    plugin_->processEvents(events.list());
    events.clear();
}

// A test signal that reaches every band of an effect: a low and a high
// tone of their own on each channel (so that the channels differ) and a
// little noise, together at about -8 dBFS; the same for every instance.
void Rig::fillInputs(int frames) {
    constexpr double kTwoPi = 6.283185307179586;
    for (std::size_t ch = 0; ch < inputBuffers_.size(); ++ch) {
        float* x = inputBuffers_[ch].data();
        if (input_ == Input::silence) {
            std::fill_n(x, frames, 0.0f);
            continue;
        }
        // Channel 0 gets 220 and 3150 Hz, channel 1 gets 330 and 3400 Hz.
        const double low = 110.0 * static_cast<double>(ch + 2),
                     high = 3150.0 + 250.0 * static_cast<double>(ch);
        for (int i = 0; i < frames; ++i) {
            // Time comes from the running frame count, so the signal continues across blocks: two
            // of 256 frames carry the same input as one of 512.
            const std::uint64_t n = inputFrame_ + static_cast<std::uint64_t>(i);
            const double t = static_cast<double>(n) / sampleRate_;
            // The noise is a hash of frame and channel instead of a generator with state, which
            // makes it repeatable for any block division.
            std::uint64_t z = (n + 1) * 0x9E3779B97F4A7C15ull ^ (ch + 1) * 0xD1B54A32D192ED03ull;
            z = (z ^ (z >> 31)) * 0xBF58476D1CE4E5B9ull;
            // The shift leaves 53 bits, and dividing by 2^53 gives 0 up to 1, so noise lies within
            // half a unit of zero. The sum below stays under 0.25 + 0.12 + 0.025 = 0.395, about -8
            // dBFS.
            const double noise = static_cast<double>(z >> 11) / 9007199254740992.0 - 0.5;
            x[i] = static_cast<float>(0.25 * std::sin(kTwoPi * low * t) + 0.12 * std::sin(kTwoPi * high * t) +
                                      0.05 * noise);
        }
    }
    // The count advances for silent input as well, so the tones resume where they would have been.
    inputFrame_ += static_cast<std::uint64_t>(frames);
}

// Renders without sending queued events. The frame count may exceed the block size that was set,
// in which case the buffers grow; with zero frames the plug-in is still called.
void Rig::renderOnly(int frames) {
    reserve(frames);
    if (frames > 0) fillInputs(frames);
    AEffect* e = effect();
    // Hosts call the replacing entry when the flag says it is there; the
    // accumulating one gets cleared buffers.
    if ((e->flags & effFlagsCanReplacing) && e->processReplacing != nullptr) {
        e->processReplacing(e, inputPointers_.data(), outputPointers_.data(), frames);
    } else {
        for (int c = 0; c < outputs_; ++c)
            std::memset(outputPointers_[static_cast<std::size_t>(c)], 0,
                        sizeof(float) * static_cast<std::size_t>(frames));
        e->process(e, inputPointers_.data(), outputPointers_.data(), frames);
    }
    account.add(outputPointers_.data(), outputs_, frames);
}

void Rig::render(int frames) {
    // Events go first because they belong to the block rendered next.
    sendEvents();
    renderOnly(frames);
}

// Keeps the average rate right when a block's share is not whole: 100 per second over 2048 frames
// at 44100 Hz expects 4.64, so 4 are certain and a fifth comes when the draw is below 0.64.
int randomCount(Random& c, int frames, int rate, double perSecond) {
    const double expected = perSecond * frames / rate;
    int n = static_cast<int>(expected);
    if (c.unit() < expected - n) ++n;
    return n;
}

void NotePlayer::play(Random& context, EventBlock& events, int frames, int count, int firstChannel,
                      int lastChannel) {
    for (int i = 0; i < count; ++i) {
        const int channel = context.uniform(firstChannel, lastChannel);
        const int note = context.uniform(0, 127);
        // Each channel has 128 entries in a row: channel 2, note 60 is entry 316.
        std::uint8_t& down = downs_[static_cast<std::size_t>(channel * 128 + note)];
        int offset = frames > 1 ? context.uniform(0, frames - 1) : 0;
        // The block goes out in time order: an event for a key that already
        // has one in this block may not come before it, or the plug-in
        // would hear them the other way round.
        for (int k = 0; k < events.size(); ++k) {
            const VstMidiEvent& e = events.at(k);
            const int status = static_cast<unsigned char>(e.midiData[0]);
            // The mask 0xE0 drops the bit that tells 0x80 from 0x90, so note-offs and note-ons
            // both match. If a note-on sits at 40 and the new offset is 12, the new event moves to
            // 40.
            if ((status & 0xE0) == 0x80 && (status & 0x0F) == channel && e.midiData[1] == note &&
                e.deltaFrames > offset)
                offset = e.deltaFrames;
        }
        // A key that is down is released seven times in ten and otherwise struck again; one that
        // is up is always struck. Note-on velocity starts at 1, since MIDI reads velocity 0 as a
        // note-off.
        const bool off = down && context.chance(0.7);
        const bool added = off ? events.add(offset, 0x80 | channel, note, context.uniform(0, 127))
                               : events.add(offset, 0x90 | channel, note, context.uniform(1, 127));
        // Leaving before the bookkeeping keeps downs_ in step with the events that really got into
        // the block.
        if (!added) return;
        down = off ? 0 : 1;
        channelsUsed_ |= static_cast<std::uint16_t>(1u << channel);
    }
}

// Events go in at offset 0, so sorting would put them ahead of later notes still in the same
// block; send those first.
void NotePlayer::releaseAll(EventBlock& events) {
    for (int channel = 0; channel < 16; ++channel) {
        for (int note = 0; note < 128; ++note) {
            std::uint8_t& down = downs_[static_cast<std::size_t>(channel * 128 + note)];
            // A key is marked up only if its note-off found room, so another call can release the
            // rest.
            if (down && events.add(0, 0x80 | channel, note, 64)) down = 0;
        }
        // Controller 64 is the sustain pedal; lifting it lets go of notes that the pedal still
        // holds.
        if (channelsUsed_ & (1u << channel)) events.add(0, 0xB0 | channel, 64, 0);
    }
}

// Releases every key on all 16 channels whether or not downs_ knows of it, which also covers notes
// queued by other means. Rendering after each channel keeps a block to 129 of these events.
void NotePlayer::panic(Rig& rig) {
    for (int channel = 0; channel < 16; ++channel) {
        for (int note = 0; note < 128; ++note) rig.events.add(0, 0x80 | channel, note, 0);
        rig.events.add(0, 0xB0 | channel, 64, 0);
        rig.render(rig.blockSize());
    }
    std::fill(downs_.begin(), downs_.end(), 0);
}

int NotePlayer::down() const {
    int n = 0;
    // Entries are 0 or 1, so the sum is the number of keys held.
    for (std::uint8_t d : downs_) n += d;
    return n;
}

}  // namespace validate
