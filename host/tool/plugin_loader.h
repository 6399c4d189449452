// Loads the plug-in named on the command line, or with --config a copy of
// it in a temporary folder with the configuration file beside it.
#pragma once

#include <memory>
#include <string>

#include "host/plugin_instance.h"
#include "host/temp_folder.h"

namespace tool {

// The name under which the plug-in looks for its configuration file.
constexpr const char* kConfigurationFileName = "Varnoxel.tcv";

struct LoadedPlugin {
    // Declared first so that it goes last: the copy is removed only after
    // the instance has closed and its library is unloaded.
    std::unique_ptr<host::TempFolder> folder;
    std::unique_ptr<host::PluginInstance> instance;
};

bool loadPlugin(const std::string& path, const std::string& configFile, LoadedPlugin& loaded,
                std::string& error);

}  // namespace tool
