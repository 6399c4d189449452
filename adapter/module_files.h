// The files beside the plug-in's library (or in an LV2 bundle's folder): the
// configuration file, read once when an instance is made, the debug log and
// the dump.
#pragma once

#include "config/config_keys.h"
#include "config/config_paths.h"

struct ModuleFiles {
    // Empty when the library's folder gives no path that fits.
    char configPath[kPathFieldSize] = {};
    char debugLogPath[kPathFieldSize] = {};
    char dumpPath[kPathFieldSize] = {};
    // The defaults, then what the configuration file says.
    ConfigBlock configuration = defaultConfigBlock();

    // The paths beside this library and the configuration read from there.
    static ModuleFiles besideThisLibrary();
    // The same beside the file `filePath` names; a path ending in a
    // separator names its folder.
    static ModuleFiles beside(const char* filePath);
    // No paths: the defaults and, on Windows, the fixed dump path.
    static ModuleFiles withoutPaths();
};
