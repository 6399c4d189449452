/*
 * Renders an LV2 plug-in to a sink, block by block, from session settings and a list of timed MIDI
 * events. The settings are checked first, then the instance is made and its control inputs set,
 * and only then does the render loop activate and run it. Each turn of the loop takes a length
 * from the run plan, hands over the events of that span, runs the plug-in, measures the output and
 * passes it on. Events must be sorted by frame, since the loop walks them once.
 */
#include "host/lv2/lv2_session.h"

#include <algorithm>
#include <cmath>

namespace host::lv2 {

float portValueOf(const PortDescription& port, float value) {
    // A bound the description leaves out is NaN and falls back to the range 0..1.
    const float low = std::isnan(port.minimum) ? 0.0f : port.minimum;
    const float high = std::isnan(port.maximum) ? 1.0f : port.maximum;
    // Written as a negation so that NaN, which fails every comparison, also lands here.
    if (!(value > 0.0f)) return low;
    // 1 needs its own case: on a port 0..7 the formula below would give floor(1 * 8) = 8, one past
    // the top.
    if (value >= 1.0f) return high;
    if (port.integer || port.toggled) {
        // A port 0..7 has 8 steps: 0.5 gives floor(4.0) = 4 and 0.99 gives floor(7.92) = 7. A
        // toggle 0..1 has 2, so it switches on at 0.5.
        const double steps = std::floor(static_cast<double>(high) - low) + 1.0;
        return static_cast<float>(low + std::floor(static_cast<double>(value) * steps));
    }
    // For example, 0.25 on a range of -60..0 gives -60 + 0.25 * 60 = -45.
    return static_cast<float>(low + static_cast<double>(value) * (static_cast<double>(high) - low));
}

std::string startLv2Session(Lv2Plugin& plugin, const SessionSettings& settings) {
    const auto& controls = plugin.controlInputs();
    if (settings.program >= static_cast<VstInt32>(plugin.presets().size()) || settings.program < -1)
        return "program " + std::to_string(settings.program) + " does not exist (the plug-in has " +
               std::to_string(plugin.presets().size()) + " presets)";
    for (const ParameterSetting& p : settings.parameters)
        if (p.index < 0 || p.index >= static_cast<VstInt32>(controls.size()))
            return "parameter " + std::to_string(p.index) + " does not exist (the plug-in has " +
                   std::to_string(controls.size()) + " control inputs)";
    InstanceOptions options;
    options.sampleRate = settings.sampleRate;
    options.maxBlock = settings.blockSize;
    options.nominalBlock = settings.blockSize;
    std::string error;
    if (!plugin.instantiate(options, error)) return error;
    // The order matters: instantiate resets the control inputs to their defaults, the preset
    // overwrites those it lists, and the single settings come last and win.
    if (settings.program >= 0) plugin.applyPreset(static_cast<std::size_t>(settings.program));
    for (const ParameterSetting& p : settings.parameters)
        plugin.control(controls[p.index]) = portValueOf(plugin.ports()[controls[p.index]], p.value);
    return {};
}

RenderOutcome renderLv2Session(Lv2Plugin& plugin, const SessionSettings& settings,
                               const std::vector<TimedMidiEvent>& events, std::uint64_t totalFrames,
                               const BlockSink& sink, const ProgressReport& progress,
                               const std::vector<std::uint32_t>& runPlan) {
    RenderOutcome outcome;
    if (settings.blockSize < 1 || settings.blockSize > kMaxBlockSize) {
        outcome.error = "block size " + std::to_string(settings.blockSize) + " is out of range";
        return outcome;
    }
    if (std::string error = startLv2Session(plugin, settings); !error.empty()) {
        outcome.error = error;
        return outcome;
    }
    std::vector<std::uint32_t> plan = runPlan;
    if (plan.empty()) plan.push_back(static_cast<std::uint32_t>(settings.blockSize));
    // A plan of nothing but zeros would never move start forward, and the loop below would not
    // end.
    if (*std::max_element(plan.begin(), plan.end()) == 0) {
        outcome.error = "the run plan has no run longer than 0 frames";
        return outcome;
    }
    const std::size_t outputs = plugin.audioOutputs().size();
    outcome.peaks.assign(outputs, 0.0f);
    // One entry more than there are outputs, so the array ends in a null pointer and is never
    // empty.
    std::vector<const float*> channels(outputs + 1, nullptr);

    plugin.activate();
    std::size_t next = 0, step = 0;
    bool sinkOk = true;
    for (std::uint64_t start = 0; start < totalFrames && sinkOk; ++step) {
        // The last run is cut to what remains: 1000 frames in blocks of 512 run as 512 and 488.
        const std::uint32_t frames = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(plan[step % plan.size()], totalFrames - start));
        const std::uint64_t end = start + frames;
        // Frames are absolute in the list and relative in the block: with blocks of 512, an event
        // at 700 waits for the second run and enters it at 188.
        for (; next < events.size() && events[next].frame < end; ++next)
            plugin.addMidiEvent(static_cast<std::uint32_t>(events[next].frame - start), events[next].data,
                                events[next].size);
        plugin.run(frames);
        // A run of 0 frames reaches the plug-in but takes no events, as end equals start, and
        // gives the sink nothing.
        if (frames == 0) continue;
        for (std::size_t c = 0; c < outputs; ++c) {
            const float* out = plugin.audioOutput(c);
            channels[c] = out;
            float peak = outcome.peaks[c];
            for (std::uint32_t i = 0; i < frames; ++i) {
                // NaN and infinity are counted apart, so they cannot spoil the peak.
                if (!std::isfinite(out[i]))
                    ++outcome.nonFiniteSamples;
                else if (std::fabs(out[i]) > peak)
                    peak = std::fabs(out[i]);
            }
            outcome.peaks[c] = peak;
        }
        // Without a sink the render still runs and measures. A sink that returns false ends the
        // loop, and the plug-in is deactivated all the same.
        sinkOk = !sink || sink(channels.data(), static_cast<int>(frames));
        start = end;
        outcome.frames = start;
        if (progress) progress(start, totalFrames);
    }
    plugin.deactivate();
    if (!sinkOk) {
        outcome.error = "cannot write the rendered audio";
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

}  // namespace host::lv2
