// The info and render commands on an LV2 bundle, through lilv, with the
// options they take on a VST 2 module (host/lv2/lv2_session.h says how
// --program and --set read there).
#pragma once

#include <memory>
#include <string>

#include "host/lv2/lv2_plugin.h"
#include "host/temp_folder.h"
#include "host/tool/command_line.h"

namespace tool {

struct LoadedBundle {
    // Declared first so that it goes last: the copy is removed only after
    // the plug-in and its world are gone.
    std::unique_ptr<host::TempFolder> folder;
    std::unique_ptr<host::lv2::Lv2Plugin> plugin;
};

// The bundle, or with --config a copy of its files in a temporary folder
// with the configuration file among them.
bool loadBundle(const std::string& path, const std::string& configFile, LoadedBundle& loaded,
                std::string& error);

int runInfoLv2(const ToolOptions& options);

}  // namespace tool
