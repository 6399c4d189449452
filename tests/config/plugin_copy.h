// A copy of the built plug-in in a temporary folder of its own, loaded with
// dlopen, so that the files beside it belong to one test even when tests run
// in parallel.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "vst/aeffect.h"

class PluginCopy {
public:
    // With folderLength non-zero the folder's path (without a final '/') is
    // padded with subfolders to exactly that many characters.
    explicit PluginCopy(std::size_t folderLength = 0, const std::string& libraryName = "Varnoxel.so");
    ~PluginCopy();
    PluginCopy(const PluginCopy&) = delete;
    PluginCopy& operator=(const PluginCopy&) = delete;

    bool loaded() const { return entry != nullptr; }
    const std::string& folder() const { return folderPath; }

    void writeFile(const std::string& name, const std::string& content) const;
    std::optional<std::string> readFile(const std::string& name) const;

    // A new instance through the entry point, with a host that answers only
    // the version query; close ends it through the dispatcher.
    AEffect* open() const;
    static void close(AEffect* effect);

private:
    std::string folderPath;
    std::string basePath;
    void* library = nullptr;
    AEffect* (*entry)(audioMasterCallback) = nullptr;
};
