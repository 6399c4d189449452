// Construction's configuration steps: the paths beside the library and the
// reading of the configuration file.
#include <cstring>

#include "config/config_reader.h"
#include "platform/module_path.h"
#include "plugin/organ_engine.h"

namespace {
#ifdef _WIN32
constexpr const char* kReadTextMode = "rt";
// No drive letter exists on other systems; there the dump lies beside the log.
constexpr const char* kFixedDumpPath = "c:\\Varnoxel.txt";
#else
constexpr const char* kReadTextMode = "r";
#endif
}  // namespace

void OrganEngine::readConfiguration() {
#ifdef _WIN32
    std::memcpy(dumpFilePath, kFixedDumpPath, std::strlen(kFixedDumpPath) + 1);
#endif
    char modulePath[kModulePathBufferSize];
    // Without the library's whole path there is no folder to look in.
    if (!platform::moduleFilePath(modulePath, sizeof modulePath)) return;
    constexpr char separator = platform::kFolderSeparator;
    // A folder too long for the fields gives no paths at all: no file is
    // read and no log opened, rather than a cut path naming another file.
    if (!pathBesideModule(modulePath, separator, kConfigFileName, configFilePath, sizeof configFilePath) ||
        !pathBesideModule(modulePath, separator, kDebugLogFileName, debugLogPath, sizeof debugLogPath)) {
        configFilePath[0] = 0;
        debugLogPath[0] = 0;
        return;
    }
#ifndef _WIN32
    pathBesideModule(modulePath, separator, kDumpFileName, dumpFilePath, sizeof dumpFilePath);
#endif
    if (std::FILE* file = std::fopen(configFilePath, kReadTextMode)) {
        readConfigFile(configBlock, file);
        std::fclose(file);
    }
}
