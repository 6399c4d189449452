// `varnoxel-host play` as a JACK client among others, on a server of the
// test's own: what it plays equals the offline render of the same events,
// programs and controllers act as they do offline, a period change is
// survived, it ends cleanly on a signal, at the end of --duration and when
// its editor's window is closed, and a drag in that editor changes the sound.
//
// The alignment of live and offline. The tool starts its plug-in exactly as
// `render` does (open, rate, block size, program, resume) and then calls it
// once per period with that period's events: its k-th call is the render's
// k-th block when the block size is the server's period. It prints the JACK
// frame time of its first period, R. The server runs synchronously and the
// sender's MIDI output feeds the tool, whose outputs feed the recorder, so
// JACK runs the three in that order within every cycle: an event the sender
// writes at offset o of the period starting at frame T reaches the tool in
// that same period at offset o, and the recorder gets the tool's output of
// that period. An event at JACK frame F therefore is offline frame F - R,
// and the recorded sample at JACK frame F is the rendered sample F - R:
// exact, as long as no period is skipped, which the tool's and the
// recorder's frame-gap counts confirm.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <thread>

#include "host/editor_window.h"
#include "tests/play/find_window.h"
#include "tests/play/jack_rig.h"
#include "tests/support/eventually.h"
#include "tests/window/xvfb_server.h"

namespace {

using namespace jack_rig;
using test_wait::eventually;
using test_wait::kPatience;
using x11_lookup::findWindow;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kRate = 48000;
constexpr std::int64_t kMs = kRate / 1000;

std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
    return std::vector<std::uint8_t>(values.begin(), values.end());
}

// A Standard MIDI File in which one tick is one frame at 48000 Hz: 6 ticks a
// quarter note at 125 microseconds a quarter, so that the render places every
// event on exactly the frame given.
std::vector<std::uint8_t> midiFile(const std::vector<MidiEvent>& events) {
    std::vector<std::uint8_t> track = {0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x7D};
    std::int64_t at = 0;
    for (const MidiEvent& e : events) {
        std::uint32_t delta = static_cast<std::uint32_t>(e.frame - at);
        at = e.frame;
        std::uint8_t vlq[5];
        int n = 0;
        vlq[n++] = delta & 0x7F;
        while (delta >>= 7) vlq[n++] = static_cast<std::uint8_t>(0x80 | (delta & 0x7F));
        while (n > 0) track.push_back(vlq[--n]);
        track.insert(track.end(), e.bytes.begin(), e.bytes.end());
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 6, 'M', 'T', 'r', 'k'};
    const auto size = static_cast<std::uint32_t>(track.size());
    file.insert(file.end(), {static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
                             static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)});
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

// The events at frames counted from the tool's first period, rendered by
// `varnoxel-host render` in blocks of the server's period, at least frames
// long: one vector per output.
std::vector<std::vector<float>> renderOffline(const std::vector<MidiEvent>& events, int block,
                                              std::int64_t frames, const std::vector<std::string>& options,
                                              int outputs = 4) {
    const fs::path dir = fs::temp_directory_path() / ("varnoxel-offline-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::vector<std::uint8_t> smf = midiFile(events);
    std::ofstream((dir / "in.mid").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(smf.data()), static_cast<std::streamsize>(smf.size()));
    const double tail = static_cast<double>(frames - events.back().frame) / kRate + 0.01;
    std::string command = "'" HOST_TOOL_PATH "' render '" VARNOXEL_PLUGIN_PATH "' --midi '" +
                          (dir / "in.mid").string() + "' --out '" + (dir / "out.wav").string() + "' --raw '" +
                          (dir / "out.raw").string() + "' --rate 48000 --block " + std::to_string(block) +
                          " --tail " + std::to_string(tail) + " --hold-to-end";
    for (const std::string& o : options) command += " " + o;
    command += " >/dev/null";
    std::vector<std::vector<float>> channels(static_cast<std::size_t>(outputs));
    if (std::system(command.c_str()) == 0) {
        std::ifstream in((dir / "out.raw").string(), std::ios::binary);
        const std::string raw(std::istreambuf_iterator<char>(in), {});
        const std::size_t count = raw.size() / (4 * static_cast<std::size_t>(outputs));
        for (auto& c : channels) c.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            for (int c = 0; c < outputs; ++c)
                std::memcpy(&channels[c][i], raw.data() + (i * outputs + c) * 4, 4);
    }
    fs::remove_all(dir);
    return channels;
}

// Frames of [from, to) where a and b differ, with the first one described.
struct Difference {
    std::int64_t count = 0;
    std::string first;
};

Difference compare(const std::vector<float>& live, const std::vector<float>& offline, std::int64_t liveFrom,
                   std::int64_t offlineFrom, std::int64_t from, std::int64_t to) {
    Difference d;
    for (std::int64_t f = from; f < to; ++f) {
        const float a = live[f - liveFrom];
        const float b = offline[f - offlineFrom];
        if (std::memcmp(&a, &b, sizeof a) == 0) continue;
        if (d.count++ == 0)
            d.first = "frame " + std::to_string(f) + ": live " + std::to_string(a) + ", offline " +
                      std::to_string(b);
    }
    return d;
}

double rms(const std::vector<float>& x, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// Until the tool has ended; its exit status is then the expected one. What
// names the end awaited.
testing::AssertionResult exits(Tool& tool, int expected, const std::string& what) {
    const int status = tool.wait(kPatience);
    if (status == -1)
        return testing::AssertionFailure() << "still waiting after " << kPatience.count() << " s for " << what
                                           << " (the tool was then killed)\n"
                                           << tool.out() << tool.err();
    if (status != expected)
        return testing::AssertionFailure()
               << what << ": exit status " << status << " instead of " << expected << "\n"
               << tool.err();
    return testing::AssertionSuccess();
}

// Until the tool's output holds text.
testing::AssertionResult says(Tool& tool, const std::string& text) {
    if (tool.waitForOutput(text, kPatience)) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << (tool.running() ? "still waiting after " + std::to_string(kPatience.count()) + " s"
                              : std::string("the tool ended"))
           << " for \"" << text << "\" in the tool's output:\n"
           << tool.out() << tool.err();
}

// The tool's summary and audit, which every run checks.
void expectCleanRun(const Tool& tool) {
    const std::string out = tool.out();
    EXPECT_NE(out.find("\nplayed "), std::string::npos) << out;
    EXPECT_NE(out.find("play: audio thread: 0 heap calls, 0 locks, 0 system calls in "), std::string::npos)
        << out;
    EXPECT_NE(out.find("client deactivated, plug-in suspended and closed\n"), std::string::npos) << out;
    EXPECT_EQ(tool.err(), "");
}

// The tool as a client named client, the sender feeding it, the recorder
// fed by it, on a server of its own.
class Live : public ::testing::Test {
protected:
    explicit Live(int period = 256) : server(period) {}

    void SetUp() override {
        ASSERT_TRUE(server.running()) << server.log();
        ASSERT_TRUE(observer.ok()) << server.log();
        ASSERT_TRUE(sender.ok());
        ASSERT_TRUE(recorder.ok());
    }

    // Starts the tool and waits until its client runs (JACK connects only
    // the ports of active clients); connect wires it between sender and
    // recorder.
    testing::AssertionResult startTool(std::vector<std::string> options, bool connect = true) {
        std::vector<std::string> arguments = {"play", VARNOXEL_PLUGIN_PATH, "--client-name", client,
                                              "--verbose"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        tool = std::make_unique<Tool>(arguments);
        if (testing::AssertionResult started = says(*tool, "playing "); !started) return started;
        if (!connect) return testing::AssertionSuccess();
        bool connected = observer.connect(sender.port(), client + ":midi-in");
        const char* outputs[] = {"manuals-low", "manuals-high", "pedals-1", "pedals-2"};
        for (int c = 0; c < 4; ++c)
            connected &= observer.connect(client + ":" + outputs[c], recorder.port(c));
        if (!connected) return testing::AssertionFailure() << "cannot connect the tool";
        return testing::AssertionSuccess();
    }

    // The frame up to which the server has run its cycles: the end of the
    // recorder's last period. (JACK's own estimate of the current frame
    // follows the wall clock, and runs ahead of the cycles on a busy machine.)
    std::int64_t played() const { return recorder.endFrame(); }

    // Has a sender play events from a base on the period grid, half a
    // second of frames ahead of the cycles (the connections are in the graph
    // by then); -1 when it never ran.
    std::int64_t playAhead(Sender& from, std::vector<MidiEvent> events) {
        return from.play(std::move(events), 500 * kMs);
    }

    // Until the server's cycles have passed frame.
    testing::AssertionResult waitUntilFrame(std::int64_t frame) const {
        return eventually([&] { return played() >= frame; },
                          "the server's cycles to pass frame " + std::to_string(frame) + " (at " +
                              std::to_string(played()) + " when the wait began)");
    }

    std::string notRecorded() const {
        return "frames not all recorded (the recorder keeps " + std::to_string(recorder.capacitySeconds()) +
               " s and has " + std::to_string(recorder.frames()) + " frames)";
    }

    testing::AssertionResult stopTool() {
        tool->signal(SIGINT);
        return exits(*tool, 0, "the tool's end after SIGINT");
    }

    Server server;
    Observer observer;
    Sender sender{"varnoxel-test-sender"};
    // A minute of sound, for a test that a loaded machine draws out.
    Recorder recorder{"varnoxel-test-recorder", 4, 60.0};
    std::string client = "vx-" + std::to_string(getpid());
    std::unique_ptr<Tool> tool;
};

TEST_F(Live, OutputsEqualTheOfflineRenderWithTheProgramAndALiveController) {
    // Notes on all three divisions, two in one frame, one on a period's last
    // frame; a drawbar controller (which the organ also reports to the host
    // from its audio thread) and expression, then the notes' ends.
    const std::int64_t kController = 100 * kMs;
    const std::vector<MidiEvent> events = {
        {0, bytes({0x90, 60, 100})},           {0, bytes({0x90, 64, 90})},
        {255, bytes({0x92, 36, 100})},         {70 * kMs + 3, bytes({0x91, 55, 80})},
        {kController, bytes({0xB0, 16, 127})}, {kController + 1, bytes({0xB0, 11, 70})},
        {250 * kMs, bytes({0x80, 60, 64})},    {250 * kMs, bytes({0x90, 64, 0})},
        {300 * kMs, bytes({0x81, 55, 0})},     {300 * kMs + 17, bytes({0x82, 36, 0})},
    };
    const std::int64_t end = events.back().frame + 150 * kMs;
    ASSERT_TRUE(startTool({"--program", "5", "--no-editor"}));
    const std::int64_t base = playAhead(sender, events);
    ASSERT_GE(base, 0) << "the sender's client never ran";
    ASSERT_TRUE(waitUntilFrame(base + end + 2048));
    ASSERT_TRUE(stopTool());
    expectCleanRun(*tool);
    EXPECT_EQ(sender.late(), 0u);
    EXPECT_EQ(recorder.gaps(), 0u);
    EXPECT_NE(tool->out().find(", 0 frame gaps, 0 silent periods\n"), std::string::npos) << tool->out();
    EXPECT_NE(tool->out().find(" 10 MIDI events; "), std::string::npos) << tool->out();

    const std::int64_t first = static_cast<std::int64_t>(tool->numberAfter("first period at JACK frame "));
    ASSERT_GE(first, 0) << tool->out();
    ASSERT_LT(first, base);
    // From two periods before the first event, in offline frames.
    const std::int64_t from = base - first - 512, to = base - first + end;
    std::vector<MidiEvent> offline = events, withoutController;
    for (MidiEvent& e : offline) e.frame += base - first;
    for (const MidiEvent& e : offline)
        if ((e.bytes[0] & 0xF0) != 0xB0) withoutController.push_back(e);
    const auto expected = renderOffline(offline, 256, to, {"--program", "5"});
    const auto program0 = renderOffline(offline, 256, to, {});
    const auto noController = renderOffline(withoutController, 256, to, {"--program", "5"});
    ASSERT_GE(static_cast<std::int64_t>(expected[0].size()), to);

    const std::int64_t controllerAt = base - first + kController;
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE("output " + std::to_string(c));
        std::vector<float> live;
        ASSERT_TRUE(recorder.samples(c, first + from, to - from, live)) << notRecorded();
        const Difference d = compare(live, expected[c], from, 0, from, to);
        EXPECT_EQ(d.count, 0) << d.first;
        EXPECT_GT(rms(live, 0, live.size()), 1e-3) << "silence proves nothing";
        // The program given on the command line made the difference (its
        // pedals are program 0's), and so did the controller from its frame
        // on, on the manuals.
        EXPECT_EQ(compare(live, noController[c], from, 0, from, controllerAt).count, 0);
        if (c < 2) {
            EXPECT_GT(compare(live, program0[c], from, 0, from, to).count, 0);
            EXPECT_GT(compare(live, noController[c], from, 0, controllerAt, to).count, 0);
        }
    }
}

TEST_F(Live, ChannelsMoveTheKeyboardsOntoTheDivisions) {
    // With --channels 5,6,7 the keyboard's channel 5 plays the upper manual
    // and channel 7 the pedals, as channels 1 and 3 do offline; channel 1 and
    // (with --ignore-program-changes) the program change are left out.
    const std::vector<MidiEvent> events = {
        {0, bytes({0x94, 60, 100})},        {0, bytes({0x96, 36, 100})},
        {10 * kMs, bytes({0x90, 72, 100})}, {20 * kMs, bytes({0xC4, 5})},
        {200 * kMs, bytes({0x84, 60, 64})}, {200 * kMs, bytes({0x86, 36, 0})},
        {200 * kMs, bytes({0x80, 72, 0})},
    };
    const std::int64_t end = events.back().frame + 150 * kMs;
    ASSERT_TRUE(startTool({"--no-editor", "--channels", "5,6,7", "--ignore-program-changes"}));
    const std::int64_t base = playAhead(sender, events);
    ASSERT_GE(base, 0) << "the sender's client never ran";
    ASSERT_TRUE(waitUntilFrame(base + end + 2048));
    ASSERT_TRUE(stopTool());
    expectCleanRun(*tool);
    EXPECT_NE(tool->out().find(" 4 MIDI events; "), std::string::npos) << tool->out();
    EXPECT_NE(tool->out().find("; 3 MIDI events left out by the channel choice"), std::string::npos)
        << tool->out();

    const std::int64_t first = static_cast<std::int64_t>(tool->numberAfter("first period at JACK frame "));
    ASSERT_GE(first, 0) << tool->out();
    const std::int64_t from = base - first - 512, to = base - first + end;
    std::vector<MidiEvent> offline;
    for (const MidiEvent& e : events) {
        const int channel = e.bytes[0] & 0x0F;
        if ((channel != 4 && channel != 6) || (e.bytes[0] & 0xF0) == 0xC0) continue;
        MidiEvent moved = e;
        moved.bytes[0] = static_cast<std::uint8_t>((e.bytes[0] & 0xF0) | (channel == 4 ? 0 : 2));
        moved.frame += base - first;
        offline.push_back(moved);
    }
    const auto expected = renderOffline(offline, 256, to, {});
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE("output " + std::to_string(c));
        std::vector<float> live;
        ASSERT_TRUE(recorder.samples(c, first + from, to - from, live));
        const Difference d = compare(live, expected[c], from, 0, from, to);
        EXPECT_EQ(d.count, 0) << d.first;
        EXPECT_GT(rms(live, 0, live.size()), 1e-3) << "silence proves nothing";
    }
}

// Whether the manual output sounds throughout the frames after a note-on.
testing::AssertionResult soundsAfter(const Recorder& recorder, std::int64_t frame, std::int64_t length) {
    std::vector<float> x;
    if (!recorder.samples(0, frame + 10 * kMs, length, x))
        return testing::AssertionFailure() << "frames " << frame << " on were not all recorded";
    std::int64_t silent = 0;
    for (float v : x) silent += v == 0.0f;
    // A tonewheel's waveform crosses zero now and then; a gap does not.
    if (silent < length / 100) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << silent << " of " << length << " samples silent from frame " << frame;
}

TEST_F(Live, SurvivesPeriodChangesWhilePlaying) {
    // A chord before, between and after two changes of the period. Each
    // change suspends and resumes the organ, which silences what sounds, so
    // each chord, sent once the tool has told of the change before it, shows
    // that the sound goes on in the new period size. A sender each, all
    // feeding the tool's input: JACK merges them.
    std::vector<MidiEvent> chord;
    for (int key : {48, 55, 64}) chord.push_back({0, bytes({0x90, key, 100})});
    Sender second("varnoxel-test-sender-2"), third("varnoxel-test-sender-3");
    ASSERT_TRUE(second.ok() && third.ok());
    ASSERT_TRUE(startTool({"--no-editor"}));
    ASSERT_TRUE(observer.connect(second.port(), client + ":midi-in"));
    ASSERT_TRUE(observer.connect(third.port(), client + ":midi-in"));

    std::int64_t bases[3];
    Sender* senders[3] = {&sender, &second, &third};
    const jack_nframes_t periods[2] = {128, 512};
    for (int i = 0; i < 3; ++i) {
        bases[i] = playAhead(*senders[i], chord);
        ASSERT_GE(bases[i], 0) << "sender " << i + 1 << " never ran";
        ASSERT_TRUE(waitUntilFrame(bases[i] + 300 * kMs));
        if (i == 2) break;
        ASSERT_TRUE(observer.setBufferSize(periods[i]));
        ASSERT_TRUE(says(*tool, "play: period " + std::to_string(periods[i]) + " frames"));
    }
    ASSERT_TRUE(stopTool());
    expectCleanRun(*tool);

    const std::string out = tool->out();
    EXPECT_LT(out.find("play: period 128 frames at 48000 Hz from period "),
              out.find("play: period 512 frames at 48000 Hz from period "));
    EXPECT_NE(out.find(" 0 silent periods\n"), std::string::npos) << out;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(senders[i]->late(), 0u);
        EXPECT_TRUE(soundsAfter(recorder, bases[i], 250 * kMs)) << "chord " << i + 1 << "\n" << out;
    }
}

TEST_F(Live, PassesAPeriodChangeOnAsSuspendSetResume) {
    // HostProbe writes down every call it gets, from both threads in their
    // order (and is caught by the audit doing so from the audio thread).
    const std::string log =
        (fs::temp_directory_path() / ("varnoxel-probe-" + std::to_string(getpid()) + ".log")).string();
    setenv("VARNOXEL_PROBE_LOG", log.c_str(), 1);
    tool = std::make_unique<Tool>(std::vector<std::string>{"play", HOST_PROBE_PATH, "--client-name", client,
                                                           "--no-editor", "--verbose"});
    unsetenv("VARNOXEL_PROBE_LOG");
    ASSERT_TRUE(says(*tool, "playing "));
    EXPECT_EQ(observer.portsOf(client),
              (std::vector<std::string>{client + ":midi-in", client + ":out_1", client + ":out_2"}));
    for (jack_nframes_t size : {128u, 512u}) {
        ASSERT_TRUE(waitUntilFrame(played() + 100 * kMs));
        ASSERT_TRUE(observer.setBufferSize(size));
        ASSERT_TRUE(says(*tool, "play: period " + std::to_string(size) + " frames"));
    }
    ASSERT_TRUE(waitUntilFrame(played() + 100 * kMs));
    ASSERT_TRUE(stopTool());
    const std::string out = tool->out();
    EXPECT_NE(out.find(" system calls (the first: number " + std::to_string(SYS_write) + ") in "),
              std::string::npos)
        << "the probe's log writes went unseen: " << out;

    // The setup calls in their order, and every block played between resume
    // and suspend, no longer than the block size announced.
    std::ifstream in(log);
    std::vector<std::string> setup;
    std::map<int, int> blocks;  // frames: how many
    int announced = 0, outside = 0, tooLong = 0;
    bool resumed = false;
    for (std::string line; std::getline(in, line);) {
        int value = 0, frames = 0;
        if (std::sscanf(line.c_str(), "dispatch opcode=11 index=0 value=%d", &value) == 1) {
            announced = value;
            setup.push_back("block " + std::to_string(value));
        } else if (std::sscanf(line.c_str(), "dispatch opcode=12 index=0 value=%d", &value) == 1) {
            resumed = value != 0;
            setup.push_back(resumed ? "resume" : "suspend");
        } else if (std::sscanf(line.c_str(), "processReplacing frames=%d", &frames) == 1) {
            ++blocks[frames];
            outside += !resumed;
            tooLong += frames > announced;
        }
    }
    std::remove(log.c_str());
    EXPECT_EQ(setup, (std::vector<std::string>{"block 256", "resume", "suspend", "block 128", "resume",
                                               "suspend", "block 512", "resume", "suspend"}));
    EXPECT_EQ(outside, 0) << "blocks played while suspended";
    EXPECT_EQ(tooLong, 0) << "blocks longer than announced";
    EXPECT_GT(blocks[256], 0);
    EXPECT_GT(blocks[128], 0);
    EXPECT_GT(blocks[512], 0);
    EXPECT_EQ(blocks.size(), 3u);
}

TEST_F(Live, EndsCleanlyAndLeavesNoClientBehind) {
    const struct {
        const char* how;
        std::vector<std::string> options;
        int signal;
        const char* reason;
    } cases[] = {
        {"--duration", {"--duration", "0.5"}, 0, "play: the duration is over: client deactivated"},
        {"SIGINT", {}, SIGINT, "play: stopped by SIGINT: client deactivated"},
        {"SIGTERM", {}, SIGTERM, "play: stopped by SIGTERM: client deactivated"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        std::vector<std::string> options = c.options;
        options.push_back("--no-editor");
        // Taken before the tool starts, this can only fall short of the time
        // it played, never exceed it: a lower bound no load can break.
        const auto launched = std::chrono::steady_clock::now();
        ASSERT_TRUE(startTool(options, false));
        EXPECT_EQ(observer.portsOf(client).size(), 5u);
        if (c.signal) {
            // It plays a little before it is told to stop.
            ASSERT_TRUE(waitUntilFrame(played() + 100 * kMs));
            tool->signal(c.signal);
        }
        ASSERT_TRUE(exits(*tool, 0, std::string("the tool's end by ") + c.how));
        if (!c.signal) {
            EXPECT_GE(std::chrono::steady_clock::now() - launched, 500ms) << "ended before its duration";
        }
        expectCleanRun(*tool);
        EXPECT_NE(tool->out().find(c.reason), std::string::npos) << tool->out();
        EXPECT_EQ(observer.portsOf(client), std::vector<std::string>{});
        const std::string listed = listPorts();
        EXPECT_NE(listed.find("system:playback_1"), std::string::npos) << listed;
        EXPECT_EQ(listed.find(client + ":"), std::string::npos) << listed;
    }
}

TEST_F(Live, EndsWhenTheServerStops) {
    // Without --verbose: libjack's own complaints stay unsaid.
    Tool alone({"play", VARNOXEL_PLUGIN_PATH, "--no-editor", "--client-name", client});
    ASSERT_TRUE(says(alone, "playing "));
    ASSERT_TRUE(waitUntilFrame(played() + 100 * kMs));
    server.stop();
    EXPECT_TRUE(exits(alone, 1, "the tool's end once the server stopped"));
    const std::string err = alone.err();
    EXPECT_EQ(err.rfind("varnoxel-host: the JACK server stopped", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(alone.out().find("\nplayed "), std::string::npos) << alone.out();
}

TEST_F(Live, RefusesANameInUseAndSaysWhenThereIsNoServer) {
    const std::string inUse = sender.clientName();
    Tool taken({"play", VARNOXEL_PLUGIN_PATH, "--no-editor", "--client-name", inUse});
    EXPECT_TRUE(exits(taken, 1, "the tool's refusal of a name in use"));
    EXPECT_EQ(taken.err(), "varnoxel-host: the JACK client name \"" + inUse + "\" is taken\n");
    EXPECT_EQ(taken.out(), "");

    // A server name nobody runs: one line, and no server started for it.
    const std::string nobody = server.name() + "-none";
    setenv("JACK_DEFAULT_SERVER", nobody.c_str(), 1);
    Tool alone({"play", VARNOXEL_PLUGIN_PATH, "--no-editor"});
    EXPECT_TRUE(exits(alone, 1, "the tool's refusal to play without a server"));
    EXPECT_EQ(alone.err(),
              "varnoxel-host: no JACK server is running (start one first, for example: jackd -d alsa)\n");
    EXPECT_EQ(alone.out(), "");
    EXPECT_FALSE(serverAnswers()) << "a server was started";
    setenv("JACK_DEFAULT_SERVER", server.name().c_str(), 1);
    EXPECT_TRUE(serverAnswers());
}

TEST_F(Live, ConnectWiresThePlaybackPortsAndEveryPhysicalMidiSource) {
    Sender keyboard("varnoxel-test-keyboard", true);
    ASSERT_TRUE(keyboard.ok());
    ASSERT_TRUE(startTool({"--no-editor", "--connect"}, false));
    // The connections are made once the client runs.
    EXPECT_TRUE(eventually([&] { return !observer.connectionsOf(client + ":midi-in").empty(); },
                           "a connection to " + client + ":midi-in"));
    EXPECT_EQ(observer.connectionsOf(client + ":midi-in"), std::vector<std::string>{keyboard.port()});
    EXPECT_EQ(observer.connectionsOf(client + ":manuals-low"), std::vector<std::string>{"system:playback_1"});
    EXPECT_EQ(observer.connectionsOf(client + ":manuals-high"),
              std::vector<std::string>{"system:playback_2"});
    EXPECT_EQ(observer.connectionsOf(client + ":pedals-1"), std::vector<std::string>{"system:playback_1"});
    EXPECT_EQ(observer.connectionsOf(client + ":pedals-2"), std::vector<std::string>{"system:playback_2"});
    EXPECT_TRUE(observer.connectionsOf(sender.port()).empty()) << "a source that is not physical";

    // And the keyboard plays it.
    ASSERT_TRUE(observer.connect(client + ":manuals-low", recorder.port(0)));
    const std::int64_t base = playAhead(keyboard, {{0, bytes({0x90, 60, 100})}});
    ASSERT_GE(base, 0) << "the keyboard's client never ran";
    ASSERT_TRUE(waitUntilFrame(base + 300 * kMs));
    ASSERT_TRUE(stopTool());
    expectCleanRun(*tool);
    EXPECT_TRUE(soundsAfter(recorder, base, 200 * kMs));
    EXPECT_NE(tool->out().find("play: connected " + keyboard.port() + " to " + client + ":midi-in\n"),
              std::string::npos)
        << tool->out();
}

TEST_F(Live, EditorOpensWhilePlayingAndADragInItChangesTheSound) {
    XvfbServer display;
    ASSERT_TRUE(display.running());
    const std::vector<MidiEvent> chord = {{0, bytes({0x90, 60, 100})}, {0, bytes({0x90, 67, 100})}};
    // The tool names its editor's window after its client.
    ASSERT_TRUE(startTool({}));
    void* handle = nullptr;
    ASSERT_TRUE(
        eventually([&] { return (handle = findWindow(client)) != nullptr; }, "a window titled " + client));
    std::string error;
    std::unique_ptr<host::EditorWindow> window = host::EditorWindow::attach(handle, error);
    ASSERT_NE(window, nullptr) << error;

    const std::int64_t base = playAhead(sender, chord);
    ASSERT_GE(base, 0) << "the sender's client never ran";
    ASSERT_TRUE(waitUntilFrame(base + 400 * kMs));
    // Upper H2, pushed in by the default program, pulled out to the bottom
    // of its slot with the mouse, as in the snapshot test.
    const std::int64_t dragStart = played();
    ASSERT_TRUE(window->mouseDown(124, 262));
    for (int step = 1; step <= 12; ++step) {
        std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(window->mouseMove(124, 262 + (436 - 262) * step / 12));
    }
    ASSERT_TRUE(window->mouseUp(124, 436));
    // The tool tells of the gesture once the editor has ended it; the sound
    // is compared from a little after.
    ASSERT_TRUE(says(*tool, "play: the editor changed parameter 3 to 1\n"));
    const std::int64_t changed = played();
    ASSERT_TRUE(waitUntilFrame(changed + 300 * kMs));
    ASSERT_TRUE(window->requestClose());
    ASSERT_TRUE(exits(*tool, 0, "the tool's end once its window was closed"));
    expectCleanRun(*tool);
    EXPECT_NE(tool->out().find("play: the window was closed: editor closed, client deactivated"),
              std::string::npos)
        << tool->out();
    EXPECT_EQ(findWindow(client), nullptr);

    // Until the drag the sound is the offline chord's; after it, the chord
    // has the drawbar's partial besides.
    const std::int64_t first = static_cast<std::int64_t>(tool->numberAfter("first period at JACK frame "));
    ASSERT_GE(first, 0);
    const std::int64_t from = base - first, to = changed + 300 * kMs - first;
    std::vector<MidiEvent> offline = chord;
    for (MidiEvent& e : offline) e.frame += base - first;
    const auto expected = renderOffline(offline, 256, to, {});
    std::vector<float> live;
    ASSERT_TRUE(recorder.samples(0, first + from, to - from, live)) << notRecorded();
    const std::int64_t before = dragStart - 20 * kMs - first, after = changed + 100 * kMs - first;
    const Difference untouched = compare(live, expected[0], from, 0, from, before);
    EXPECT_EQ(untouched.count, 0) << untouched.first;
    // What the live sound has beyond the offline one is a sizeable share of
    // it, not a rounding.
    std::vector<float> added(live.size());
    for (std::size_t i = 0; i < live.size(); ++i) added[i] = live[i] - expected[0][from + i];
    const auto a = static_cast<std::size_t>(after - from), b = static_cast<std::size_t>(to - from);
    EXPECT_GT(rms(added, a, b), 0.2 * rms(live, a, b)) << rms(added, a, b) << " added to " << rms(live, a, b);
}

TEST_F(Live, PlaysThroughAnEffectAsTheOfflineChainDoesWithItsLatency) {
    // ChainProbe halves its input, marks each MIDI event on the left at its
    // frame, and delays everything by the 300 frames it reports. Live, that
    // delay is heard; offline it is taken off the start, so the live sample
    // at offline frame t is the rendered sample t - 300.
    constexpr std::int64_t kLatency = 300;
    const std::vector<MidiEvent> events = {
        {0, bytes({0x90, 60, 100})},
        {0, bytes({0x90, 64, 90})},
        {255, bytes({0x92, 36, 100})},
        {40 * kMs + 3, bytes({0xB0, 11, 70})},
        {120 * kMs, bytes({0x80, 60, 64})},
        {150 * kMs, bytes({0x80, 64, 0})},
        {150 * kMs + 17, bytes({0x82, 36, 0})},
    };
    const std::int64_t end = events.back().frame + 100 * kMs;
    ASSERT_TRUE(startTool({"--no-editor", "--through", CHAIN_PROBE_LONG_PATH}, false));
    EXPECT_TRUE(says(*tool, "\nthrough \"ChainProbe\", latency 300 frames (6.250 ms)\n"));
    EXPECT_EQ(observer.portsOf(client),
              (std::vector<std::string>{client + ":midi-in", client + ":left", client + ":right"}));
    ASSERT_TRUE(observer.connect(sender.port(), client + ":midi-in"));
    ASSERT_TRUE(observer.connect(client + ":left", recorder.port(0)));
    ASSERT_TRUE(observer.connect(client + ":right", recorder.port(1)));
    // JACK is told the delay too: what leaves the outputs comes 300 frames
    // after the MIDI that reached the input (the sender's own is none).
    const std::pair<std::uint32_t, std::uint32_t> latency300{300, 300};
    EXPECT_TRUE(test_wait::eventually([&] { return observer.captureLatency(client + ":left") == latency300; },
                                      "the capture latency of " + client + ":left to be 300 frames"));
    EXPECT_EQ(observer.captureLatency(client + ":right"), latency300);
    const std::int64_t base = playAhead(sender, events);
    ASSERT_GE(base, 0) << "the sender's client never ran";
    ASSERT_TRUE(waitUntilFrame(base + end + 2048));
    ASSERT_TRUE(stopTool());
    expectCleanRun(*tool);
    EXPECT_EQ(sender.late(), 0u);
    EXPECT_EQ(recorder.gaps(), 0u);
    EXPECT_NE(tool->out().find(", 0 frame gaps, 0 silent periods\n"), std::string::npos) << tool->out();
    EXPECT_NE(tool->out().find(" 7 MIDI events; "), std::string::npos) << tool->out();

    const std::int64_t first = static_cast<std::int64_t>(tool->numberAfter("first period at JACK frame "));
    ASSERT_GE(first, 0) << tool->out();
    ASSERT_LT(first, base);
    const std::int64_t from = base - first - 512, to = base - first + end;
    std::vector<MidiEvent> offline = events;
    for (MidiEvent& e : offline) e.frame += base - first;
    const auto expected = renderOffline(offline, 256, to, {"--through", CHAIN_PROBE_LONG_PATH}, 2);
    ASSERT_GE(static_cast<std::int64_t>(expected[0].size()), to);
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE("output " + std::to_string(c));
        std::vector<float> live;
        ASSERT_TRUE(recorder.samples(c, first + from, to - from, live));
        const Difference d = compare(live, expected[c], from, kLatency, from, to);
        EXPECT_EQ(d.count, 0) << d.first;
        EXPECT_GT(rms(live, 0, live.size()), 1e-3) << "silence proves nothing";
    }
}

}  // namespace
