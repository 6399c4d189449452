// The varnoxel-host command as a user runs it: its text formats, its files,
// its errors and its exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/demo_performance.h"
#include "host/midi_schedule.h"
#include "host/render_session.h"
#include "tests/host/smf_builder.h"

namespace {

namespace fs = std::filesystem;

// Runs the built command in a shell and checks its exit status, its two output streams and the
// files it leaves. The fixture gives each test its own temporary directory, where run() also puts
// the captured streams, and this helper reads any of those files back whole. Expected frames and
// events come from the same demo and scheduling code that the host library provides, so the tests
// follow the demo when it changes.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X in place, so this must be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/varnoxel-tool-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    struct Result {
        // The exit status, or -1 when the command did not exit normally, for example after a
        // signal.
        int status;
        std::string out;
        std::string err;
    };

    // Runs the tool with the arguments (each quoted) and the environment
    // settings given as "NAME=value ".
    Result run(const std::vector<std::string>& args, const std::string& environment = "") {
        // The settings stand before the command, so the shell applies them to this run alone. They
        // must end in a space, or they would merge with the tool's path.
        std::string command = environment + "'" HOST_TOOL_PATH "'";
        // Single quotes keep spaces and shell characters intact, as in "x y", but an argument must
        // not contain a single quote itself.
        for (const std::string& a : args) command += " '" + a + "'";
        // Both files are overwritten by the next run, so their contents are read into the Result
        // at once.
        command += " >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
        // std::system returns a wait status, which the macros below turn into the exit code.
        int raw = std::system(command.c_str());
        Result r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readAll(dir / "out"), readAll(dir / "err")};
        return r;
    }

    std::string path(const char* name) const { return (dir / name).string(); }

    fs::path dir;
};

TEST_F(ToolTest, InfoPrintsTheStableDescription) {
    Result r = run({"info", HOST_PROBE_PATH, "--program", "1", "--set", "2=0.125", "--can-do", "x y"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The whole text is compared, so a new, missing or moved line fails. The options show up in
    // it: program 1 is current, parameter 2 reads 0.125, and the extra question "x y" follows the
    // built-in ones. The flags 0x110 are 0x100 for synth plus 0x10 for replacing.
    EXPECT_EQ(r.out,
              "name: \"HostProbe\"\n"
              "vendor: \"Tallowcrest\"\n"
              "product: \"Host call recorder\"\n"
              "vendor-version: 1\n"
              "vst-version: 2400\n"
              "unique-id: 0x56787072 \"Vxpr\"\n"
              "version: 1\n"
              "category: 2 synth\n"
              "inputs: 0\n"
              "outputs: 2\n"
              "flags: 0x00000110 replacing synth\n"
              "initial-delay: 0\n"
              "io-ratio: 1\n"
              "tail-size: 0\n"
              "programs: 2\n"
              "parameters: 3\n"
              "current-program: 1\n"
              "current-program-name: \"Second\"\n"
              "can-do \"receiveVstEvents\": 1\n"
              "can-do \"receiveVstMidiEvent\": 1\n"
              "can-do \"receiveVstTimeInfo\": -1\n"
              "can-do \"sendVstEvents\": -1\n"
              "can-do \"sendVstMidiEvent\": -1\n"
              "can-do \"midiProgramNames\": -1\n"
              "can-do \"offline\": -1\n"
              "can-do \"bypass\": -1\n"
              "can-do \"ReceiveVstEvents\": -1\n"
              "can-do \"x y\": -1\n"
              "output 0: answer 1 label \"Digest\" short-label \"\" flags 0x00000001 active arrangement 0\n"
              "output 1: answer 1 label \"Events\" short-label \"\" flags 0x00000001 active arrangement 0\n"
              "parameter 0: name \"Alpha\" label \"%\" display \"250\" value 0.25 automatable 1\n"
              "parameter 1: name \"Beta\" label \"%\" display \"500\" value 0.5 automatable 1\n"
              "parameter 2: name \"Gamma\" label \"%\" display \"125\" value 0.125 automatable 1\n"
              "program 0: \"First\"\n"
              "program 1: \"Second\"\n");
}

// The tool and the organ tell one version: the project's, the organ's as its
// vendor version (1.2.3 is 1230).
TEST_F(ToolTest, VersionIsTheProjectsInTheToolAndThePlugin) {
    Result r = run({"--version"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "varnoxel-host " VARNOXEL_VERSION "\n");
    int major = 0, minor = 0, patch = 0;
    ASSERT_EQ(std::sscanf(VARNOXEL_VERSION, "%d.%d.%d", &major, &minor, &patch), 3);
    r = run({"info", VARNOXEL_PLUGIN_PATH});
    ASSERT_EQ(r.status, 0) << r.err;
    // The newlines on both sides pin the full line, so 1230 cannot match the start of a longer
    // number.
    EXPECT_NE(
        r.out.find("\nvendor-version: " + std::to_string(major * 1000 + minor * 100 + patch * 10) + "\n"),
        std::string::npos)
        << r.out.substr(0, 200);
}

TEST_F(ToolTest, InfoSweepsAParameterAndPrintsTheHostLog) {
    // "1=4" sweeps parameter 1 in four steps, which gives five values: 0, 0.25, 0.5, 0.75 and 1.
    Result r = run({"info", HOST_PROBE_PATH, "--sweep", "1=4", "--host-log"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("sweep 1 0/4: value 0 display \"0\" get 0\n"
                         "sweep 1 1/4: value 0.25 display \"250\" get 0.25\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("sweep 1 4/4: value 1 display \"1000\" get 1\n"), std::string::npos);
    EXPECT_NE(r.out.find("host-call audioMasterVersion index 0 value 0 opt 0 answer 2400\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("host-call audioMasterCanDo index 0 value 0 opt 0 text \"sizeWindow\" answer -1\n"),
              std::string::npos);
}

TEST_F(ToolTest, FailsWithAMessageAndAStatus) {
    // Status 2 stands for a command line the tool cannot accept, status 1 for a well-formed
    // request that failed, such as a missing file or a program the plug-in does not have.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"info", "/nonexistent/x.so"}, 1, "cannot load /nonexistent/x.so"},
        {{"info", FAKE_NULL_ENTRY_PATH}, 1, "entry returned no effect"},
        {{"info", HOST_PROBE_PATH, "--set", "3=0.5"}, 1, "parameter 3 does not exist (the plug-in has 3)"},
        {{"info", HOST_PROBE_PATH, "--program", "2"}, 1, "program 2 does not exist"},
        {{"info", HOST_PROBE_PATH, "--set", "1=nan"}, 2, "bad value \"1=nan\" for --set"},
        {{"info", HOST_PROBE_PATH, "--set", "1=0,5"}, 2, "bad value \"1=0,5\" for --set"},
        {{"info", HOST_PROBE_PATH, "--out", "x.wav"}, 2, "unknown option --out for info"},
        {{"render", HOST_PROBE_PATH, "--demo"}, 2, "render needs --out FILE.wav"},
        {{"render", HOST_PROBE_PATH, "--demo", "--midi", "a.mid", "--out", "a.wav"}, 2, "exactly one of"},
        {{"render", HOST_PROBE_PATH, "--demo", "--out", "a.wav", "--block", "0"},
         2,
         "bad value \"0\" for --block"},
        {{"render", HOST_PROBE_PATH, "--midi", "/nonexistent.mid", "--out", "a.wav"},
         1,
         "cannot open /nonexistent.mid"},
        {{"draw"}, 2, "unknown command \"draw\""},
    };
    for (const auto& c : cases) {
        Result r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args[1] << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Errors go to the error stream; standard output stays empty, so a script reading it gets
        // no half result.
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(ToolTest, RejectsAMalformedMidiFileNamingTheOffset) {
    // The second note relies on running status and lacks its velocity. The header takes 14 bytes
    // and the chunk's tag and length 8, so the body starts at 22, and its six bytes end at 28, the
    // offset the message names.
    testing_smf::Bytes bytes = testing_smf::file(0, 96, {{0x00, 0x90, 0x3C, 0x64, 0x00, 0x3E}});
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the tool reads it.
    std::ofstream(path("bad.mid"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    Result r = run({"render", HOST_PROBE_PATH, "--midi", path("bad.mid"), "--out", path("bad.wav")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "varnoxel-host: " + path("bad.mid") +
                         ": offset 28: truncated: channel message runs past the end of the track chunk\n");
    EXPECT_FALSE(fs::exists(path("bad.wav")));
}

TEST_F(ToolTest, LeavesNoOutputFilesWhenTheRenderFails) {
    // The probe has two programs, so 7 is refused. Neither the WAV nor the raw file may be left
    // behind.
    Result r = run({"render", HOST_PROBE_PATH, "--demo", "--out", path("a.wav"), "--raw", path("a.raw"),
                    "--program", "7"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("program 7 does not exist"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(path("a.wav")));
    EXPECT_FALSE(fs::exists(path("a.raw")));
}

// Reads a little-endian number, as WAV stores it. The casts to an unsigned byte stop values from
// 0x80 up from extending their sign, and the top byte is widened before its shift so that it
// cannot overflow an int.
std::uint32_t le32(const std::string& s, std::size_t at) {
    return static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1]) << 8 |
           static_cast<std::uint8_t>(s[at + 2]) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 3])) << 24;
}

TEST_F(ToolTest, RendersTheDemoToWavAndRawWithTheEventsOnTheirFrames) {
    // Quiet: the probe lacks the demo's program, which would be a warning.
    Result r = run({"render", HOST_PROBE_PATH, "--demo", "--out", path("demo.wav"), "--raw", path("demo.raw"),
                    "--block", "333", "--rate", "48000", "--tail", "0.5", "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");  // no progress bar without a terminal

    host::ScheduleResult demo = host::scheduleMidi(host::demoPerformance(), 48000);
    const std::uint64_t frames = host::renderLength(demo.events, 48000, 0.5);
    // 20 s of demo, one frame for the last event itself and half a second of tail: 984001 frames.
    EXPECT_EQ(frames, 20u * 48000 + 1 + 24000);
    // rfind from position 0 can match only at the start, so this checks the beginning of the line
    // and leaves the peak values open.
    EXPECT_EQ(r.out.rfind("rendered " + path("demo.wav") + ": 20.500 s (" + std::to_string(frames) +
                              " frames at 48000 Hz, 2 channels, " + std::to_string(demo.events.size()) +
                              " events); peak ch1 ",
                          0),
              0u)
        << r.out;

    const std::string wav = readAll(path("demo.wav"));
    const std::string raw = readAll(path("demo.raw"));
    // Two channels of four-byte floats, eight bytes a frame.
    ASSERT_EQ(raw.size(), frames * 2 * 4);
    // Two channels: the plain float header, then fact and data chunks.
    ASSERT_EQ(wav.size(), 58 + raw.size());
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // The RIFF size leaves out the tag and the size field itself, hence the 8.
    EXPECT_EQ(le32(wav, 4), wav.size() - 8);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    // These four bytes hold the format tag and the channel count; the mask keeps the tag.
    EXPECT_EQ(le32(wav, 20) & 0xFFFF, 3u);  // IEEE float
    EXPECT_EQ(le32(wav, 24), 48000u);
    EXPECT_EQ(wav.substr(38, 4), "fact");
    // The fact chunk counts frames, not samples or bytes.
    EXPECT_EQ(le32(wav, 46), frames);
    EXPECT_EQ(wav.substr(50, 4), "data");
    EXPECT_EQ(le32(wav, 54), raw.size());
    // After the 58 header bytes the WAV holds the same bytes as the raw file.
    EXPECT_EQ(wav.substr(58), raw);

    // Channel 1 of the probe counts the events at each frame, 1/64 each.
    std::map<std::uint64_t, int> expected;
    // Several events can share a frame, so this counts them instead of noting the frame alone.
    for (const auto& e : demo.events) ++expected[e.frame];
    std::map<std::uint64_t, int> seen;
    for (std::uint64_t i = 0; i < frames; ++i) {
        float x;
        // Samples are interleaved: channel 1 of frame i is float number i * 2 + 1, at four bytes
        // each.
        std::memcpy(&x, raw.data() + (i * 2 + 1) * 4, 4);
        // 1/64 is exact in a float, so three events read 0.046875 and come back as exactly 3.
        // Silent frames stay out of the map, as in the expected one.
        if (x != 0.0f) seen[i] = static_cast<int>(x * 64.0f);
    }
    EXPECT_EQ(seen, expected);
}

TEST_F(ToolTest, ConfigPutsTheFileBesideACopyAndCleansUp) {
    std::ofstream(path("settings.tcv")) << "UprChnl=1\n";
    fs::create_directory(dir / "tmp");
    // TMPDIR sends the tool's temporary files to a directory of the test's own, where anything
    // left over can be seen. The probe reports what it found in its log.
    const std::string environment =
        "TMPDIR='" + path("tmp") + "' VARNOXEL_PROBE_LOG='" + path("probe.log") + "' ";
    Result r =
        run({"render", HOST_PROBE_PATH, "--demo", "--out", path("a.wav"), "--config", path("settings.tcv")},
            environment);
    ASSERT_EQ(r.status, 0) << r.err;
    // "UprChnl=1" and its newline are ten bytes, so the size shows that the file arrived whole.
    EXPECT_NE(readAll(path("probe.log")).find("config-file present=1 size=10\n"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));

    // The same run without --config must find no file, so nothing from the first run may linger
    // beside the plug-in.
    r = run({"render", HOST_PROBE_PATH, "--demo", "--out", path("a.wav")}, environment);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(readAll(path("probe.log")).find("config-file present=0 size=0\n"), std::string::npos);

    r = run({"info", HOST_PROBE_PATH, "--config", path("missing.tcv")}, environment);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot read " + path("missing.tcv")), std::string::npos) << r.err;
    // The failing run has to clean up as well.
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

TEST_F(ToolTest, RenderHostLogShowsTheAutomationOfEveryController) {
    Result r = run({"render", HOST_PROBE_PATH, "--demo", "--out", path("a.wav"), "--host-log"});
    ASSERT_EQ(r.status, 0) << r.err;
    host::ScheduleResult demo = host::scheduleMidi(host::demoPerformance(), 44100);
    std::size_t controllers = 0;
    // The mask drops the channel, so control changes on all channels count.
    for (const auto& e : demo.events) controllers += (e.data[0] & 0xF0) == 0xB0;
    std::size_t automations = 0;
    // Moving on by one character after a match is enough to find the next one.
    for (std::size_t at = 0;
         (at = r.out.find("host-call audioMasterAutomate index 0", at)) != std::string::npos; ++at)
        ++automations;
    // Without this, a demo with no controllers would let the comparison below pass as 0 equal to
    // 0.
    EXPECT_GT(controllers, 0u);
    EXPECT_EQ(automations, controllers);
}

}  // namespace
