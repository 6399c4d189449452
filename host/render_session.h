// A plug-in session as a real host runs it: effOpen, sample rate, block
// size, the chosen program and parameter values, resume, then for every
// block the block's MIDI events and one processReplacing call, and at the
// end suspend and effClose.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/event_list.h"
#include "host/midi_schedule.h"
#include "host/plugin_instance.h"

namespace host {

struct ParameterSetting {
    VstInt32 index;
    float value;
};

struct SessionSettings {
    std::uint32_t sampleRate = 44100;
    VstInt32 blockSize = 512;
    VstInt32 program = -1;                     // -1: leave the plug-in's own
    std::vector<ParameterSetting> parameters;  // applied in this order, after the program
};

constexpr std::uint32_t kMinSampleRate = 8000;
constexpr std::uint32_t kMaxSampleRate = 384000;
constexpr VstInt32 kMaxBlockSize = 65536;

// effOpen, sample rate, block size, program, parameters. Checks the
// settings against the plug-in first: an error text, and no call made, when
// a program or parameter index does not exist.
std::string startSession(PluginInstance& plugin, const SessionSettings& settings);

// Frames from the start to the last event's frame, plus the tail.
std::uint64_t renderLength(const std::vector<TimedMidiEvent>& events, std::uint32_t sampleRate,
                           double tailSeconds);
// The given length (a scheduled file's), plus the tail.
std::uint64_t renderLength(std::uint64_t length, std::uint32_t sampleRate, double tailSeconds);

// Receives each rendered block, one pointer per output channel.
using BlockSink = std::function<bool(const float* const* channels, int frames)>;
using ProgressReport = std::function<void(std::uint64_t framesDone, std::uint64_t framesTotal)>;

struct RenderOutcome {
    bool ok = false;
    std::string error;
    std::uint64_t frames = 0;
    std::vector<float> peaks;  // largest magnitude per output channel
    std::uint64_t nonFiniteSamples = 0;
};

// Runs the whole session on a loaded, not yet opened plug-in and closes it.
// events must be ordered by frame (as scheduleMidi gives them).
RenderOutcome renderSession(PluginInstance& plugin, const SessionSettings& settings,
                            const std::vector<TimedMidiEvent>& events, std::uint64_t totalFrames,
                            const BlockSink& sink, const ProgressReport& progress = nullptr);

// Builds the host's event list for one block; reused from block to block.
class BlockEvents {
public:
    // The events with blockStart <= frame < blockStart + frames, from
    // *next on; advances *next past them.
    VstEvents* collect(const std::vector<TimedMidiEvent>& events, std::size_t& next, std::uint64_t blockStart,
                       int frames);

private:
    std::vector<VstMidiEvent> midi_;
    std::vector<VstMidiEvent*> pointers_;
    EventListStorage storage_;
};

}  // namespace host
