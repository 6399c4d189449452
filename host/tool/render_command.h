// varnoxel-host render: a MIDI file or the demo through the plug-in to WAV.
#pragma once

#include "host/midi_delivery.h"
#include "host/tool/command_line.h"

namespace tool {

// How the MIDI reaches the plug-in by the options: the organ's routing from
// its configuration file (--config, or the file beside the plug-in) and the
// channel, merge, program-change and end choices.
host::DeliveryPlan deliveryPlan(const ToolOptions& options);

int runRender(const ToolOptions& options);

}  // namespace tool
