/*
 * Opens a plug-in library with the platform's loader and looks up its entry, hiding the Windows
 * and dlopen interfaces behind the same three helpers. PluginModule::open owns the module from the
 * start, so each early return destroys it and thereby unloads whatever was loaded. The entry
 * pointer leads into the library's code and holds only while the module lives.
 */
#include "host/plugin_module.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace host {
namespace {

// Tried in this order, so a library that exports both is entered through VSTPluginMain.
constexpr const char* kEntryNames[] = {"VSTPluginMain", "main"};

#ifdef _WIN32
void* loadLibrary(const std::string& path, std::string& error) {
    // No "insert the disk" or missing-DLL boxes: an unattended run must not wait.
    UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryA(path.c_str());
    // Read before SetErrorMode restores the old mode, since a further API call may overwrite the
    // thread's last error.
    DWORD code = GetLastError();
    SetErrorMode(previous);
    if (module == nullptr) error = "cannot load " + path + " (Windows error " + std::to_string(code) + ")";
    return module;
}
void* findSymbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void closeLibrary(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
#else
void* loadLibrary(const std::string& path, std::string& error) {
    // A name without a slash would make dlopen search the library path; the
    // tool loads exactly the file it was given.
    std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW makes an unresolved function fail here, with a message, and not at its first call
    // during a render. RTLD_LOCAL keeps this library's symbols from satisfying those of libraries
    // loaded later.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        error = std::string("cannot load ") + path + ": " + (why ? why : "unknown error");
    }
    return handle;
}
void* findSymbol(void* handle, const char* name) { return dlsym(handle, name); }
void closeLibrary(void* handle) { dlclose(handle); }
#endif

}  // namespace

std::unique_ptr<PluginModule> PluginModule::open(const std::string& path, std::string& error) {
    std::unique_ptr<PluginModule> module(new PluginModule);
    module->handle_ = loadLibrary(path, error);
    if (module->handle_ == nullptr) return nullptr;
    for (const char* name : kEntryNames) {
        if (void* symbol = findSymbol(module->handle_, name)) {
            module->entry_ = reinterpret_cast<PluginEntry>(symbol);
            module->entryName_ = name;
            return module;
        }
    }
    error = path + " is not a VST 2 plug-in: it exports neither VSTPluginMain nor main";
    return nullptr;
}

PluginModule::~PluginModule() {
    if (handle_ != nullptr) closeLibrary(handle_);
}

}  // namespace host
