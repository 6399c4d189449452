// varnoxel-host play: the plug-in live as a JACK client, with MIDI in, one
// audio port per output and its editor in a window of the tool's own
// (Linux only).
#pragma once

#include "host/tool/command_line.h"

namespace tool {

int runPlay(const ToolOptions& options);

}  // namespace tool
