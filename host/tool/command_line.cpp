/*
 * Reads the tool's arguments into a ToolOptions, driven by two tables. parseCommandLine finds the
 * command in kCommands, then looks up each option in kOptions by name and by the command's bit and
 * hands the value to that row's reader, which checks and stores it. When the arguments are used
 * up, the command's needs function judges the combination as a whole. The first failure ends the
 * parse with a message in error, and options then holds whatever was stored up to that point.
 */
#include "host/tool/command_line.h"

#include <cmath>
#include <initializer_list>
#include <string_view>

#include "host/text_format.h"

namespace tool {

// Written by hand, apart from the code it describes: the 2 s of tail, for one, repeats the default
// of ToolOptions::tailSeconds, so the two must change together.
const char* const kUsage =
    "usage:\n"
    "  varnoxel-host info PLUGIN [--program N] [--set INDEX=VALUE]... [--config FILE]\n"
    "                     [--can-do TEXT]... [--sweep INDEX=STEPS]... [--editor-rect] [--host-log]\n"
    "  varnoxel-host render PLUGIN (--midi FILE.mid | --demo) --out FILE.wav [--raw FILE]\n"
    "                     [--program N] [--set INDEX=VALUE]... [--rate HZ] [--block N]\n"
    "                     [--tail SECONDS] [--config FILE] [--host-log] [--through EFFECT]\n"
    "  varnoxel-host snapshot PLUGIN --out FILE.png [--panel manual|global] [--page upper|lower|pedal]\n"
    "                     [--drag X0,Y0,X1,Y1] [--reopen N] [--program N] [--set INDEX=VALUE]...\n"
    "                     [--config FILE] [--host-log]\n"
    "  varnoxel-host play PLUGIN [--program N] [--set INDEX=VALUE]... [--config FILE]\n"
    "                     [--client-name NAME] [--connect] [--no-editor] [--duration SECONDS]\n"
    "                     [--verbose] [--through EFFECT]\n"
    "  varnoxel-host validate PLUGIN [--level 1..10] [--seed N] [--minutes M] [--only NAME]...\n"
    "                     [--list] [--no-fork]\n"
    "\n"
    "info prints what the plug-in says about itself: identity, I/O, flags, capabilities, output\n"
    "pins, every parameter and every program, after the given program and parameter values.\n"
    "render plays a MIDI file or the built-in demo through the plug-in into a 32-bit float WAV\n"
    "file (and raw little-endian floats with --raw). --config FILE runs a copy of the plug-in\n"
    "with FILE beside it as its configuration file Varnoxel.tcv. --host-log prints every call\n"
    "the plug-in made to the host. Defaults: 44100 Hz, blocks of 512 frames, 2 s of tail.\n"
    "render and play with --through EFFECT play through a stereo effect plug-in: the plug-in's\n"
    "even outputs summed to its left input, the odd ones to its right, the MIDI to both; render\n"
    "takes the effect's latency (its initial delay) off the start and renders as much longer, so\n"
    "that the file lines up with the plug-in's own render; play's outputs are then the effect's\n"
    "two, left and right.\n"
    "snapshot opens the editor in a window of the tool's own (X11 on Linux, needing DISPLAY),\n"
    "clicks the given tabs and drags from X0,Y0 to X1,Y1 with real mouse input, and saves what\n"
    "the window shows as a PNG file; --reopen N opens and closes the editor N times first.\n"
    "play (Linux) runs the plug-in live as a JACK client of a running server: a MIDI input,\n"
    "one audio output per plug-in output and the editor in a window; --connect connects them\n"
    "to the system's playback ports and MIDI sources. Ctrl-C, closing the window or the end\n"
    "of --duration ends it with a summary line; --verbose adds the ports, setup changes and\n"
    "the callback's load.\n"
    "validate runs the validator's checks up to --level (default 5) and ends with\n"
    "\"N passed, N failed\"; --list names the checks.\n";

namespace {

// The commands, as bits of an option's row.
enum CommandBits : unsigned { kInfo = 1, kRender = 2, kSnapshot = 4, kPlay = 8 };

// Both limits are allowed values. A number outside them has already been written to value when
// this returns false.
bool readInt(std::string_view text, std::int64_t min, std::int64_t max, std::int64_t& value) {
    return host::parseInt(text, value) && value >= min && value <= max;
}

// For fields of other types. The inner call passes an int64_t, for which overload resolution
// prefers the plain function above, so this does not call itself. The field changes only on
// success, and the cast keeps the number as long as min and max fit T.
template <typename T>
bool readInt(std::string_view text, std::int64_t min, std::int64_t max, T& into) {
    std::int64_t v = 0;
    if (!readInt(text, min, max, v)) return false;
    into = static_cast<T>(v);
    return true;
}

// "INDEX=REST" with a parameter index; REST is the caller's to read.
bool readParameterIndex(std::string_view text, std::int64_t& index, std::string_view& rest) {
    // Splits at the first '=': "3=0.5" gives index 3 and rest "0.5", which is a view into the
    // caller's characters.
    std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) return false;
    rest = text.substr(eq + 1);
    // Only a general limit, as there is no plug-in to ask here; the info command compares a
    // sweep's index with the real parameter count.
    return readInt(text.substr(0, eq), 0, host::kMaxParameters, index);
}

// The position itself is what --panel and --page store, so the order of the names in a call is
// part of its meaning.
int indexOf(std::string_view name, std::initializer_list<std::string_view> names) {
    int i = 0;
    for (std::string_view n : names) {
        if (n == name) return i;
        ++i;
    }
    return -1;
}

bool readSet(std::string_view text, ToolOptions& o) {
    std::int64_t index = 0;
    std::string_view rest;
    float v = 0;
    // Any finite value is passed on: hosts send 0..1, but a test may want to
    // see what the plug-in does with others.
    if (!readParameterIndex(text, index, rest) || !host::parseFloat(rest, v) || !std::isfinite(v))
        return false;
    // Appended, so a repeated --set keeps each pair in the order given, even for the same index.
    o.session.parameters.push_back({static_cast<VstInt32>(index), v});
    return true;
}

bool readSweep(std::string_view text, ToolOptions& o) {
    std::int64_t index = 0, steps = 0;
    std::string_view rest;
    // At least one step, because the sweep divides by the number of steps.
    if (!readParameterIndex(text, index, rest) || !readInt(rest, 1, 100000, steps)) return false;
    o.sweeps.emplace_back(static_cast<int>(index), static_cast<int>(steps));
    return true;
}

// A JACK client name: it becomes the first part of every port's full name,
// "client:port", so it holds no colon, and JACK allows 63 bytes.
bool readClientName(std::string_view text, ToolOptions& o) {
    if (text.empty() || text.size() > 63 || text.find(':') != std::string_view::npos) return false;
    o.clientName = text;
    return true;
}

// A day at most: a typing slip of a few zeros stays a mistake.
constexpr double kMaxPlaySeconds = 86400;

// "X0,Y0,X1,Y1", each a whole number of pixels.
bool readDrag(std::string_view text, ToolOptions& o) {
    host::SnapshotOptions& snapshot = o.snapshot;
    int* const targets[4] = {&snapshot.dragFrom[0], &snapshot.dragFrom[1], &snapshot.dragTo[0],
                             &snapshot.dragTo[1]};
    for (int k = 0; k < 4; ++k) {
        // The first three numbers end at a comma and the fourth takes all that is left, so in
        // "1,2,3,4,5" it gets "4,5" and fails as a number.
        std::size_t comma = k < 3 ? text.find(',') : text.size();
        if (comma == std::string_view::npos || !readInt(text.substr(0, comma), -32768, 32767, *targets[k]))
            return false;
        // After the last number comma equals the size, and substr would throw for a start one past
        // that.
        text = text.substr(comma == text.size() ? comma : comma + 1);
    }
    // Set only once all four numbers are read; a failure halfway leaves the earlier ones stored
    // but drag unchanged.
    snapshot.drag = true;
    return true;
}

// One option: the commands that take it, and how its value is read,
// checked and stored. A switch has no value; its reader gets "".
struct Option {
    std::string_view name;
    unsigned commands;
    bool takesValue;
    bool (*read)(std::string_view value, ToolOptions& options);  // false: a bad value
};

constexpr bool kValue = true;
constexpr bool kSwitch = false;

// The field is a template argument, which makes each instance a plain function that fits
// Option::read. Any text is taken, and a repeated option overwrites the earlier one.
template <std::string ToolOptions::*field>
bool storeText(std::string_view text, ToolOptions& o) {
    o.*field = text;
    return true;
}

template <bool ToolOptions::*field>
bool turnOn(std::string_view, ToolOptions& o) {
    o.*field = true;
    return true;
}

// Should two rows match the same name and command, the later one would win, as the search in
// parseCommandLine does not stop at the first match.
const Option kOptions[] = {
    {"--program", kInfo | kRender | kSnapshot | kPlay, kValue,
     [](std::string_view t, ToolOptions& o) { return readInt(t, 0, host::kMaxPrograms, o.session.program); }},
    {"--set", kInfo | kRender | kSnapshot | kPlay, kValue, readSet},
    {"--config", kInfo | kRender | kSnapshot | kPlay, kValue, storeText<&ToolOptions::configFile>},
    {"--host-log", kInfo | kRender | kSnapshot, kSwitch, turnOn<&ToolOptions::hostLog>},
    {"--through", kRender | kPlay, kValue, storeText<&ToolOptions::effect>},

    {"--can-do", kInfo, kValue,
     [](std::string_view t, ToolOptions& o) {
         o.canDo.emplace_back(t);
         return true;
     }},
    {"--sweep", kInfo, kValue, readSweep},
    {"--editor-rect", kInfo, kSwitch, turnOn<&ToolOptions::editorRect>},

    {"--midi", kRender, kValue, storeText<&ToolOptions::midiFile>},
    {"--demo", kRender, kSwitch, turnOn<&ToolOptions::demo>},
    {"--out", kRender | kSnapshot, kValue, storeText<&ToolOptions::outFile>},
    {"--raw", kRender, kValue, storeText<&ToolOptions::rawFile>},
    {"--rate", kRender, kValue,
     [](std::string_view t, ToolOptions& o) {
         return readInt(t, host::kMinSampleRate, host::kMaxSampleRate, o.session.sampleRate);
     }},
    {"--block", kRender, kValue,
     [](std::string_view t, ToolOptions& o) {
         return readInt(t, 1, host::kMaxBlockSize, o.session.blockSize);
     }},
    {"--tail", kRender, kValue,
     [](std::string_view t, ToolOptions& o) {
         double seconds = 0;
         // parseDouble lets "nan" through; comparisons with NaN are false, so this negated form
         // refuses it. tailSeconds keeps its old value on failure.
         if (!host::parseDouble(t, seconds) || !(seconds >= 0 && seconds <= 3600)) return false;
         o.tailSeconds = seconds;
         return true;
     }},

    {"--panel", kSnapshot, kValue,
     [](std::string_view t, ToolOptions& o) {
         // Stores the position first and tests it afterwards: "global" gives 1, an unknown name
         // leaves -1 behind and fails.
         return (o.snapshot.panel = indexOf(t, {"manual", "global"})) >= 0;
     }},
    {"--page", kSnapshot, kValue,
     [](std::string_view t, ToolOptions& o) {
         return (o.snapshot.page = indexOf(t, {"upper", "lower", "pedal"})) >= 0;
     }},
    {"--reopen", kSnapshot, kValue,
     [](std::string_view t, ToolOptions& o) { return readInt(t, 0, 10000, o.snapshot.reopen); }},
    {"--drag", kSnapshot, kValue, readDrag},

    {"--client-name", kPlay, kValue, readClientName},
    {"--connect", kPlay, kSwitch, turnOn<&ToolOptions::connect>},
    {"--no-editor", kPlay, kSwitch,
     [](std::string_view, ToolOptions& o) {
         o.editor = false;
         return true;
     }},
    {"--duration", kPlay, kValue,
     [](std::string_view t, ToolOptions& o) {
         double seconds = 0;
         // Zero is refused since durationSeconds uses 0 for no limit; NaN fails here too.
         if (!host::parseDouble(t, seconds) || !(seconds > 0 && seconds <= kMaxPlaySeconds)) return false;
         o.durationSeconds = seconds;
         return true;
     }},
    {"--verbose", kPlay, kSwitch, turnOn<&ToolOptions::verbose>},
};

// What a command needs besides its options: "" when it is all there.
std::string renderNeeds(const ToolOptions& o) {
    // The two sides are equal when both sources are given (true == true) or neither is (false ==
    // false); exactly one of them passes.
    if (o.demo == !o.midiFile.empty()) return "render needs exactly one of --midi FILE and --demo";
    if (o.outFile.empty()) return "render needs --out FILE.wav";
    return {};
}

std::string snapshotNeeds(const ToolOptions& o) {
    return o.outFile.empty() ? "snapshot needs --out FILE.png" : "";
}

// Decided by the build and not by the options, so on Windows play is refused only after its
// options have been read and checked.
std::string playNeeds(const ToolOptions&) {
#ifdef _WIN32
    return "play is not in the Windows tool: it plays through JACK, in the Linux tool";
#else
    return {};
#endif
}

struct Command {
    std::string_view name;
    unsigned bit;
    std::string (*needs)(const ToolOptions& options);
};

const Command kCommands[] = {
    {"info", kInfo, [](const ToolOptions&) { return std::string(); }},
    {"render", kRender, renderNeeds},
    {"snapshot", kSnapshot, snapshotNeeds},
    {"play", kPlay, playNeeds},
};

}  // namespace

bool parseCommandLine(int argc, char** argv, ToolOptions& options, std::string& error) {
    if (argc < 2) {
        error = "no command";
        return false;
    }
    options.command = argv[1];
    const Command* command = nullptr;
    for (const Command& c : kCommands)
        if (c.name == options.command) command = &c;
    if (command == nullptr) {
        error = "unknown command \"" + options.command + "\"";
        return false;
    }
    // The plug-in has to come right after the command: in "render --demo x" the option stands in
    // its place and the parse ends here.
    if (argc < 3 || std::string_view(argv[2]).starts_with("--")) {
        error = "no plug-in given";
        return false;
    }
    options.plugin = argv[2];

    for (int i = 3; i < argc; ++i) {
        const std::string name = argv[i];
        const Option* option = nullptr;
        // Both name and command must match, so --midi after info is reported as unknown.
        for (const Option& o : kOptions)
            if (o.name == name && (o.commands & command->bit)) option = &o;
        if (option == nullptr) {
            error = "unknown option " + name + " for " + options.command;
            return false;
        }
        std::string_view value;
        if (option->takesValue) {
            if (i + 1 >= argc) {
                error = name + " needs a value";
                return false;
            }
            // The next argument is taken as it is, even when it begins with "--": "--out --demo"
            // names a file --demo. Advancing i keeps the loop from reading the value as an option.
            value = argv[++i];
        }
        if (!option->read(value, options)) {
            error = "bad value \"" + std::string(value) + "\" for " + name;
            return false;
        }
    }
    // Last, because options may come in any order, and --midi and --demo can only be weighed
    // against each other once all are read.
    error = command->needs(options);
    return error.empty();
}

}  // namespace tool
