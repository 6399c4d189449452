// Seeded random sequences of host calls, and the hash of everything a
// plug-in answered and rendered for one. Two builds of a plug-in that give
// the same hash for a seed behaved alike under that seed's calls: sample
// rates and block sizes (blocks shorter than announced), program switches
// from the host and from MIDI, parameter values at and beside their step
// edges, bursts of changes between two blocks, suspend and resume and set-up
// changes between blocks, notes, controllers of every number, pitch bend and
// sustain on every channel, and values and display texts read back at once.
// Every choice comes from the seed, with arithmetic of our own, so both
// platforms' builds of the tool make the same calls.
#pragma once

#include <cstdint>

#include "host/plugin_instance.h"

namespace host {

// One seed's sequence on a fresh instance (opened, set up, resumed, played,
// suspended; the caller closes it). The instance must have been made just
// before.
std::uint64_t runCallSequence(PluginInstance& plugin, std::uint64_t seed);

}  // namespace host
