// What render says when it is done: the summary line, one warning for each
// kind of MIDI the organ did not use and for each output above full scale,
// and the same facts as one JSON object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/midi_delivery.h"

namespace tool {

struct RenderFacts {
    std::string outFile;
    std::uint64_t frames = 0;
    std::uint32_t sampleRate = 0;
    std::uint64_t events = 0;  // handed to the plug-in
    std::vector<float> peaks;  // per output
    std::uint64_t nonFiniteSamples = 0;

    bool fromFile = false;  // a MIDI file, not the demo
    std::uint32_t systemExclusive = 0;
    host::DeliveryPlan plan;
    host::DeliveryCounts counts;
};

// "rendered FILE: ... peak ...", without a line end.
std::string summaryLine(const RenderFacts& facts);

// One line each, without "varnoxel-host: warning: " and line ends.
std::vector<std::string> warningLines(const RenderFacts& facts);

// One line: the summary's figures, the counts and the warnings.
std::string jsonSummary(const RenderFacts& facts, const std::vector<std::string>& warnings);

}  // namespace tool
