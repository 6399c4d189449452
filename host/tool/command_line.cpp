#include "host/tool/command_line.h"

#include <cmath>
#include <initializer_list>
#include <string_view>

#include "host/text_format.h"

namespace tool {

const char* const kUsage =
    "usage:\n"
    "  varnoxel-host info PLUGIN [--program N] [--set INDEX=VALUE]... [--config FILE]\n"
    "                     [--can-do TEXT]... [--sweep INDEX=STEPS]... [--editor-rect] [--host-log]\n"
    "  varnoxel-host render PLUGIN (--midi FILE.mid | --demo) --out FILE.wav [--raw FILE]\n"
    "                     [--program N] [--set INDEX=VALUE]... [--rate HZ] [--block N]\n"
    "                     [--tail SECONDS] [--config FILE] [--host-log]\n"
    "  varnoxel-host snapshot PLUGIN --out FILE.png [--panel manual|global] [--page upper|lower|pedal]\n"
    "                     [--drag X0,Y0,X1,Y1] [--reopen N] [--program N] [--set INDEX=VALUE]...\n"
    "                     [--config FILE] [--host-log]\n"
    "\n"
    "info prints what the plug-in says about itself: identity, I/O, flags, capabilities, output\n"
    "pins, every parameter and every program, after the given program and parameter values.\n"
    "render plays a MIDI file or the built-in demo through the plug-in into a 32-bit float WAV\n"
    "file (and raw little-endian floats with --raw). --config FILE runs a copy of the plug-in\n"
    "with FILE beside it as its configuration file Varnoxel.tcv. --host-log prints every call\n"
    "the plug-in made to the host. Defaults: 44100 Hz, blocks of 512 frames, 2 s of tail.\n"
    "snapshot opens the editor in a window of the tool's own (X11 on Linux, needing DISPLAY),\n"
    "clicks the given tabs and drags from X0,Y0 to X1,Y1 with real mouse input, and saves what\n"
    "the window shows as a PNG file; --reopen N opens and closes the editor N times first.\n";

namespace {

// "X0,Y0,X1,Y1", each a whole number of pixels.
bool parseDrag(std::string_view text, host::SnapshotOptions& snapshot) {
    int* const targets[4] = {&snapshot.dragFrom[0], &snapshot.dragFrom[1], &snapshot.dragTo[0],
                             &snapshot.dragTo[1]};
    for (int k = 0; k < 4; ++k) {
        std::size_t comma = k < 3 ? text.find(',') : text.size();
        if (comma == std::string_view::npos) return false;
        std::int64_t v = 0;
        if (!host::parseInt(text.substr(0, comma), v) || v < -32768 || v > 32767) return false;
        *targets[k] = static_cast<int>(v);
        text = text.substr(comma == text.size() ? comma : comma + 1);
    }
    snapshot.drag = true;
    return true;
}

int indexOf(std::string_view name, std::initializer_list<std::string_view> names) {
    int i = 0;
    for (std::string_view n : names) {
        if (n == name) return i;
        ++i;
    }
    return -1;
}

bool parseIndexValue(std::string_view text, std::int64_t& index, std::string_view& rest) {
    std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) return false;
    rest = text.substr(eq + 1);
    return host::parseInt(text.substr(0, eq), index);
}

}  // namespace

bool parseCommandLine(int argc, char** argv, ToolOptions& options, std::string& error) {
    if (argc < 2) {
        error = "no command";
        return false;
    }
    options.command = argv[1];
    if (options.command != "info" && options.command != "render" && options.command != "snapshot") {
        error = "unknown command \"" + options.command + "\"";
        return false;
    }
    if (argc < 3 || std::string_view(argv[2]).starts_with("--")) {
        error = "no plug-in given";
        return false;
    }
    options.plugin = argv[2];
    const bool render = options.command == "render";
    const bool snapshot = options.command == "snapshot";
    const bool info = options.command == "info";

    for (int i = 3; i < argc; ++i) {
        std::string_view option = argv[i];
        auto value = [&](std::string_view& text) {
            if (i + 1 >= argc) {
                error = std::string(option) + " needs a value";
                return false;
            }
            text = argv[++i];
            return true;
        };
        auto bad = [&](std::string_view text) {
            error = "bad value \"" + std::string(text) + "\" for " + std::string(option);
            return false;
        };
        std::string_view text;
        std::int64_t number = 0;
        if (option == "--program") {
            if (!value(text)) return false;
            if (!host::parseInt(text, number) || number < 0 || number > host::kMaxPrograms) return bad(text);
            options.session.program = static_cast<VstInt32>(number);
        } else if (option == "--set") {
            if (!value(text)) return false;
            std::string_view rest;
            float v = 0;
            // Any finite value is passed on: hosts send 0..1, but a test may
            // want to see what the plug-in does with others.
            if (!parseIndexValue(text, number, rest) || number < 0 || number > host::kMaxParameters ||
                !host::parseFloat(rest, v) || !std::isfinite(v))
                return bad(text);
            options.session.parameters.push_back({static_cast<VstInt32>(number), v});
        } else if (option == "--config") {
            if (!value(text)) return false;
            options.configFile = text;
        } else if (option == "--host-log") {
            options.hostLog = true;
        } else if (info && option == "--can-do") {
            if (!value(text)) return false;
            options.canDo.emplace_back(text);
        } else if (info && option == "--sweep") {
            if (!value(text)) return false;
            std::string_view rest;
            std::int64_t steps = 0;
            if (!parseIndexValue(text, number, rest) || number < 0 || number > host::kMaxParameters ||
                !host::parseInt(rest, steps) || steps < 1 || steps > 100000)
                return bad(text);
            options.sweeps.emplace_back(static_cast<int>(number), static_cast<int>(steps));
        } else if (info && option == "--editor-rect") {
            options.editorRect = true;
        } else if (render && option == "--midi") {
            if (!value(text)) return false;
            options.midiFile = text;
        } else if (render && option == "--demo") {
            options.demo = true;
        } else if ((render || snapshot) && option == "--out") {
            if (!value(text)) return false;
            options.outFile = text;
        } else if (render && option == "--raw") {
            if (!value(text)) return false;
            options.rawFile = text;
        } else if (snapshot && option == "--panel") {
            if (!value(text)) return false;
            options.snapshot.panel = indexOf(text, {"manual", "global"});
            if (options.snapshot.panel < 0) return bad(text);
        } else if (snapshot && option == "--page") {
            if (!value(text)) return false;
            options.snapshot.page = indexOf(text, {"upper", "lower", "pedal"});
            if (options.snapshot.page < 0) return bad(text);
        } else if (snapshot && option == "--reopen") {
            if (!value(text)) return false;
            if (!host::parseInt(text, number) || number < 0 || number > 10000) return bad(text);
            options.snapshot.reopen = static_cast<int>(number);
        } else if (snapshot && option == "--drag") {
            if (!value(text)) return false;
            if (!parseDrag(text, options.snapshot)) return bad(text);
        } else if (render && option == "--rate") {
            if (!value(text)) return false;
            if (!host::parseInt(text, number) || number < host::kMinSampleRate ||
                number > host::kMaxSampleRate)
                return bad(text);
            options.session.sampleRate = static_cast<std::uint32_t>(number);
        } else if (render && option == "--block") {
            if (!value(text)) return false;
            if (!host::parseInt(text, number) || number < 1 || number > host::kMaxBlockSize) return bad(text);
            options.session.blockSize = static_cast<VstInt32>(number);
        } else if (render && option == "--tail") {
            if (!value(text)) return false;
            double seconds = 0;
            if (!host::parseDouble(text, seconds) || !(seconds >= 0 && seconds <= 3600)) return bad(text);
            options.tailSeconds = seconds;
        } else {
            error = "unknown option " + std::string(option) + " for " + options.command;
            return false;
        }
    }
    if (snapshot && options.outFile.empty()) {
        error = "snapshot needs --out FILE.png";
        return false;
    }
    if (render) {
        if (options.demo == !options.midiFile.empty()) {
            error = "render needs exactly one of --midi FILE and --demo";
            return false;
        }
        if (options.outFile.empty()) {
            error = "render needs --out FILE.wav";
            return false;
        }
    }
    return true;
}

}  // namespace tool
