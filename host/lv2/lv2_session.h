// A render session of an LV2 plug-in with the options of a VST 2 session
// (host/render_session.h), so that the two formats' renders compare:
// instantiate at the rate with the block size as the largest and nominal
// block length, the preset that --program names (presets sorted by label,
// so program N is the N+1-th), the --set values on the control inputs in
// order, activate, then per block the block's MIDI events and one run.
// A --set index counts the control inputs (for the organ, the parameter
// index) and its value is the VST 2 one, 0..1 (portValueOf).
#pragma once

#include <string>
#include <vector>

#include "host/lv2/lv2_plugin.h"
#include "host/render_session.h"

namespace host::lv2 {

// A VST 2 value 0..1 on a control port: on an integer port the step whose
// bin of 0..1 it falls into (values below 0 and not numbers the lowest, 1
// and above the highest), as the VST 2 build quantises; on other ports the
// same place of the port's range.
float portValueOf(const PortDescription& port, float value);

// Instantiates and sets the preset and the values; an error text, and no
// instance, for a program or an index that does not exist.
std::string startLv2Session(Lv2Plugin& plugin, const SessionSettings& settings);

// The run lengths of a session: blocks of the block size, or any plan
// (e.g. with runs of 0 frames mixed in); the plan is repeated until the end.
RenderOutcome renderLv2Session(Lv2Plugin& plugin, const SessionSettings& settings,
                               const std::vector<TimedMidiEvent>& events, std::uint64_t totalFrames,
                               const BlockSink& sink, const ProgressReport& progress = nullptr,
                               const std::vector<std::uint32_t>& runPlan = {});

}  // namespace host::lv2
