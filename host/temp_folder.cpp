/*
 * Makes a temporary folder, copies files into it and removes both when the object is destroyed.
 * create() has to succeed before copyIn(), since target paths are built from the folder's path.
 * Each target is put on a list as soon as it exists, and the destructor works through that list
 * before removing the folder. Windows and POSIX have their own creation and removal, while copying
 * is shared.
 */
#include "host/temp_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace host {

#ifdef _WIN32
namespace {
constexpr char kSeparator = '\\';
}

bool TempFolder::create(std::string& error) {
    char base[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof base, base);
    if (n == 0 || n > MAX_PATH) {
        error = "no temporary folder";
        return false;
    }
    // CreateDirectory fails on an existing name, so a name taken by anyone
    // else is never reused.
    DWORD seed = GetCurrentProcessId() * 2654435761u ^ GetTickCount();
    // Each attempt shifts the number by 7919 to get another name; any error but a taken name ends
    // the search at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, "varnoxel-host-%08lx",
                      static_cast<unsigned long>(seed + attempt * 7919u));
        // No separator is added, because GetTempPathA returns a path that ends in a backslash.
        std::string candidate = std::string(base) + name;
        if (CreateDirectoryA(candidate.c_str(), nullptr)) {
            path_ = candidate;
            return true;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    error = "cannot create a temporary folder in " + std::string(base);
    return false;
}

TempFolder::~TempFolder() {
    for (const std::string& file : files_) DeleteFileA(file.c_str());
    if (!path_.empty()) RemoveDirectoryA(path_.c_str());
}
#else
namespace {
constexpr char kSeparator = '/';
}

bool TempFolder::create(std::string& error) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/varnoxel-host-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable, zero-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (mkdtemp(buffer.data()) == nullptr) {
        error = "cannot create a temporary folder from " + pattern + ": " + std::strerror(errno);
        return false;
    }
    path_ = buffer.data();
    return true;
}

TempFolder::~TempFolder() {
    // Files go first, since rmdir only removes an empty folder.
    for (const std::string& file : files_) unlink(file.c_str());
    if (!path_.empty()) rmdir(path_.c_str());
}
#endif

std::string TempFolder::pathOf(const std::string& name) const { return path_ + kSeparator + name; }

bool TempFolder::copyIn(const std::string& source, const std::string& name, std::string& error) {
    std::string target = pathOf(name);
    std::FILE* in = std::fopen(source.c_str(), "rb");
    if (in == nullptr) {
        error = "cannot read " + source + ": " + std::strerror(errno);
        return false;
    }
    std::FILE* out = std::fopen(target.c_str(), "wb");
    if (out == nullptr) {
        error = "cannot create " + target + ": " + std::strerror(errno);
        std::fclose(in);
        return false;
    }
    // Listed before any data is copied, so a copy that fails halfway is deleted too.
    files_.push_back(target);
    char buffer[1 << 16];
    bool ok = true;
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        if (std::fwrite(buffer, 1, n, out) != n) ok = false;
    if (std::ferror(in)) ok = false;
    std::fclose(in);
    // Closing flushes the last buffered bytes, so a full disk may show up only here.
    if (std::fclose(out) != 0) ok = false;
    if (!ok) error = "cannot copy " + source + " to " + target;
    return ok;
}

std::string fileNameOf(const std::string& path) {
    std::size_t cut = path.find_last_of(
#ifdef _WIN32
        "/\\"
#else
        "/"
#endif
    );
    // A path without a separator is already the name; one that ends in a separator gives an empty
    // name.
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace host
