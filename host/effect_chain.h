// An instrument played through a stereo effect, block by block. The
// instrument's outputs are summed per side: the even ones (0, 2, ...) to the
// effect's left input, the odd ones (1, 3, ...) to its right, a single output
// to both. Each block goes through the instrument, then through the effect,
// with the same frames and the same MIDI events, so that the chain is as
// exact as its two plug-ins: any block size gives the same samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/render_session.h"

namespace host {

// "" when the plug-in can stand after an instrument: two inputs, two
// outputs, not itself an instrument; else why it cannot, as one sentence.
std::string stereoEffectProblem(const AEffect& effect);

// The most latency an effect may report, in seconds of the session's rate.
constexpr double kMaxEffectLatencySeconds = 60;

// The buffers between the instrument and the effect, and the effect's part
// of each block.
class EffectStage {
public:
    // Allocates: not on the audio thread.
    EffectStage(PluginInstance& effect, int instrumentOutputs, int blockSize);
    // Regrows the buffers for blocks of up to frames; allocates.
    void resize(int blockSize);

    // Where the instrument may render a block (a live host's own buffers).
    float** instrumentOutputs() noexcept { return instrumentPointers_.data(); }
    // Sums the instrument's block to stereo and plays it, with its events,
    // through the effect into outputs[0] and outputs[1]. frames at most the
    // block size; allocates nothing.
    void process(const float* const* instrument, VstEvents* events, float** outputs, int frames) noexcept;

    PluginInstance& effect() noexcept { return effect_; }

private:
    PluginInstance& effect_;
    int instrumentOutputs_;
    std::vector<std::vector<float>> instrumentBuffers_;
    std::vector<float*> instrumentPointers_;
    std::vector<float> left_, right_;
    float* inputs_[2] = {};
};

struct ChainOutcome : RenderOutcome {
    // The effect's initialDelay: as many frames were rendered beyond the
    // total and taken off the start, so that the result lines up with the
    // instrument's own render.
    VstInt32 latency = 0;
};

// renderSession with the effect after the instrument: the sink gets the
// effect's two channels, totalFrames of them after the latency; peaks and
// non-finite samples are the effect's. Both plug-ins are loaded and not yet
// opened, and both are closed at the end.
ChainOutcome renderThrough(PluginInstance& instrument, PluginInstance& effect, const SessionSettings& settings,
                           const std::vector<TimedMidiEvent>& events, std::uint64_t totalFrames,
                           const BlockSink& sink, const ProgressReport& progress = nullptr);

}  // namespace host
