#include "adapter/module_files.h"

#include <cstdio>
#include <cstring>

#include "config/config_reader.h"
#include "platform/module_path.h"

namespace {
#ifdef _WIN32
constexpr const char* kReadTextMode = "rt";
// No drive letter exists on other systems; there the dump lies beside the log.
constexpr const char* kFixedDumpPath = "c:\\Varnoxel.txt";
#else
constexpr const char* kReadTextMode = "r";
#endif
}  // namespace

ModuleFiles ModuleFiles::besideThisLibrary() {
    char modulePath[kModulePathBufferSize];
    // Without the library's whole path there is no folder to look in.
    if (!platform::moduleFilePath(modulePath, sizeof modulePath)) return withoutPaths();
    return beside(modulePath);
}

ModuleFiles ModuleFiles::withoutPaths() {
    ModuleFiles files;
#ifdef _WIN32
    std::memcpy(files.dumpPath, kFixedDumpPath, std::strlen(kFixedDumpPath) + 1);
#endif
    return files;
}

ModuleFiles ModuleFiles::beside(const char* modulePath) {
    ModuleFiles files = withoutPaths();
    if (modulePath == nullptr) return files;
    constexpr char separator = platform::kFolderSeparator;
    // A folder too long for the fields gives no paths at all: no file is
    // read and no log opened, rather than a cut path naming another file.
    if (!pathBesideModule(modulePath, separator, kConfigFileName, files.configPath, sizeof files.configPath) ||
        !pathBesideModule(modulePath, separator, kDebugLogFileName, files.debugLogPath,
                          sizeof files.debugLogPath)) {
        files.configPath[0] = 0;
        files.debugLogPath[0] = 0;
        return files;
    }
#ifndef _WIN32
    pathBesideModule(modulePath, separator, kDumpFileName, files.dumpPath, sizeof files.dumpPath);
#endif
    if (std::FILE* file = std::fopen(files.configPath, kReadTextMode)) {
        readConfigFile(files.configuration, file);
        std::fclose(file);
    }
    return files;
}
