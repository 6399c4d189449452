// A plug-in instance set up for rendering as a host does it, with its
// buffers, a fixed-capacity MIDI event list, a test signal at the inputs of
// an effect and an account of what came out.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/plugin_instance.h"
#include "host/validate/check.h"

namespace validate {

// A host's event list for one processEvents call; never allocates after
// construction.
class EventBlock {
public:
    explicit EventBlock(int capacity = 2048);
    // False when the list is full.
    bool add(VstInt32 deltaFrames, int status, int data1, int data2);
    int size() const { return count_; }
    bool empty() const { return count_ == 0; }
    void clear() { count_ = 0; }
    VstEvents* list();
    // Into time order as hosts send them; equal offsets keep their order.
    void sortByTime();
    VstMidiEvent& at(int i) { return events_[static_cast<std::size_t>(i)]; }

private:
    std::vector<VstMidiEvent> events_;
    std::vector<VstIntPtr> storage_;  // the VstEvents header and its pointer array
    int count_ = 0;
};

// What a run of blocks put out, per channel.
struct ChannelAccount {
    std::uint64_t nonFinite = 0;
    std::uint64_t subnormal = 0;
    std::uint64_t nonZero = 0;
    float peak = 0;
};

class OutputAccount {
public:
    void reset(int channels) { channels_.assign(static_cast<std::size_t>(channels), ChannelAccount{}); }
    void add(const float* const* outputs, int channels, int frames);
    const ChannelAccount& channel(int c) const { return channels_[static_cast<std::size_t>(c)]; }
    int channels() const { return static_cast<int>(channels_.size()); }
    bool silent() const;
    float peak() const;
    // Records a failure in context for every non-finite or subnormal sample
    // and for samples beyond a sane full scale; where says when.
    void judge(CheckContext& context, const std::string& where) const;

private:
    std::vector<ChannelAccount> channels_;
};

// The sample rates and block sizes a host may choose, for the matrices.
inline constexpr int kMatrixRates[] = {22050, 44100, 48000, 96000, 192000};
inline constexpr int kMatrixBlocks[] = {1, 32, 333, 512, 1024, 4096};

// A random number of events for one call of frames at rate: perSecond on
// average, whatever the block size.
int randomCount(Random& random, int frames, int rate, double perSecond);

// Samples beyond this magnitude (+24 dBFS) mean a runaway, not music.
constexpr float kSaneMagnitude = 16.0f;

class Rig {
public:
    // Opens the instance, sets rate and block size, resumes. Null (with the
    // failure recorded) if no instance could be made.
    static std::unique_ptr<Rig> start(CheckContext& context, int sampleRate, int blockSize);
    ~Rig();

    host::PluginInstance& plugin() { return *plugin_; }
    AEffect* effect() { return plugin_->effect(); }
    int sampleRate() const { return sampleRate_; }
    int blockSize() const { return blockSize_; }
    int outputs() const { return outputs_; }

    EventBlock events;
    OutputAccount account;

    // What the rig puts at the plug-in's inputs before every block: a test
    // signal (the default) or silence.
    enum class Input { testSignal, silence };
    void setInput(Input input) { input_ = input; }

    // Sends the queued events in time order with processEvents (if there
    // are any) and clears the list, then renders frames with processReplacing (or the
    // accumulating entry of a plug-in without it) into the rig's buffers.
    // Every block goes into account.
    void render(int frames);
    void sendEvents();
    void renderOnly(int frames);
    // Buffers hold at least frames samples per channel afterwards.
    void reserve(int frames);
    float** inputPointers() { return inputPointers_.data(); }
    float** outputPointers() { return outputPointers_.data(); }
    // Writes the next frames of the input into the input buffers.
    void fillInputs(int frames);
    const float* output(int channel) const {
        return outputBuffers_[static_cast<std::size_t>(channel)].data();
    }

    void setSampleRate(int rate);
    void setBlockSize(int frames);

private:
    Rig() = default;
    std::unique_ptr<host::PluginInstance> plugin_;
    int sampleRate_ = 44100;
    int blockSize_ = 512;
    int outputs_ = 0;
    Input input_ = Input::testSignal;
    std::uint64_t inputFrame_ = 0;  // frames of input given so far
    std::vector<std::vector<float>> inputBuffers_, outputBuffers_;
    std::vector<float*> inputPointers_, outputPointers_;
};

// Random notes on chosen MIDI channels, remembering which are down so that
// all of them can be released.
class NotePlayer {
public:
    // Adds count random note-ons or note-offs at random offsets below frames.
    void play(Random& random, EventBlock& events, int frames, int count, int firstChannel = 0,
              int lastChannel = 15);
    // A note-off for every note still down and the damper up on every
    // channel used, all at offset 0.
    void releaseAll(EventBlock& events);
    // What a host's panic button sends: a note-off for every key on every
    // channel and the damper up, over as many blocks as that takes, so that
    // even notes whose note-off a plug-in had to drop are released.
    void panic(class Rig& rig);
    int down() const;

private:
    std::vector<std::uint8_t> downs_ = std::vector<std::uint8_t>(16 * 128, 0);
    std::uint16_t channelsUsed_ = 0;
};

}  // namespace validate
