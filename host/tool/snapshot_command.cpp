/*
 * Loads the plug-in, starts a session, takes the picture of its editor and writes it as a PNG,
 * with a summary on stdout. Each step needs the one before it, and the first that fails ends the
 * command through fail, which prints the reason to stderr and gives exit code 1.
 */
#include "host/tool/snapshot_command.h"

#include <cstdio>

#include "host/editor_window.h"
#include "host/png_writer.h"
#include "host/snapshot.h"
#include "host/text_format.h"
#include "host/tool/info_command.h"
#include "host/tool/plugin_loader.h"

namespace tool {
namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "varnoxel-host: %s\n", message.c_str());
    return 1;
}

// The upper bounds are exclusive: in a window 800 wide, x may be 0 to 799.
bool inside(const int point[2], int width, int height) {
    return point[0] >= 0 && point[0] < width && point[1] >= 0 && point[1] < height;
}

}  // namespace

int runSnapshot(const ToolOptions& options) {
    LoadedPlugin loaded;
    std::string error;
    if (!loadPlugin(options.plugin, options.configFile, loaded, error)) return fail(error);
    host::PluginInstance& plugin = *loaded.instance;
    if (error = host::startSession(plugin, options.session); !error.empty()) return fail(error);
    int width = 0, height = 0;
    if (!host::editorSize(plugin, width, height)) return fail("the plug-in has no editor window");
    const host::SnapshotOptions& snapshot = options.snapshot;
    if (snapshot.drag &&
        (!inside(snapshot.dragFrom, width, height) || !inside(snapshot.dragTo, width, height)))
        return fail("--drag points must lie inside the " + host::formatInt(width) + " x " +
                    host::formatInt(height) + " window");

    std::unique_ptr<host::EditorWindow> window = host::EditorWindow::create(width, height, error);
    if (!window) return fail(error);
    host::RgbImage picture;
    if (!host::takeSnapshot(plugin, *window, snapshot, picture, error)) return fail(error);
    // Only picture is needed from here on, so the window goes first and then the plug-in is
    // closed. The instance stays in loaded, because plugin.host() is still read below.
    window.reset();
    plugin.close();
    if (!host::writePngFile(options.outFile, picture, error)) return fail(error);

    std::string summary = "snapshot " + options.outFile + ": " + host::formatInt(picture.width) + " x " +
                          host::formatInt(picture.height) + "\n";
    if (options.hostLog) summary += describeHostLog(plugin.host());
    std::fwrite(summary.data(), 1, summary.size(), stdout);
    // Buffered output may not fail until it is flushed, so a failed flush gives exit code 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace tool
