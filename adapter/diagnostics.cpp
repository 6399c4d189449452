/*
 * Writes two plain-text diagnostics: a log that is opened once and grows line by line, and a
 * one-shot dump of the current program, parameters and configuration. Both quietly write nothing
 * when the path is empty or the file cannot be opened.
 */
#include "adapter/diagnostics.h"

#include "params/display_text.h"

namespace {
#ifdef _WIN32
constexpr const char* kWriteTextMode = "wt";
#else
constexpr const char* kWriteTextMode = "w";
#endif
}  // namespace

DebugLog::DebugLog(const char* path, const ConfigBlock& configuration) {
    if ((configuration[ConfigKey::CfgFlags] & kCfgFlagOpenDebugLog) == 0 || path[0] == 0) return;
    // Binary mode keeps the bare \n on Windows too, unlike the dump's text mode there.
    file = std::fopen(path, "wb");
}

void DebugLog::note(const char* what, unsigned long count) {
    if (file == nullptr) return;
    std::fprintf(file, "%s: %lu\n", what, count);
    // Flushed at every line, so that what was noted survives a crash of the host.
    std::fflush(file);
}

void DebugLog::close() {
    if (file == nullptr) return;
    std::fclose(file);
    // Lets close run twice, as when the destructor follows an explicit call, and silences later
    // notes.
    file = nullptr;
}

void writeDump(const char* path, const params::ParameterStore& store, const ConfigBlock& configuration) {
    if (path[0] == 0) return;
    std::FILE* file = std::fopen(path, kWriteTextMode);
    if (file == nullptr) return;

    std::fprintf(file, "\n\n%s\n\n", store.bank().name(store.currentProgram()));
    for (int index = 0; index < param::kCount; ++index) {
        char display[params::kDisplayTextSize];
        char value[64];
        store.display(index, display);
        // Without the process's locale: a host may have set a decimal comma.
        params::DisplayText(value).fixed(store.value(index), 6, 9);
        std::fprintf(file, "%10s  %s  %s\n", params::parameterName(index), value, display);
    }
    std::fprintf(file, "\nConfig Values\n\n");
    for (const ConfigKeyInfo& info : configKeyTable)
        std::fprintf(file, "%12s  %d\n", info.name, static_cast<int>(configuration[info.key]));
    std::fprintf(file, "\n\n");
    std::fclose(file);
}
