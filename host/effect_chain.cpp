/*
 * Renders an instrument through a stereo effect and lines the result up with the instrument's own
 * output. renderThrough checks and starts the effect, then lets renderSession drive the
 * instrument; each finished block passes through a lambda to EffectStage, which mixes it to two
 * channels and plays the effect on it. The lambda drops the effect's latency from the start,
 * measures the rest and hands it to the sink. The effect must be running before its latency is
 * read, and the latency must be known before the render's length can be set.
 */
#include "host/effect_chain.h"

#include <algorithm>
#include <cmath>

namespace host {

std::string stereoEffectProblem(const AEffect& effect) {
    if (effect.flags & effFlagsIsSynth) return "it is an instrument, not an effect";
    if (effect.numInputs != 2 || effect.numOutputs != 2)
        return "it has " + std::to_string(effect.numInputs) + " inputs and " +
               std::to_string(effect.numOutputs) + " outputs; the effect of a chain needs 2 and 2";
    return {};
}

EffectStage::EffectStage(PluginInstance& effect, int instrumentOutputs, int blockSize)
    : effect_(effect), instrumentOutputs_(instrumentOutputs) {
    instrumentBuffers_.resize(static_cast<std::size_t>(instrumentOutputs));
    // One spare pointer, so that the array exists for any count.
    instrumentPointers_.assign(static_cast<std::size_t>(instrumentOutputs) + 1, nullptr);
    resize(blockSize);
}

// Resizing may move a vector's data, so the pointers are taken anew; those read from the buffers
// before may be stale. The spare last entry stays null.
void EffectStage::resize(int blockSize) {
    const auto frames = static_cast<std::size_t>(blockSize);
    for (std::size_t c = 0; c < instrumentBuffers_.size(); ++c) {
        instrumentBuffers_[c].resize(frames);
        instrumentPointers_[c] = instrumentBuffers_[c].data();
    }
    left_.resize(frames);
    right_.resize(frames);
    inputs_[0] = left_.data();
    inputs_[1] = right_.data();
}

void EffectStage::process(const float* const* instrument, VstEvents* events, float** outputs,
                          int frames) noexcept {
    // Always in the same order, so that the sums are the same in every build.
    const int n = instrumentOutputs_;
    for (int i = 0; i < frames; ++i) {
        float left = instrument[0][i];
        float right = n > 1 ? instrument[1][i] : left;
        // Walks the rest in pairs; an odd last output has no partner and goes to the left. Five
        // outputs give left = 0 + 2 + 4 and right = 1 + 3.
        for (int c = 2; c + 1 < n; c += 2) {
            left += instrument[c][i];
            right += instrument[c + 1][i];
        }
        if (n > 2 && n % 2 == 1) left += instrument[n - 1][i];
        left_[static_cast<std::size_t>(i)] = left;
        right_[static_cast<std::size_t>(i)] = right;
    }
    // The events must arrive before the block they belong to, as their offsets count from its
    // first frame.
    effect_.processEvents(events);
    effect_.process(inputs_, outputs, frames);
}

ChainOutcome renderThrough(PluginInstance& instrument, PluginInstance& effect, const SessionSettings& settings,
                           const std::vector<TimedMidiEvent>& events, std::uint64_t totalFrames,
                           const BlockSink& sink, const ProgressReport& progress) {
    ChainOutcome outcome;
    // Up to the effect's start nothing has been opened, so these checks may return without any
    // clean-up.
    if (std::string why = stereoEffectProblem(*effect.effect()); !why.empty()) {
        outcome.error = "the effect cannot follow the instrument: " + why;
        return outcome;
    }
    if (instrument.effect()->numOutputs < 1) {
        outcome.error = "the instrument has no outputs";
        return outcome;
    }
    if (settings.blockSize < 1 || settings.blockSize > kMaxBlockSize) {
        outcome.error = "block size " + std::to_string(settings.blockSize) + " is out of range";
        return outcome;
    }
    // The effect runs at the instrument's rate and block size, with its own
    // program and parameters.
    SessionSettings effectSettings;
    effectSettings.sampleRate = settings.sampleRate;
    effectSettings.blockSize = settings.blockSize;
    if (std::string error = startSession(effect, effectSettings); !error.empty()) {
        outcome.error = "the effect: " + error;
        return outcome;
    }
    effect.resume();
    // Read once the effect knows its rate and is running, when it has
    // settled what it reports.
    const VstInt32 latency = effect.effect()->initialDelay;
    // At 48000 Hz the limit is 60 * 48000 = 2880000 frames.
    const double maxLatency = kMaxEffectLatencySeconds * settings.sampleRate;
    if (latency < 0 || latency > maxLatency) {
        // renderSession is not reached on this path, so the effect has to be closed on the spot.
        effect.suspend();
        effect.close();
        outcome.error = "the effect reports a latency of " + std::to_string(latency) +
                        " frames, which is not between 0 and " +
                        std::to_string(static_cast<std::int64_t>(maxLatency)) + " (" +
                        std::to_string(static_cast<int>(kMaxEffectLatencySeconds)) + " s)";
        return outcome;
    }
    outcome.latency = latency;

    EffectStage stage(effect, instrument.effect()->numOutputs, settings.blockSize);
    std::vector<float> left(static_cast<std::size_t>(settings.blockSize)),
        right(static_cast<std::size_t>(settings.blockSize));
    float* outputs[2] = {left.data(), right.data()};
    outcome.peaks.assign(2, 0.0f);
    BlockEvents blockEvents;
    std::size_t next = 0;
    std::uint64_t start = 0;
    auto toSkip = static_cast<std::uint64_t>(latency);

    auto chained = [&](const float* const* channels, int frames) {
        stage.process(channels, blockEvents.collect(events, next, start, frames), outputs, frames);
        start += static_cast<std::uint64_t>(frames);
        // With a latency of 700 and blocks of 512, the first block is skipped whole and the sink
        // is not called; the second skips 188 frames and passes on 324.
        const int skip = static_cast<int>(std::min<std::uint64_t>(toSkip, static_cast<std::uint64_t>(frames)));
        toSkip -= static_cast<std::uint64_t>(skip);
        const int n = frames - skip;
        if (n == 0) return true;
        const float* kept[2] = {outputs[0] + skip, outputs[1] + skip};
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i) {
                const float x = kept[c][i];
                // A NaN or infinity is counted and kept out of the peaks, yet the sink still gets
                // it unchanged.
                if (!std::isfinite(x))
                    ++outcome.nonFiniteSamples;
                else if (std::fabs(x) > outcome.peaks[c])
                    outcome.peaks[c] = std::fabs(x);
            }
        return !sink || sink(kept, n);
    };
    // Asks for the latency on top: 48000 frames with a latency of 700 means rendering 48700 and
    // keeping 48000.
    const RenderOutcome rendered = renderSession(instrument, settings, events, totalFrames + static_cast<std::uint64_t>(latency), chained,
                                                 progress);
    effect.suspend();
    effect.close();
    outcome.ok = rendered.ok;
    outcome.error = rendered.error;
    // A render that stopped within the latency kept nothing; the unsigned subtraction would wrap
    // round.
    outcome.frames = rendered.frames > static_cast<std::uint64_t>(latency)
                         ? rendered.frames - static_cast<std::uint64_t>(latency)
                         : 0;
    return outcome;
}

}  // namespace host
