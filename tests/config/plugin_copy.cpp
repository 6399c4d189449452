/*
 * Gives a test its own copy of the plug-in, loaded from a new temporary folder, so that the files
 * beside the library belong to that test alone. The constructor builds the folder, copies and
 * loads the library and finds its entry point, which open calls for each new instance. Every
 * instance must be closed before the PluginCopy is destroyed, because the destructor unloads the
 * code it runs on and then deletes the folder.
 */
#include "tests/config/plugin_copy.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
VstIntPtr versionOnlyHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}
}  // namespace

PluginCopy::PluginCopy(std::size_t folderLength, const std::string& libraryName) {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnoxel-config-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed for " << pattern;
        return;
    }
    basePath = folderPath = pattern;
    while (folderPath.size() < folderLength) {
        // Each round adds a slash and a name. With 202 characters left, a name of 200 would leave
        // room for a slash only, so 199 is taken and the last round adds a slash and one letter.
        std::size_t room = folderLength - folderPath.size();
        // Each subfolder name stays below the 255-byte limit; none is empty.
        std::size_t name = room > 201 ? (room == 202 ? 199 : 200) : room - 1;
        folderPath += "/" + std::string(name, 'd');
    }
    std::filesystem::create_directories(folderPath);
    std::string libraryPath = folderPath + "/" + libraryName;
    std::filesystem::copy_file(VARNOXEL_PLUGIN_PATH, libraryPath);
    library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        ADD_FAILURE() << dlerror();
        return;
    }
    entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(library, "VSTPluginMain"));
    if (entry == nullptr) ADD_FAILURE() << "no VSTPluginMain in " << libraryPath;
}

PluginCopy::~PluginCopy() {
    if (library) dlclose(library);
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!basePath.empty()) std::filesystem::remove_all(basePath, ignored);
}

void PluginCopy::writeFile(const std::string& name, const std::string& content) const {
    std::ofstream(folderPath + "/" + name, std::ios::binary) << content;
}

std::optional<std::string> PluginCopy::readFile(const std::string& name) const {
    std::ifstream file(folderPath + "/" + name, std::ios::binary);
    // A missing file gives nullopt and an empty one "", which lets tests tell an unopened log from
    // a truncated one.
    if (!file) return std::nullopt;
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

AEffect* PluginCopy::open() const { return entry ? entry(versionOnlyHost) : nullptr; }

void PluginCopy::close(AEffect* effect) { effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f); }
