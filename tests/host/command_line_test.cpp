// The tool's command line: where each option's value goes, the limits of
// every value, and the message for each way a command line can be wrong.
#include "host/tool/command_line.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Runs argument lists through the tool's parser and compares either the filled options or the
// complete error text. parse turns a list of strings into the argc and argv that a main function
// receives, and hands back the verdict, the message and the options in one Parsed. The first test
// covers accepted lines, up to the limits of the values, and what stays when an option is absent;
// the second walks a table of refused lines. The two belong together: --program takes 100000 in
// the first and refuses 100001 in the second, so a changed limit touches both.
struct Parsed {
    bool ok;
    std::string error;
    tool::ToolOptions options;
};

// Takes the list by value because it puts a program name in front, as a real argv has one. An
// empty list therefore reaches the parser with an argc of 1.
Parsed parse(std::vector<std::string> args) {
    args.insert(args.begin(), "varnoxel-host");
    std::vector<char*> argv;
    // The pointers refer to the strings in args, so the list must be complete before this loop; a
    // later insertion could move the strings and leave them dangling.
    for (std::string& a : args) argv.push_back(a.data());
    // A main function's argv ends with a null pointer; argc is taken from args and does not count
    // it.
    argv.push_back(nullptr);
    Parsed p;
    p.ok = tool::parseCommandLine(static_cast<int>(args.size()), argv.data(), p.options, p.error);
    return p;
}

TEST(CommandLine, StoresEveryOptionWhereItsCommandReadsIt) {
    // --program appears at both ends of the line, with 3 and then 4, to show that a repeated
    // single value is replaced, while --set, --can-do and --sweep gather their values in the order
    // given.
    Parsed info = parse({"info",          "p.so",       "--program", "3",     "--set",    "2=0.5",
                         "--set",         "70=-7.25",   "--config",  "c.tcv", "--can-do", "x y",
                         "--can-do",      "--z",        "--sweep",   "1=4",   "--sweep",  "100000=100000",
                         "--editor-rect", "--host-log", "--program", "4"});
    ASSERT_TRUE(info.ok) << info.error;
    const tool::ToolOptions& i = info.options;
    EXPECT_EQ(i.command, "info");
    EXPECT_EQ(i.plugin, "p.so");
    EXPECT_EQ(i.session.program, 4);  // the last one given
    ASSERT_EQ(i.session.parameters.size(), 2u);
    EXPECT_EQ(i.session.parameters[0].index, 2);
    // 0.5 and -7.25 are exact in binary, so these floats can be compared for equality without a
    // tolerance.
    EXPECT_EQ(i.session.parameters[0].value, 0.5f);
    EXPECT_EQ(i.session.parameters[1].index, 70);
    EXPECT_EQ(i.session.parameters[1].value, -7.25f);
    EXPECT_EQ(i.configFile, "c.tcv");
    // "--z" follows --can-do and is taken as its text, not looked up as an option. The blank
    // inside "x y" survives because each argument arrives as one string.
    EXPECT_EQ(i.canDo, (std::vector<std::string>{"x y", "--z"}));
    // The argument 1=4 splits at the equals sign into the pair {1, 4}. The second pair sits at the
    // upper limit of both sides; 100001 on either side is refused in the next test.
    EXPECT_EQ(i.sweeps, (std::vector<std::pair<int, int>>{{1, 4}, {100000, 100000}}));
    EXPECT_TRUE(i.editorRect);
    EXPECT_TRUE(i.hostLog);

    // Numeric values at their upper limits: the next test refuses 384001 for --rate, 65537 for
    // --block and 3600.5 for --tail.
    Parsed render = parse({"render", "p.so", "--midi", "a.mid", "--out", "a.wav", "--raw", "a.raw", "--rate",
                           "384000", "--block", "65536", "--tail", "3600", "--program", "100000"});
    ASSERT_TRUE(render.ok) << render.error;
    const tool::ToolOptions& r = render.options;
    EXPECT_EQ(r.midiFile, "a.mid");
    EXPECT_FALSE(r.demo);
    EXPECT_EQ(r.outFile, "a.wav");
    EXPECT_EQ(r.rawFile, "a.raw");
    EXPECT_EQ(r.session.sampleRate, 384000u);
    EXPECT_EQ(r.session.blockSize, 65536);
    EXPECT_EQ(r.tailSeconds, 3600.0);
    EXPECT_EQ(r.session.program, 100000);
    // The remaining checks are for options left out. Three zeros stand for no channel choice and
    // do not clash with a typed one, since --channels refuses channel 0.
    EXPECT_FALSE(r.hostLog);
    EXPECT_EQ(r.channels, (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(r.mergeDivision, -1);
    EXPECT_FALSE(r.ignoreProgramChanges || r.holdToEnd || r.quiet || r.json);

    // 16,1,9 is not in ascending order, so a parser that sorted the channels would fail here. 16
    // is also the highest channel, as 17 is refused.
    Parsed midi = parse({"render", "p.so", "--midi", "a.mid", "--out", "a.wav", "--channels", "16,1,9",
                         "--merge-channels", "pedal", "--ignore-program-changes", "--hold-to-end", "--quiet",
                         "--json"});
    ASSERT_TRUE(midi.ok) << midi.error;
    EXPECT_EQ(midi.options.channels, (std::array<int, 3>{16, 1, 9}));
    EXPECT_EQ(midi.options.mergeDivision, 2);
    EXPECT_TRUE(midi.options.ignoreProgramChanges && midi.options.holdToEnd && midi.options.quiet &&
                midi.options.json);

    // Values at the lower end: 7999 for --rate is refused in the next test, while 0 is a valid
    // tail and a valid program.
    Parsed lowest = parse({"render", "p.so", "--demo", "--out", "--raw", "--rate", "8000", "--block", "1",
                           "--tail", "0", "--program", "0"});
    ASSERT_TRUE(lowest.ok) << lowest.error;
    EXPECT_TRUE(lowest.options.demo);
    EXPECT_EQ(lowest.options.outFile, "--raw");  // a value may look like an option
    EXPECT_EQ(lowest.options.session.sampleRate, 8000u);
    EXPECT_EQ(lowest.options.session.blockSize, 1);
    EXPECT_EQ(lowest.options.tailSeconds, 0.0);
    EXPECT_EQ(lowest.options.session.program, 0);

    Parsed defaults = parse({"render", "p.so", "--demo", "--out", "a.wav"});
    ASSERT_TRUE(defaults.ok);
    EXPECT_EQ(defaults.options.session.sampleRate, 44100u);
    EXPECT_EQ(defaults.options.session.blockSize, 512);
    EXPECT_EQ(defaults.options.tailSeconds, 2.0);
    // -1 says that no program was chosen. It cannot be confused with a given one, as --program
    // accepts 0 and refuses -1.
    EXPECT_EQ(defaults.options.session.program, -1);

    // The drag takes four comma-separated numbers, first the start and then the end, here reaching
    // both ends of the signed 16-bit range; 32768 is refused in the next test.
    Parsed snapshot = parse({"snapshot", "p.so", "--out", "a.png", "--panel", "global", "--page", "pedal",
                             "--drag", "-32768,0,32767,-5", "--reopen", "10000", "--host-log"});
    ASSERT_TRUE(snapshot.ok) << snapshot.error;
    const host::SnapshotOptions& s = snapshot.options.snapshot;
    EXPECT_EQ(snapshot.options.outFile, "a.png");
    // Names turn into indices: manual is 0 and global 1 for the panel, lower is 1 and pedal 2 for
    // the page.
    EXPECT_EQ(s.panel, 1);
    EXPECT_EQ(s.page, 2);
    EXPECT_TRUE(s.drag);
    EXPECT_EQ(s.dragFrom[0], -32768);
    EXPECT_EQ(s.dragFrom[1], 0);
    EXPECT_EQ(s.dragTo[0], 32767);
    EXPECT_EQ(s.dragTo[1], -5);
    EXPECT_EQ(s.reopen, 10000);
    EXPECT_TRUE(snapshot.options.hostLog);

    // A client name of 63 characters and a duration of 86400 seconds, one day, are the longest
    // accepted; 64 characters and 86400.5 seconds fail in the next test.
    Parsed play =
        parse({"play", "p.so", "--program", "2", "--set", "1=0.5", "--config", "c.tcv", "--client-name",
               std::string(63, 'x'), "--connect", "--no-editor", "--duration", "86400", "--verbose"});
    ASSERT_TRUE(play.ok) << play.error;
    const tool::ToolOptions& p = play.options;
    EXPECT_EQ(p.session.program, 2);
    ASSERT_EQ(p.session.parameters.size(), 1u);
    EXPECT_EQ(p.configFile, "c.tcv");
    EXPECT_EQ(p.clientName, std::string(63, 'x'));
    EXPECT_TRUE(p.connect);
    // --no-editor clears a flag that is true by default, as the plain line below shows, so false
    // is the result of giving the option.
    EXPECT_FALSE(p.editor);
    EXPECT_EQ(p.durationSeconds, 86400.0);
    EXPECT_TRUE(p.verbose);
    Parsed routed = parse({"play", "p.so", "--channels", "4,5,6", "--ignore-program-changes"});
    ASSERT_TRUE(routed.ok) << routed.error;
    EXPECT_EQ(routed.options.channels, (std::array<int, 3>{4, 5, 6}));
    EXPECT_TRUE(routed.options.ignoreProgramChanges);

    // The duration is just above 0, which is itself refused. A blank is allowed in a client name;
    // a colon or an empty name is not.
    Parsed plain = parse({"play", "p.so", "--duration", "0.001", "--client-name", "my organ"});
    ASSERT_TRUE(plain.ok) << plain.error;
    EXPECT_EQ(plain.options.clientName, "my organ");
    EXPECT_EQ(plain.options.durationSeconds, 0.001);
    EXPECT_TRUE(plain.options.editor);
    EXPECT_FALSE(plain.options.connect);
    EXPECT_FALSE(plain.options.verbose);
    // 0.0 means that no duration was given: --duration refuses 0, so the two cannot collide.
    EXPECT_EQ(parse({"play", "p.so"}).options.durationSeconds, 0.0);

    Parsed tabs = parse({"snapshot", "p.so", "--out", "a.png", "--panel", "manual", "--page", "lower"});
    ASSERT_TRUE(tabs.ok);
    EXPECT_EQ(tabs.options.snapshot.panel, 0);
    EXPECT_EQ(tabs.options.snapshot.page, 1);
    EXPECT_FALSE(tabs.options.snapshot.drag);
}

// Each case holds the complete message, so rewording one in the parser means changing it here too.
// Some rows are close calls: "render --demo" lacks a plug-in, because an option in that place is
// not taken for one; 1e39 is a valid number but exceeds the range of float; 1,1,2 has its channels
// in range but names one twice. An option known to one command is still unknown to another.
TEST(CommandLine, NamesWhatIsWrong) {
    const struct {
        // Without the program name, which parse adds; the empty list is the bare tool.
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{}, "no command"},
        {{"draw", "p.so"}, "unknown command \"draw\""},
        {{"Info", "p.so"}, "unknown command \"Info\""},
        {{"info"}, "no plug-in given"},
        {{"render", "--demo"}, "no plug-in given"},
        {{"play"}, "no plug-in given"},

        // Options that do not belong to the command.
        {{"info", "p.so", "--out", "x.wav"}, "unknown option --out for info"},
        {{"info", "p.so", "--rate", "48000"}, "unknown option --rate for info"},
        {{"render", "p.so", "--can-do", "x"}, "unknown option --can-do for render"},
        {{"render", "p.so", "--panel", "global"}, "unknown option --panel for render"},
        {{"snapshot", "p.so", "--block", "64"}, "unknown option --block for snapshot"},
        {{"snapshot", "p.so", "--editor-rect"}, "unknown option --editor-rect for snapshot"},
        {{"info", "p.so", "--bogus"}, "unknown option --bogus for info"},
        {{"info", "p.so", "program"}, "unknown option program for info"},
        {{"play", "p.so", "--out", "x.wav"}, "unknown option --out for play"},
        {{"play", "p.so", "--host-log"}, "unknown option --host-log for play"},
        {{"play", "p.so", "--rate", "48000"}, "unknown option --rate for play"},
        {{"render", "p.so", "--connect"}, "unknown option --connect for render"},
        {{"snapshot", "p.so", "--no-editor"}, "unknown option --no-editor for snapshot"},
        {{"info", "p.so", "--verbose"}, "unknown option --verbose for info"},

        // A value missing at the end of the line.
        {{"info", "p.so", "--program"}, "--program needs a value"},
        {{"info", "p.so", "--set"}, "--set needs a value"},
        {{"info", "p.so", "--config"}, "--config needs a value"},
        {{"info", "p.so", "--can-do"}, "--can-do needs a value"},
        {{"info", "p.so", "--sweep"}, "--sweep needs a value"},
        {{"render", "p.so", "--midi"}, "--midi needs a value"},
        {{"render", "p.so", "--out"}, "--out needs a value"},
        {{"render", "p.so", "--raw"}, "--raw needs a value"},
        {{"render", "p.so", "--rate"}, "--rate needs a value"},
        {{"render", "p.so", "--block"}, "--block needs a value"},
        {{"render", "p.so", "--tail"}, "--tail needs a value"},
        {{"snapshot", "p.so", "--out"}, "--out needs a value"},
        {{"snapshot", "p.so", "--panel"}, "--panel needs a value"},
        {{"snapshot", "p.so", "--page"}, "--page needs a value"},
        {{"snapshot", "p.so", "--reopen"}, "--reopen needs a value"},
        {{"snapshot", "p.so", "--drag"}, "--drag needs a value"},
        {{"play", "p.so", "--client-name"}, "--client-name needs a value"},
        {{"play", "p.so", "--duration"}, "--duration needs a value"},

        // Values out of their range or not of their form.
        {{"info", "p.so", "--program", "-1"}, "bad value \"-1\" for --program"},
        {{"info", "p.so", "--program", "100001"}, "bad value \"100001\" for --program"},
        {{"info", "p.so", "--program", "+1"}, "bad value \"+1\" for --program"},
        {{"info", "p.so", "--program", "1.0"}, "bad value \"1.0\" for --program"},
        {{"info", "p.so", "--set", "1"}, "bad value \"1\" for --set"},
        {{"info", "p.so", "--set", "-1=0.5"}, "bad value \"-1=0.5\" for --set"},
        {{"info", "p.so", "--set", "100001=0"}, "bad value \"100001=0\" for --set"},
        {{"info", "p.so", "--set", "1=inf"}, "bad value \"1=inf\" for --set"},
        {{"info", "p.so", "--set", "1=1e39"}, "bad value \"1=1e39\" for --set"},
        {{"info", "p.so", "--set", "1="}, "bad value \"1=\" for --set"},
        {{"info", "p.so", "--sweep", "1=0"}, "bad value \"1=0\" for --sweep"},
        {{"info", "p.so", "--sweep", "1=100001"}, "bad value \"1=100001\" for --sweep"},
        {{"info", "p.so", "--sweep", "100001=2"}, "bad value \"100001=2\" for --sweep"},
        {{"info", "p.so", "--sweep", "1=2.5"}, "bad value \"1=2.5\" for --sweep"},
        {{"render", "p.so", "--rate", "7999"}, "bad value \"7999\" for --rate"},
        {{"render", "p.so", "--rate", "384001"}, "bad value \"384001\" for --rate"},
        {{"render", "p.so", "--block", "65537"}, "bad value \"65537\" for --block"},
        {{"render", "p.so", "--tail", "-0.5"}, "bad value \"-0.5\" for --tail"},
        {{"render", "p.so", "--tail", "3600.5"}, "bad value \"3600.5\" for --tail"},
        {{"render", "p.so", "--tail", "nan"}, "bad value \"nan\" for --tail"},
        {{"snapshot", "p.so", "--panel", "Global"}, "bad value \"Global\" for --panel"},
        {{"snapshot", "p.so", "--page", "pedals"}, "bad value \"pedals\" for --page"},
        {{"snapshot", "p.so", "--reopen", "10001"}, "bad value \"10001\" for --reopen"},
        {{"snapshot", "p.so", "--drag", "1,2,3,4,5"}, "bad value \"1,2,3,4,5\" for --drag"},
        {{"snapshot", "p.so", "--drag", "1,2,3,"}, "bad value \"1,2,3,\" for --drag"},
        {{"snapshot", "p.so", "--drag", "1,2,32768,4"}, "bad value \"1,2,32768,4\" for --drag"},
        {{"play", "p.so", "--client-name", ""}, "bad value \"\" for --client-name"},
        {{"play", "p.so", "--client-name", "a:b"}, "bad value \"a:b\" for --client-name"},
        {{"play", "p.so", "--client-name", std::string(64, 'x')},
         "bad value \"" + std::string(64, 'x') + "\" for --client-name"},
        {{"play", "p.so", "--duration", "0"}, "bad value \"0\" for --duration"},
        {{"play", "p.so", "--duration", "-1"}, "bad value \"-1\" for --duration"},
        {{"play", "p.so", "--duration", "86400.5"}, "bad value \"86400.5\" for --duration"},
        {{"play", "p.so", "--duration", "inf"}, "bad value \"inf\" for --duration"},
        {{"play", "p.so", "--duration", "1s"}, "bad value \"1s\" for --duration"},
        {{"render", "p.so", "--channels", "1,1,2"}, "bad value \"1,1,2\" for --channels"},
        {{"render", "p.so", "--channels", "1,2,2"}, "bad value \"1,2,2\" for --channels"},
        {{"render", "p.so", "--channels", "0,2,3"}, "bad value \"0,2,3\" for --channels"},
        {{"render", "p.so", "--channels", "1,2,17"}, "bad value \"1,2,17\" for --channels"},
        {{"render", "p.so", "--channels", "1,2"}, "bad value \"1,2\" for --channels"},
        {{"play", "p.so", "--channels", "1,2,3,4"}, "bad value \"1,2,3,4\" for --channels"},
        {{"render", "p.so", "--merge-channels", "pedals"}, "bad value \"pedals\" for --merge-channels"},
        {{"play", "p.so", "--merge-channels", "upper"}, "unknown option --merge-channels for play"},
        {{"play", "p.so", "--json"}, "unknown option --json for play"},
        {{"info", "p.so", "--channels", "1,2,3"}, "unknown option --channels for info"},

        // What a command needs besides its options.
        {{"render", "p.so", "--out", "a.wav"}, "render needs exactly one of --midi FILE and --demo"},
        {{"render", "p.so", "--midi", "a.mid"}, "render needs --out FILE.wav"},
        {{"render", "p.so", "--demo", "--out", "a.wav", "--json", "--host-log"},
         "--json and --host-log do not go together"},
        {{"snapshot", "p.so", "--panel", "global"}, "snapshot needs --out FILE.png"},
    };
    for (const auto& c : cases) {
        Parsed p = parse(c.args);
        std::string line;
        // Joins the arguments for the failure output, since the rows have no names of their own.
        for (const std::string& a : c.args) line += a + " ";
        EXPECT_FALSE(p.ok) << line;
        EXPECT_EQ(p.error, c.error) << line;
    }
}

}  // namespace
