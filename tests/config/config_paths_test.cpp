// Paths beside the library: the folder cut at its last separator, and a
// field that is never written past, whatever the folder's length.
#include "config/config_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr char kGuard = '\x5a';

struct GuardedField {
    char bytes[kPathFieldSize + 16];
    GuardedField() { std::memset(bytes, kGuard, sizeof bytes); }
    bool guardIntact() const {
        for (std::size_t i = kPathFieldSize; i < sizeof bytes; ++i)
            if (bytes[i] != kGuard) return false;
        return true;
    }
};

TEST(PathBesideModule, ReplacesTheLibraryNameAfterTheLastSeparator) {
    struct Case {
        const char* modulePath;
        char separator;
        const char* expected;
    };
    const Case cases[] = {
        {"/usr/lib/vst/Varnoxel.so", '/', "/usr/lib/vst/Varnoxel.tcv"},
        {"C:\\Program Files\\VstPlugins\\Varnoxel.dll", '\\', "C:\\Program Files\\VstPlugins\\Varnoxel.tcv"},
        {"C:\\a/b\\c/Varnoxel.dll", '\\', "C:\\a/b\\Varnoxel.tcv"},  // only the platform's separator cuts
        {"/Varnoxel.so", '/', "/Varnoxel.tcv"},
        {"Varnoxel.so", '/', "Varnoxel.tcv"},  // no separator: the bare name, relative to the current folder
        {"", '/', "Varnoxel.tcv"},
    };
    for (const Case& c : cases) {
        GuardedField field;
        EXPECT_TRUE(
            pathBesideModule(c.modulePath, c.separator, kConfigFileName, field.bytes, kPathFieldSize));
        EXPECT_STREQ(field.bytes, c.expected) << c.modulePath;
    }
}

TEST(PathBesideModule, FolderThatDoesNotFitLeavesTheFieldEmptyAndUntouchedBeyond) {
    // The folder with its separator and the 12-character name need 272 bytes
    // with the terminating zero at 259 characters of folder.
    for (std::size_t folderLength : {258u, 259u, 260u, 300u, 1000u}) {
        std::string modulePath(folderLength - 1, 'f');
        modulePath += "/Varnoxel.so";
        GuardedField field;
        bool fits = pathBesideModule(modulePath.c_str(), '/', kDebugLogFileName, field.bytes, kPathFieldSize);
        EXPECT_EQ(fits, folderLength <= 259) << folderLength;
        EXPECT_EQ(std::strlen(field.bytes), fits ? folderLength + 12 : 0u) << folderLength;
        EXPECT_TRUE(field.guardIntact()) << folderLength;
    }
}

}  // namespace
