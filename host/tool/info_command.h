// varnoxel-host info: everything a host can ask a plug-in about itself, in a
// stable text format that is the same on every build.
#pragma once

#include <string>

#include "host/plugin_instance.h"
#include "host/tool/command_line.h"

namespace tool {

// Prints the host's callback log, one call a line.
std::string describeHostLog(const host::HostContext& context);

int runInfo(const ToolOptions& options);

}  // namespace tool
