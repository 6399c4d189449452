// The tool's commands and options.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/render_session.h"
#include "host/snapshot.h"

namespace tool {

struct ToolOptions {
    std::string command;  // "info", "render", "snapshot" or "play"
    std::string plugin;
    host::SessionSettings session;
    std::string configFile;  // copied beside a copy of the plug-in
    bool hostLog = false;
    std::string effect;  // render and play: the stereo effect the plug-in plays through

    // info
    std::vector<std::string> canDo;           // texts asked besides the standard ones
    std::vector<std::pair<int, int>> sweeps;  // parameter, steps
    bool editorRect = false;

    // render and snapshot
    std::string outFile;

    // render
    std::string midiFile;
    bool demo = false;
    std::string rawFile;
    double tailSeconds = 2.0;

    // snapshot
    host::SnapshotOptions snapshot;

    // play
    std::string clientName;  // empty: "varnoxel", or a numbered variant if taken
    bool connect = false;    // to the system's playback ports and MIDI sources
    bool editor = true;
    double durationSeconds = 0;  // 0: until stopped
    bool verbose = false;
};

extern const char* const kUsage;

// False with the reason in error for an unknown option, a missing or
// malformed value, or options that do not go together.
bool parseCommandLine(int argc, char** argv, ToolOptions& options, std::string& error);

}  // namespace tool
