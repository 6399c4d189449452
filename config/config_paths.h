// Paths of the files that lie beside the plug-in's library file.
#pragma once

#include <cstddef>

// Size of each path field in the instance, terminating zero included.
constexpr std::size_t kPathFieldSize = 272;
// Size of the buffer the library's own path is asked into.
constexpr std::size_t kModulePathBufferSize = 269;

constexpr const char* kConfigFileName = "Varnoxel.tcv";
constexpr const char* kDebugLogFileName = "Varnoxel.dbg";
constexpr const char* kDumpFileName = "Varnoxel.txt";

// Writes the folder of modulePath (everything up to and including its last
// separator; nothing when it has none) followed by fileName into field.
// When the result does not fit fieldSize, field is left empty and the answer
// is false; nothing is ever written past fieldSize bytes.
bool pathBesideModule(const char* modulePath, char separator, const char* fileName, char* field,
                      std::size_t fieldSize);
