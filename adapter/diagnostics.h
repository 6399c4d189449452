// The debug log, held open for the instance's life, and the dump of the
// current program, the parameters and the configuration block at the end.
#pragma once

#include <cstdio>

#include "config/config_keys.h"
#include "params/parameter_store.h"

class DebugLog {
public:
    // Creates (or empties) the file when the configuration asks for it and
    // there is a path; a log that cannot be created is done without.
    DebugLog(const char* path, const ConfigBlock& configuration);
    ~DebugLog() { close(); }
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

    void close();
    bool isOpen() const { return file != nullptr; }
    // One line: what happened and how many times; nothing without a log.
    void note(const char* what, unsigned long count);

private:
    std::FILE* file = nullptr;
};

// Writes the dump to path; nothing happens when it cannot be opened.
void writeDump(const char* path, const params::ParameterStore& store, const ConfigBlock& configuration);
