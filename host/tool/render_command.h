// varnoxel-host render: a MIDI file or the demo through the plug-in to WAV.
#pragma once

#include "host/tool/command_line.h"

namespace tool {

int runRender(const ToolOptions& options);

}  // namespace tool
