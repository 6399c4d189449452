// varnoxel-host snapshot: the plug-in's editor in a window of the tool's own,
// tabs pressed and a control dragged with real mouse input, saved as PNG.
#pragma once

#include "host/tool/command_line.h"

namespace tool {

int runSnapshot(const ToolOptions& options);

}  // namespace tool
