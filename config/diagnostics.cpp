// The debug log, held open for the instance's life, and the dump of the
// current program, the parameters and the configuration block at destruction.
#include "params/display_text.h"
#include "plugin/organ_engine.h"

namespace {
#ifdef _WIN32
constexpr const char* kWriteTextMode = "wt";
#else
constexpr const char* kWriteTextMode = "w";
#endif
}  // namespace

void OrganEngine::openDebugLog() {
    debugLog = nullptr;
    if ((configBlock[ConfigKey::CfgFlags] & kCfgFlagOpenDebugLog) == 0 || debugLogPath[0] == 0) return;
    // Nothing is written into it yet; a log that cannot be created is done without.
    debugLog = std::fopen(debugLogPath, "wb");
}

void OrganEngine::closeDebugLog() {
    if (debugLog == nullptr) return;
    std::fclose(debugLog);
    debugLog = nullptr;
}

void OrganEngine::writeDump() {
    if (dumpFilePath[0] == 0) return;
    std::FILE* file = std::fopen(dumpFilePath, kWriteTextMode);
    if (file == nullptr) return;

    // The texts come from the host queries; their buffers are sized well
    // beyond the interface's limits.
    char programName[64] = {};
    getProgramName(programName);
    std::fprintf(file, "\n\n%s\n\n", programName);
    for (VstInt32 index = 0; index < kNumParameters; ++index) {
        char name[64] = {};
        char display[64] = {};
        char value[64];
        getParameterName(index, name);
        getParameterDisplay(index, display);
        // Without the process's locale: a host may have set a decimal comma.
        params::DisplayText(value).fixed(getParameter(index), 6, 9);
        std::fprintf(file, "%10s  %s  %s\n", name, value, display);
    }
    std::fprintf(file, "\nConfig Values\n\n");
    for (const ConfigKeyInfo& info : configKeyTable)
        std::fprintf(file, "%12s  %d\n", info.name, static_cast<int>(configBlock[info.key]));
    std::fprintf(file, "\n\n");
    std::fclose(file);
}
