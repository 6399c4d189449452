#include "host/tool/plugin_loader.h"

namespace tool {

bool loadPlugin(const std::string& path, const std::string& configFile, LoadedPlugin& loaded,
                std::string& error) {
    std::string libraryPath = path;
    if (!configFile.empty()) {
        loaded.folder = std::make_unique<host::TempFolder>();
        // The copy keeps the library's own file name; the configuration file
        // takes the name the plug-in looks for in its folder.
        const std::string name = host::fileNameOf(path);
        if (!loaded.folder->create(error) || !loaded.folder->copyIn(path, name, error) ||
            !loaded.folder->copyIn(configFile, kConfigurationFileName, error))
            return false;
        libraryPath = loaded.folder->pathOf(name);
    }
    loaded.instance = host::PluginInstance::load(libraryPath, error);
    return loaded.instance != nullptr;
}

}  // namespace tool
