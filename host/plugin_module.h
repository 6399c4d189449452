// A plug-in library loaded by path, and its VST 2 entry point.
#pragma once

#include <memory>
#include <string>

#include "vst/aeffect.h"

namespace host {

using PluginEntry = AEffect*(VSTCALLBACK*)(audioMasterCallback host);

class PluginModule {
public:
    // Loads the library and finds "VSTPluginMain", else "main". On failure
    // returns null and says why in error.
    static std::unique_ptr<PluginModule> open(const std::string& path, std::string& error);
    ~PluginModule();

    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    PluginEntry entry() const { return entry_; }
    // The name under which the entry was found.
    const char* entryName() const { return entryName_; }

private:
    PluginModule() = default;
    void* handle_ = nullptr;
    PluginEntry entry_ = nullptr;
    const char* entryName_ = "";
};

}  // namespace host
