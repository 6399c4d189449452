// The effect plug-in of --through, loaded and checked for both commands that
// play through one.
#pragma once

#include <cstdint>
#include <string>

#include "host/tool/plugin_loader.h"

namespace tool {

// Loads the effect at path; false, with a one-line reason, when it cannot be
// loaded or cannot stand after an instrument (not two inputs and two
// outputs, or an instrument itself).
bool loadEffect(const std::string& path, LoadedPlugin& loaded, std::string& error);

// What the user is told of the effect: its name (as it gives it) and its latency, and for a
// render that the latency has been taken off the start.
std::string effectLine(const std::string& name, std::int32_t latency, std::uint32_t sampleRate,
                       bool compensated);

}  // namespace tool
