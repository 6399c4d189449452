/*
 * Joins the folder part of a module's path and a file name in the caller's fixed buffer.
 */
#include "config/config_paths.h"

#include <cstring>

bool pathBesideModule(const char* modulePath, char separator, const char* fileName, char* field,
                      std::size_t fieldSize) {
    if (fieldSize == 0) return false;
    field[0] = 0;
    const char* lastSeparator = std::strrchr(modulePath, separator);
    std::size_t folderLength = lastSeparator ? static_cast<std::size_t>(lastSeparator - modulePath) + 1 : 0;
    std::size_t nameLength = std::strlen(fileName);
    // Equality fails too, since the terminating zero needs a byte: "/a/" and "Varnoxel.tcv" make
    // 15 characters and need a field of 16.
    if (folderLength + nameLength >= fieldSize) return false;
    std::memcpy(field, modulePath, folderLength);
    std::memcpy(field + folderLength, fileName, nameLength + 1);
    return true;
}
