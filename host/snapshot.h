// The snapshot command: a plug-in's editor opened in a real window of ours,
// its tabs pressed and a control dragged with real mouse input, and the
// picture the window then shows.
#pragma once

#include <string>

#include "host/editor_window.h"
#include "host/plugin_instance.h"
#include "host/rgb_image.h"

namespace host {

struct SnapshotOptions {
    // Times the editor is opened and closed before the picture, as a host
    // does when the user toggles the window; each close must leave no window.
    int reopen = 0;
    // Tab to press before the picture: -1 leaves the tab row alone.
    int panel = -1;  // 0 manual, 1 global
    int page = -1;   // 0 upper, 1 lower, 2 pedal
    // A drag with the left button, in window coordinates, after the tabs.
    bool drag = false;
    int dragFrom[2] = {0, 0};
    int dragTo[2] = {0, 0};
};

// Where the editor's tab buttons lie in its window.
struct TabPoint {
    int x;
    int y;
};
TabPoint panelTabPoint(int panel);
TabPoint pageTabPoint(int page);

// Opens plugin's editor in window, which must be as large as the editor's
// rectangle, does what options say, and reads what the window shows into
// picture. The editor is closed again in any case. False, with the reason
// in error, when the editor does not answer the mouse or the window cannot
// be read.
bool takeSnapshot(PluginInstance& plugin, EditorWindow& window, const SnapshotOptions& options,
                  RgbImage& picture, std::string& error);

// The editor's size from effEditGetRect; false when it has none.
bool editorSize(PluginInstance& plugin, int& width, int& height);

// The host's idle for an open editor: the window system's queue, then
// effEditIdle, then a pause as a host's timer would make.
void idleEditor(PluginInstance& plugin, EditorWindow& window, int times = 1);

}  // namespace host
