/*
 * Runs a plug-in from opening to closing and hands its audio to a sink block by block.
 * renderSession checks the block size, lets startSession validate and apply the settings, then
 * loops: BlockEvents gathers the block's MIDI, the plug-in renders it, the peaks are updated and
 * the sink gets the buffers. One cursor into the ordered event list moves forward through all
 * blocks. A rejected setting returns before the plug-in is opened; once rendering has begun, the
 * plug-in is suspended and closed even if the sink fails.
 */
#include "host/render_session.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

namespace host {

std::string startSession(PluginInstance& plugin, const SessionSettings& settings) {
    AEffect* e = plugin.effect();
    if (settings.program >= e->numPrograms || settings.program < -1)
        return "program " + std::to_string(settings.program) + " does not exist (the plug-in has " +
               std::to_string(e->numPrograms) + ")";
    // Every index is checked before the first call, so a bad one late in the list cannot leave the
    // plug-in half set up. setParameter itself checks nothing.
    for (const ParameterSetting& p : settings.parameters)
        if (p.index < 0 || p.index >= e->numParams)
            return "parameter " + std::to_string(p.index) + " does not exist (the plug-in has " +
                   std::to_string(e->numParams) + ")";
    plugin.open();
    plugin.setSampleRate(static_cast<VstInt32>(settings.sampleRate));
    plugin.setBlockSize(settings.blockSize);
    // The program goes first because selecting one may replace the parameter values; the explicit
    // settings must win.
    if (settings.program >= 0) plugin.setProgram(settings.program);
    for (const ParameterSetting& p : settings.parameters) plugin.setParameter(p.index, p.value);
    return {};
}

std::uint64_t renderLength(const std::vector<TimedMidiEvent>& events, std::uint32_t sampleRate,
                           double tailSeconds) {
    // The + 1 turns a frame index into a length: a last event at frame 999 needs 1000 frames.
    // Without events only the tail is left.
    return renderLength(events.empty() ? 0 : events.back().frame + 1, sampleRate, tailSeconds);
}

std::uint64_t renderLength(std::uint64_t length, std::uint32_t sampleRate, double tailSeconds) {
    // Rounded to the nearest frame: half a second at 44100 adds 22050.
    return length + static_cast<std::uint64_t>(std::llround(tailSeconds * sampleRate));
}

// Blocks must be asked for in sequence, since next is never moved back and offsets count from
// blockStart. With a start of 1024 and 512 frames, an event at 1300 gets offset 276, while one at
// 1536 waits for the next block.
VstEvents* BlockEvents::collect(const std::vector<TimedMidiEvent>& events, std::size_t& next,
                                std::uint64_t blockStart, int frames) {
    midi_.clear();
    const std::uint64_t blockEnd = blockStart + static_cast<std::uint64_t>(frames);
    for (; next < events.size() && events[next].frame < blockEnd; ++next) {
        const TimedMidiEvent& t = events[next];
        // Played from a file, not live: no flags.
        midi_.push_back(makeMidiEvent(t.data, t.size, static_cast<VstInt32>(t.frame - blockStart), 0));
    }
    pointers_.clear();
    // Taken only once midi_ is complete, because push_back may move its elements. The next collect
    // clears midi_, so these pointers serve one block only.
    for (VstMidiEvent& m : midi_) pointers_.push_back(&m);
    storage_.reserve(midi_.size());
    return storage_.fill(pointers_.data(), pointers_.size());
}

RenderOutcome renderSession(PluginInstance& plugin, const SessionSettings& settings,
                            const std::vector<TimedMidiEvent>& events, std::uint64_t totalFrames,
                            const BlockSink& sink, const ProgressReport& progress) {
    RenderOutcome outcome;
    // Checked before the plug-in is told the size and before the buffers are allocated from it.
    if (settings.blockSize < 1 || settings.blockSize > kMaxBlockSize) {
        outcome.error = "block size " + std::to_string(settings.blockSize) + " is out of range";
        return outcome;
    }
    if (std::string error = startSession(plugin, settings); !error.empty()) {
        outcome.error = error;
        return outcome;
    }
    const int inputs = plugin.effect()->numInputs;
    const int outputs = plugin.effect()->numOutputs;
    const auto block = static_cast<std::size_t>(settings.blockSize);
    std::vector<std::vector<float>> inputBuffers(static_cast<std::size_t>(inputs), std::vector<float>(block));
    std::vector<std::vector<float>> outputBuffers(static_cast<std::size_t>(outputs),
                                                  std::vector<float>(block));
    // One spare pointer, so that a plug-in with no inputs still gets an array.
    std::vector<float*> inputPointers(static_cast<std::size_t>(inputs) + 1, nullptr);
    std::vector<float*> outputPointers(static_cast<std::size_t>(outputs) + 1, nullptr);
    // These pointers stay good for the whole render because the buffers are never resized after
    // this.
    for (int c = 0; c < inputs; ++c) inputPointers[c] = inputBuffers[c].data();
    for (int c = 0; c < outputs; ++c) outputPointers[c] = outputBuffers[c].data();
    outcome.peaks.assign(static_cast<std::size_t>(outputs), 0.0f);

    BlockEvents blockEvents;
    std::size_t next = 0;
    plugin.resume();
    bool sinkOk = true;
    for (std::uint64_t start = 0; start < totalFrames && sinkOk;) {
        // The last block may be short: 1000 frames in blocks of 512 give 512 and 488. The minimum
        // is taken in 64 bits, so narrowing to int cannot cut a long remainder.
        const int frames = static_cast<int>(std::min<std::uint64_t>(block, totalFrames - start));
        // Events go in before the process call that renders their frames, as their offsets refer
        // to that block.
        plugin.processEvents(blockEvents.collect(events, next, start, frames));
        // Inputs are silence; cleared each time in case a plug-in writes into them.
        for (auto& in : inputBuffers) std::fill(in.begin(), in.end(), 0.0f);
        plugin.process(inputPointers.data(), outputPointers.data(), frames);
        for (int c = 0; c < outputs; ++c) {
            float peak = outcome.peaks[c];
            for (int i = 0; i < frames; ++i) {
                float x = outputBuffers[c][i];
                // NaN and infinity are counted apart and kept out of the peak, where one infinity
                // would hide every later value. The sink still receives them as rendered.
                if (!std::isfinite(x))
                    ++outcome.nonFiniteSamples;
                else if (std::fabs(x) > peak)
                    peak = std::fabs(x);
            }
            outcome.peaks[c] = peak;
        }
        // An empty sink counts as success, which allows a render just for its peaks and counts.
        sinkOk = !sink || sink(outputPointers.data(), frames);
        start += static_cast<std::uint64_t>(frames);
        // Counts rendered frames, including a block the sink has just refused.
        outcome.frames = start;
        if (progress) progress(start, totalFrames);
    }
    plugin.suspend();
    plugin.close();
    if (!sinkOk) {
        outcome.error = "cannot write the rendered audio";
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

}  // namespace host
