// The configuration file and the diagnostic files as a host sees them: a
// copy of the plug-in in a folder of its own, with the files beside it.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/config/plugin_copy.h"

namespace {

const std::string kConfig = "Varnoxel.tcv";
const std::string kLog = "Varnoxel.dbg";
const std::string kDump = "Varnoxel.txt";

std::string readFixture(const std::string& name) {
    std::ifstream file(std::string(VARNOXEL_CONFIG_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

TEST(ConfigDiagnostics, FlagsChooseTheLogAndTheDump) {
    for (int flags = 0; flags < 4; ++flags) {
        SCOPED_TRACE("CfgFlags " + std::to_string(flags));
        PluginCopy plugin;
        ASSERT_TRUE(plugin.loaded());
        plugin.writeFile(kConfig, "CfgFlags " + std::to_string(flags) + "\n");
        // Left from an earlier session: the log is truncated, the dump replaced.
        plugin.writeFile(kLog, "old log");
        plugin.writeFile(kDump, "old dump");

        AEffect* effect = plugin.open();
        ASSERT_NE(effect, nullptr);
        bool logWanted = flags & 2;
        EXPECT_EQ(plugin.readFile(kLog), logWanted ? "" : "old log") << "while the instance lives";
        PluginCopy::close(effect);

        EXPECT_EQ(plugin.readFile(kLog), logWanted ? "" : "old log") << "after close";
        std::string dump = plugin.readFile(kDump).value_or("");
        if (flags & 1) {
            EXPECT_EQ(dump.rfind("\n\n", 0), 0u) << dump;
            EXPECT_NE(dump.find("\nConfig Values\n\n     UprChnl  1\n"), std::string::npos) << dump;
            EXPECT_NE(dump.find("\n    CfgFlags  " + std::to_string(flags) + "\n\n\n"), std::string::npos)
                << dump;
        } else {
            EXPECT_EQ(dump, "old dump");
        }
    }
}

TEST(ConfigDiagnostics, DumpLinesCountParametersAndKeys) {
    PluginCopy plugin;
    ASSERT_TRUE(plugin.loaded());
    plugin.writeFile(kConfig, "CfgFlags 1\n");
    PluginCopy::close(plugin.open());
    std::string dump = plugin.readFile(kDump).value_or("");
    std::size_t configAt = dump.find("\nConfig Values\n\n");
    ASSERT_NE(configAt, std::string::npos) << dump;
    // Program name, then one line per parameter and one per key.
    auto countLines = [](const std::string& text) {
        std::size_t n = 0;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) n += !line.empty();
        return n;
    };
    EXPECT_EQ(countLines(dump.substr(0, configAt)), 1u + 74u);
    EXPECT_EQ(countLines(dump.substr(configAt)), 1u + 32u);
}

// One configuration with keys of every kind away from their defaults; the
// dump is compared byte for byte with a committed file. Run with
// VARNOXEL_UPDATE_FIXTURES=1 to write the file anew after a deliberate change.
class DumpInLocale : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_NE(std::setlocale(LC_ALL, GetParam()), nullptr)
            << "locale " << GetParam() << " is missing; script/bootstrap generates it";
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_P(DumpInLocale, MatchesTheFixture) {
    PluginCopy plugin;
    ASSERT_TRUE(plugin.loaded());
    plugin.writeFile(kConfig, readFixture("dump_config.tcv"));
    AEffect* effect = plugin.open();
    ASSERT_NE(effect, nullptr);
    // The dump shows the state at destruction, not the state after construction.
    effect->dispatcher(effect, effSetProgram, 0, 12, nullptr, 0.0f);
    effect->setParameter(effect, 0, 0.5f);
    effect->setParameter(effect, 73, 0.75f);
    PluginCopy::close(effect);

    std::string dump = plugin.readFile(kDump).value_or("");
    const char* update = std::getenv("VARNOXEL_UPDATE_FIXTURES");
    if (update != nullptr && *update == '1' && std::string(GetParam()) == "C") {
        std::ofstream(std::string(VARNOXEL_CONFIG_FIXTURES) + "/dump_expected.txt", std::ios::binary) << dump;
        std::cout << "wrote fixtures/dump_expected.txt\n";
    }
    EXPECT_EQ(dump, readFixture("dump_expected.txt"));
}

INSTANTIATE_TEST_SUITE_P(Locales, DumpInLocale, ::testing::Values("C", "de_DE.UTF-8"),
                         [](const auto& info) { return info.index == 0 ? "C" : "DecimalComma"; });

// A folder whose path with the file name does not fit the path field: the
// file is not read and no log is opened, and the instance works as ever.
// The library's own path is asked into a 269-byte buffer, so a short library
// name is needed to reach the field's limit.
TEST(ConfigPath, FolderTooLongForThePathFieldIsLeftAlone) {
    struct Case {
        std::size_t folderLength;
        const char* libraryName;
        bool read;
    };
    const Case cases[] = {
        {256, "Varnoxel.so", true},   // library path 268 characters
        {257, "Varnoxel.so", false},  // library path 269: its buffer is too small
        {258, "V.so", true},          // file paths 271 characters
        {259, "V.so", false},         // file paths 272: no room for the terminating zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.folderLength) + " " + c.libraryName);
        PluginCopy plugin(c.folderLength, c.libraryName);
        ASSERT_TRUE(plugin.loaded());
        ASSERT_EQ(plugin.folder().size(), c.folderLength);
        plugin.writeFile(kConfig, "CfgFlags 3\n");
        AEffect* effect = plugin.open();
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(plugin.readFile(kLog).has_value(), c.read);
        effect->dispatcher(effect, effSetProgram, 0, 3, nullptr, 0.0f);
        PluginCopy::close(effect);
        EXPECT_EQ(plugin.readFile(kDump).has_value(), c.read);
    }
}

}  // namespace
