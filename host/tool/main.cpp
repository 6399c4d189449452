// varnoxel-host: a small VST 2 host that describes a plug-in and renders MIDI
// through it, the same way on Linux and on Windows, and on Linux plays it live.
#include <cstdio>
#include <cstring>
#include <string>

#include "host/high_memory.h"
#include "host/tool/command_line.h"
#include "host/tool/info_command.h"
#ifndef _WIN32
#include "host/tool/play_command.h"
#endif
#include "host/tool/render_command.h"
#include "host/tool/snapshot_command.h"
#include "host/validate/validate_command.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    // The output must be the same bytes as on Linux: no CR before each LF,
    // on either stream.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // A plug-in that fails must not leave the process waiting on a box.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
#endif
    if (std::string error = host::applyHighMemoryRequest(); !error.empty()) {
        std::fprintf(stderr, "varnoxel-host: %s\n", error.c_str());
        return 1;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("varnoxel-host " VARNOXEL_VERSION "\n", stdout);
        return 0;
    }
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0)) {
        std::fputs(tool::kUsage, stdout);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "validate") == 0) return validate::runValidate(argc, argv);
    tool::ToolOptions options;
    std::string error;
    if (!tool::parseCommandLine(argc, argv, options, error)) {
        std::fprintf(stderr, "varnoxel-host: %s\n\n%s", error.c_str(), tool::kUsage);
        return 2;
    }
    if (options.command == "snapshot") return tool::runSnapshot(options);
#ifndef _WIN32
    if (options.command == "play") return tool::runPlay(options);
#endif
    return options.command == "info" ? tool::runInfo(options) : tool::runRender(options);
}
