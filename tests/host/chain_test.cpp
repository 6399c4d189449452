// `varnoxel-host render ... --through EFFECT`: the organ's outputs summed per
// side and played through an effect whose output is known (ChainProbe: half
// the input, each MIDI event marked on the left at its frame, delayed by the
// latency it reports) give, for any block size, exactly the organ's own
// render worked through by hand; and an effect that cannot follow the organ
// is refused with one line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "host/midi_file.h"
#include "host/midi_schedule.h"
#include "tests/host/smf_builder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 48000;

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<float> floats(const std::string& raw) {
    std::vector<float> x(raw.size() / 4);
    std::memcpy(x.data(), raw.data(), x.size() * 4);
    return x;
}

// At 96 ticks a quarter and the default tempo one tick is 250 frames at
// 48000 Hz: notes on all three divisions, two events in one frame, an
// expression controller, the notes' ends.
testing_smf::Bytes performance() {
    return testing_smf::file(0, 96,
                             {{0x00, 0x90, 60, 100, 0x00, 0x90, 64, 90, 0x01, 0x92, 36, 100, 0x07, 0x91, 55, 80,
                               0x0C, 0xB0, 11, 70, 0x14, 0x80, 60, 64, 0x00, 0x81, 55, 0, 0x05, 0x82, 36, 0,
                               0x00, 0xFF, 0x2F, 0x00}});
}

class Chain : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/varnoxel-chain-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        const testing_smf::Bytes smf = performance();
        std::ofstream(path("in.mid"), std::ios::binary)
            .write(reinterpret_cast<const char*>(smf.data()), static_cast<std::streamsize>(smf.size()));
    }
    void TearDown() override { fs::remove_all(dir); }

    struct Result {
        int status;
        std::string out;
        std::string err;
    };

    Result run(const std::vector<std::string>& args) {
        std::string command = "'" HOST_TOOL_PATH "'";
        for (const std::string& a : args) command += " '" + a + "'";
        command += " >'" + path("out") + "' 2>'" + path("err") + "'";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readAll(dir / "out"), readAll(dir / "err")};
    }

    // The performance rendered at 48000 Hz into raw interleaved floats.
    Result render(const std::string& raw, int block, const std::vector<std::string>& more = {}) {
        std::vector<std::string> args = {"render",      VARNOXEL_PLUGIN_PATH,  "--midi",  path("in.mid"),
                                         "--out",       path("out.wav"),       "--raw",   path(raw),
                                         "--rate",      std::to_string(kRate), "--block", std::to_string(block),
                                         "--tail",      "0.2"};
        args.insert(args.end(), more.begin(), more.end());
        return run(args);
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    fs::path dir;
};

// Left = manuals' left + pedals' left, right likewise; then the probe's own
// arithmetic. The latency is taken off, so the frames line up.
std::vector<float> workedThrough(const std::vector<float>& organ, const std::map<std::uint64_t, float>& marks) {
    const std::size_t frames = organ.size() / 4;
    std::vector<float> out(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const float left = organ[i * 4] + organ[i * 4 + 2];
        const float right = organ[i * 4 + 1] + organ[i * 4 + 3];
        const auto mark = marks.find(i);
        out[i * 2] = 0.5f * left + (mark != marks.end() ? mark->second : 0.0f);
        out[i * 2 + 1] = 0.5f * right + 0.0f;
    }
    return out;
}

TEST_F(Chain, EqualsTheDryRenderWorkedThroughByHandForAnyBlockSize) {
    // The events' frames as the tool schedules them: 1/64 on the left for each.
    host::MidiReadResult read = host::readMidiFile(performance());
    ASSERT_TRUE(read.ok) << read.error;
    const host::ScheduleResult scheduled = host::scheduleMidi(read.sequence, kRate);
    ASSERT_TRUE(scheduled.ok);
    std::map<std::uint64_t, float> marks;
    for (const host::TimedMidiEvent& e : scheduled.events) marks[e.frame] += 1.0f / 64;
    ASSERT_EQ(marks.size(), 6u);
    ASSERT_EQ(marks.at(0), 2.0f / 64);

    const struct {
        const char* effect;
        int latency;
    } effects[] = {{CHAIN_PROBE_PATH, 1}, {CHAIN_PROBE_LONG_PATH, 300}};
    for (int block : {1, 64, 4096}) {
        // The organ's own render in the same blocks: what the chain adds is
        // compared, whatever the organ does with a block's length.
        Result dry = render("dry.raw", block);
        ASSERT_EQ(dry.status, 0) << dry.err;
        const std::vector<float> expected = workedThrough(floats(readAll(path("dry.raw"))), marks);
        ASSERT_GT(expected.size(), 2u * 15000);
        float peak = 0;
        for (float x : expected) peak = std::max(peak, std::abs(x));
        EXPECT_GT(peak, 0.05f) << "silence proves nothing";

        for (const auto& effect : effects) {
            SCOPED_TRACE(std::string(effect.effect) + ", blocks of " + std::to_string(block));
            Result wet = render("wet.raw", block, {"--through", effect.effect});
            ASSERT_EQ(wet.status, 0) << wet.err;
            EXPECT_NE(wet.out.find(", 2 channels, 8 events); peak ch1 "), std::string::npos) << wet.out;
            EXPECT_NE(wet.out.find("\nthrough \"ChainProbe\", latency " + std::to_string(effect.latency) +
                                   " frames ("),
                      std::string::npos)
                << wet.out;
            const std::vector<float> chained = floats(readAll(path("wet.raw")));
            ASSERT_EQ(chained.size(), expected.size());
            std::size_t differ = 0, first = 0;
            for (std::size_t k = 0; k < expected.size(); ++k)
                if (std::memcmp(&chained[k], &expected[k], 4) != 0 && differ++ == 0) first = k;
            EXPECT_EQ(differ, 0u) << "first at frame " << first / 2 << " channel " << first % 2 << ": "
                                  << chained[first] << " instead of " << expected[first];
        }
    }
}

TEST_F(Chain, AnInstrumentWithOneOutputFeedsBothSides) {
    // Debian's Kars through Debian's equalizer, which at its defaults passes
    // its input on to within rounding.
    Result dry = run({"render", KARS_PLUGIN_PATH, "--midi", path("in.mid"), "--out", path("out.wav"), "--raw",
                      path("dry.raw")});
    ASSERT_EQ(dry.status, 0) << dry.err;
    Result wet = run({"render", KARS_PLUGIN_PATH, "--midi", path("in.mid"), "--out", path("out.wav"), "--raw",
                      path("wet.raw"), "--through", EQUALIZER_PLUGIN_PATH});
    ASSERT_EQ(wet.status, 0) << wet.err;
    const std::vector<float> mono = floats(readAll(path("dry.raw")));
    const std::vector<float> stereo = floats(readAll(path("wet.raw")));
    ASSERT_EQ(stereo.size(), 2 * mono.size());
    float worst[2] = {0, 0}, peak = 0;
    for (std::size_t i = 0; i < mono.size(); ++i) {
        peak = std::max(peak, std::abs(mono[i]));
        for (int c = 0; c < 2; ++c) worst[c] = std::max(worst[c], std::abs(stereo[2 * i + c] - mono[i]));
    }
    EXPECT_GT(peak, 0.01f);
    EXPECT_LT(worst[0], 1e-5f);
    EXPECT_LT(worst[1], 1e-5f);
}

TEST_F(Chain, RefusesAnEffectThatCannotFollowTheOrganWithOneLine) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"render", VARNOXEL_PLUGIN_PATH, "--demo", "--out", path("a.wav"), "--through", "/nonexistent/fx.so"},
         "varnoxel-host: the effect: cannot load /nonexistent/fx.so"},
        {{"render", VARNOXEL_PLUGIN_PATH, "--demo", "--out", path("a.wav"), "--through", HOST_PROBE_PATH},
         "varnoxel-host: the effect " HOST_PROBE_PATH
         " cannot follow the instrument: it is an instrument, not an effect\n"},
        {{"render", VARNOXEL_PLUGIN_PATH, "--demo", "--out", path("a.wav"), "--through", VARNOXEL_PLUGIN_PATH},
         "varnoxel-host: the effect " VARNOXEL_PLUGIN_PATH
         " cannot follow the instrument: it is an instrument, not an effect\n"},
        {{"render", VARNOXEL_PLUGIN_PATH, "--demo", "--out", path("a.wav"), "--through", CHAIN_PROBE_MONO_PATH},
         "varnoxel-host: the effect " CHAIN_PROBE_MONO_PATH
         " cannot follow the instrument: it has 1 inputs and 1 outputs; the effect of a chain needs 2 and 2\n"},
        {{"render", VARNOXEL_PLUGIN_PATH, "--demo", "--out", path("a.wav"), "--through",
          CHAIN_PROBE_NEGATIVE_PATH},
         "varnoxel-host: the effect reports a latency of -1 frames, which is not between 0 and 2646000 (60 s)\n"},
        // Before any JACK server is asked for.
        {{"play", VARNOXEL_PLUGIN_PATH, "--no-editor", "--through", CHAIN_PROBE_MONO_PATH},
         "varnoxel-host: the effect " CHAIN_PROBE_MONO_PATH " cannot follow the instrument: it has 1 inputs"},
        {{"render", VARNOXEL_PLUGIN_PATH, "--demo", "--out", path("a.wav"), "--through"},
         "varnoxel-host: --through needs a value\n"},
        {{"info", VARNOXEL_PLUGIN_PATH, "--through", CHAIN_PROBE_PATH},
         "varnoxel-host: unknown option --through for info\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        Result r = run(c.args);
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        // One line, except for the usage after a malformed command line.
        if (r.status == 1) {
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        }
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(path("a.wav")));
    }
}

}  // namespace
