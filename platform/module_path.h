// Where the plug-in's own library file lies, to find files beside it.
#pragma once

#include <cstddef>

namespace platform {

// Writes the full path of the library file that contains this code into
// buffer (at most size bytes, terminated). Returns false, with an empty
// buffer, when the path is unknown or does not fit.
bool moduleFilePath(char* buffer, std::size_t size);

constexpr char kFolderSeparator =
#ifdef _WIN32
    '\\';
#else
    '/';
#endif

#ifdef _WIN32
// Kept by the library's load hook.
void setModuleHandle(void* module);
// The library's own module (an HINSTANCE), for what Windows keeps per module.
void* moduleHandle();
#endif

}  // namespace platform
