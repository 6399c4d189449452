// varnoxel-host validate against a mock plug-in: clean it passes every
// check; with one fault built in, the check for that fault fails, names the
// fault and makes the run end with a failure; silent, it proves nothing and
// says so instead of passing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every test here runs the host tool as a separate process through validate(), which returns the
// exit status with the captured standard output as a ToolRun. The helpers then take that text
// apart: resultLine finds the line of one check, lastLine the closing count, and withoutTimes
// makes two runs comparable. The plug-ins under test come in as path macros, one mock for each
// built-in fault, so a test differs from the next mainly in its arguments and in the status, line
// prefix and count it expects.
struct ToolRun {
    int status;
    std::string out;
};

// The command goes through the shell with each argument in single quotes, so spaces survive but an
// argument must not hold a single quote itself. Standard error is dropped; the tests judge
// standard output and the exit status.
ToolRun validate(const std::vector<std::string>& args) {
    // mkstemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/varnoxel-validate-test-XXXXXX";
    const int fd = mkstemp(pattern);
    EXPECT_GE(fd, 0);
    // Only the name is needed: the shell opens the file again for its redirection.
    close(fd);
    std::string command = "'" HOST_TOOL_PATH "' validate";
    for (const std::string& a : args) command += " '" + a + "'";
    command += std::string(" >'") + pattern + "' 2>/dev/null";
    const int raw = std::system(command.c_str());
    std::ifstream in(pattern, std::ios::binary);
    // system() returns a wait status, not an exit code: an exit with 2 has to be unpacked with
    // WEXITSTATUS. Anything but a normal exit becomes -1, which no test accepts.
    ToolRun r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, std::string(std::istreambuf_iterator<char>(in), {})};
    fs::remove(pattern);
    return r;
}

// Trailing newlines go first, since otherwise the part after the last newline would be empty.
// "a\nb\n" gives "b", a text without a newline comes back whole, and an empty one stays empty.
std::string lastLine(const std::string& text) {
    std::string t = text;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    const std::size_t nl = t.rfind('\n');
    return nl == std::string::npos ? t : t.substr(nl + 1);
}

// The result line of a check, "" when it did not run.
std::string resultLine(const std::string& out, const std::string& check) {
    // rfind with position 0 tests for a prefix. The " (" after the name keeps a check from
    // matching another whose name merely begins the same way.
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        for (const char* word : {"PASS ", "FAIL ", "SKIP ", "INFO "})
            if (line.rfind(word + check + " (", 0) == 0) return line;
    return "";
}

// "N passed, M failed" with any numbers.
bool isSummary(const std::string& line) {
    // The %c catches anything after "failed": "2 passed, 0 failedx" converts three values instead
    // of two. Rebuilding the line from the numbers then refuses what sscanf lets through, such as
    // leading spaces or "02".
    int passed = -1, failed = -1;
    char rest = 0;
    return std::sscanf(line.c_str(), "%d passed, %d failed%c", &passed, &failed, &rest) == 2 &&
           line == std::to_string(passed) + " passed, " + std::to_string(failed) + " failed";
}

TEST(Validator, CleanMockPassesEveryCheckAtTheHighestLevel) {
    const ToolRun r = validate({MOCK_ORGAN_PATH, "--level", "10"});
    EXPECT_EQ(r.status, 0) << r.out;
    // An exact count, so a check that is added, or that turns inconclusive on the clean mock,
    // changes this line.
    EXPECT_EQ(lastLine(r.out), "22 passed, 0 failed") << r.out;
    // The organ-specific check recognised the mock by its parameter names.
    EXPECT_EQ(resultLine(r.out, "release-silence").rfind("PASS", 0), 0u) << r.out;
}

// One row of the fault table: the mock to load, the single check to run on it, and the words its
// failure must contain. The check's name also becomes the name of the test.
struct FaultCase {
    const char* plugin;
    const char* check;
    const char* expected;  // part of the failure's text
};

class FaultyMock : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultyMock, TheCheckForTheFaultFailsAndSaysWhy) {
    const FaultCase& f = GetParam();
    const ToolRun r = validate({f.plugin, "--only", f.check});
    EXPECT_EQ(r.status, 1) << r.out;
    // A check that did not run gives "", where rfind returns npos and not 0, so a missing line
    // fails here as well.
    EXPECT_EQ(resultLine(r.out, f.check).rfind("FAIL", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(f.expected), std::string::npos) << r.out;
    // No seed was passed, so this also pins the default seed to 1.
    EXPECT_NE(r.out.find("reproduce: --seed 1 --only " + std::string(f.check)), std::string::npos) << r.out;
    EXPECT_EQ(lastLine(r.out), "0 passed, 1 failed") << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultyMock,
    ::testing::Values(FaultCase{MOCK_ALLOCATES_PATH, "allocations", "allocations and"},
                      FaultCase{MOCK_RAW_PARAMETER_PATH, "parameter-abuse", "reads NaN"},
                      FaultCase{MOCK_LONG_NAME_PATH, "texts", "more than the limit of 8"},
                      FaultCase{MOCK_SHARED_STATE_PATH, "independence", "while other instances play"},
                      FaultCase{MOCK_ZERO_FRAMES_PATH, "zero-frames", "with 0 frames wrote into output 0"},
                      FaultCase{MOCK_BIG_BLOCK_PATH, "big-blocks", "ended on signal 6"},
                      FaultCase{MOCK_TAIL_PATH, "release-silence", "output 2 is 1e-06 after the release"},
                      FaultCase{MOCK_NAN_PATH, "automation", "samples that are not finite"},
                      FaultCase{MOCK_EDITOR_RECT_PATH, "editor", "no usable rectangle"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) {
        // GoogleTest takes only letters, digits and underscores in these names, so "zero-frames"
        // becomes "zero_frames". The name comes from the check alone; two rows with the same check
        // would clash.
        std::string name = info.param.check;
        for (char& ch : name)
            if (ch == '-') ch = '_';
        return name;
    });

// An effect hears the rig's test signal: the clean one passes every check
// that feeds it (the organ's own is skipped), and a constant that outlasts
// its input fails the tail check.
TEST(Validator, EffectsAreJudgedByWhatTheirInputBecomes) {
    const ToolRun clean = validate({MOCK_EFFECT_PATH, "--level", "10"});
    EXPECT_EQ(clean.status, 0) << clean.out;
    EXPECT_EQ(resultLine(clean.out, "effect-tail").rfind("PASS", 0), 0u) << clean.out;
    // A skipped check still leaves its line, and the run still ends with status 0.
    EXPECT_EQ(resultLine(clean.out, "release-silence").rfind("SKIP", 0), 0u) << clean.out;
    EXPECT_EQ(resultLine(clean.out, "audio-matrix").rfind("PASS", 0), 0u) << clean.out;
    const ToolRun dc = validate({MOCK_EFFECT_DC_PATH, "--only", "effect-tail"});
    EXPECT_EQ(dc.status, 1) << dc.out;
    EXPECT_NE(dc.out.find("output 0 is 0.001 three seconds after its input fell silent"), std::string::npos)
        << dc.out;
    // The organ's mock is no effect: the tail check leaves it alone.
    const ToolRun organ = validate({MOCK_ORGAN_PATH, "--only", "effect-tail"});
    EXPECT_EQ(resultLine(organ.out, "effect-tail").rfind("SKIP", 0), 0u) << organ.out;
}

TEST(Validator, SilentSynthIsInconclusiveNotPassed) {
    // Checks that need sound to judge. INFO counts as neither passed nor failed, hence "0 passed,
    // 0 failed" with status 0; the INFO line is what tells this from a pass.
    for (const char* check : {"audio-matrix", "release-silence", "automation", "held-notes"}) {
        const ToolRun r = validate({MOCK_SILENT_PATH, "--only", check});
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(resultLine(r.out, check).rfind("INFO", 0), 0u) << r.out;
        EXPECT_EQ(lastLine(r.out), "0 passed, 0 failed") << r.out;
    }
}

// Everything but the times in the result lines, "(level 4, 0.03 s)".
std::string withoutTimes(const std::string& out) {
    std::string s = out;
    // "(level 4, 0.03 s)" becomes "(level 4)": the cut starts at the last ", " before " s)" and
    // ends before the parenthesis, where the search goes on. Each " s)" needs a ", " somewhere
    // before it, or erase would throw.
    for (std::size_t at = s.find(" s)"); at != std::string::npos; at = s.find(" s)", at)) {
        std::size_t from = s.rfind(", ", at);
        s.erase(from, at + 2 - from);
        at = from;
    }
    return s;
}

TEST(Validator, SameSeedSameRun) {
    // A mock that fails is used on purpose, so the comparison covers the failure text and the
    // reproduce line, not just passes.
    const ToolRun a =
        validate({MOCK_TAIL_PATH, "--only", "release-silence", "--only", "programs", "--seed", "7"});
    const ToolRun b =
        validate({MOCK_TAIL_PATH, "--only", "release-silence", "--only", "programs", "--seed", "7"});
    EXPECT_EQ(withoutTimes(a.out), withoutTimes(b.out));
    EXPECT_NE(a.out.find("reproduce: --seed 7 --only release-silence"), std::string::npos) << a.out;
}

TEST(Validator, CommandLineErrors) {
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Status 2 means the command line was refused, status 1 that it was accepted but the plug-in
    // could not be validated.
    const Case cases[] = {
        {{MOCK_ORGAN_PATH, "--level", "11"}, 2},
        {{MOCK_ORGAN_PATH, "--level", "0"}, 2},
        {{MOCK_ORGAN_PATH, "--only", "no-such-check"}, 2},
        {{MOCK_ORGAN_PATH, "--seed", "x"}, 2},
        {{}, 2},
        {{"/nonexistent/plugin.so"}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(validate(c.args).status, c.status) << c.args.size();
}

TEST(Validator, LevelsRunTheirChecksAndTheOnesBelow) {
    const ToolRun r = validate({MOCK_ORGAN_PATH, "--level", "1"});
    EXPECT_NE(resultLine(r.out, "identity"), "");
    EXPECT_NE(resultLine(r.out, "texts"), "");
    // "" means that the check did not run at all; a skipped one would have left a SKIP line.
    EXPECT_EQ(resultLine(r.out, "parameters"), "");
    EXPECT_EQ(lastLine(r.out), "2 passed, 0 failed") << r.out;
}

TEST(Validator, RunsToItsEndOnTheThirdPartyPlugin) {
    if (std::string(KARS_PLUGIN_PATH).empty()) GTEST_SKIP() << "Kars-vst.so is not installed";
    const ToolRun r = validate({KARS_PLUGIN_PATH, "--level", "10"});
    // The verdict on a foreign plug-in is left open: passes and failures both count as a finished
    // run, while a refused command line (2) or an abnormal end (-1) does not.
    EXPECT_TRUE(r.status == 0 || r.status == 1) << r.out;
    EXPECT_TRUE(isSummary(lastLine(r.out))) << r.out;
    EXPECT_NE(resultLine(r.out, "program-abuse"), "") << r.out;
}

}  // namespace
