// The tool's commands and options.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/render_session.h"
#include "host/snapshot.h"

namespace tool {

struct ToolOptions {
    std::string command;  // "info", "render" or "snapshot"
    std::string plugin;
    host::SessionSettings session;
    std::string configFile;  // copied beside a copy of the plug-in
    bool hostLog = false;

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
};

extern const char* const kUsage;

// False with the reason in error for an unknown option, a missing or
// malformed value, or options that do not go together.
bool parseCommandLine(int argc, char** argv, ToolOptions& options, std::string& error);

}  // namespace tool
