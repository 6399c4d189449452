#include "host/snapshot.h"

#include <chrono>
#include <thread>

namespace host {
namespace {

// The pause between two idle calls: about the 50 to 100 per second that
// hosts send an open editor.
constexpr auto kIdlePause = std::chrono::milliseconds(10);
// How long a press may take to reach the plug-in's window and come back as
// its edit notification, or the window's picture to settle: a real run takes
// milliseconds; the limit only keeps an editor that never answers from
// hanging the command, and lies far above what a loaded machine needs.
constexpr auto kAnswerTimeout = std::chrono::seconds(60);
// Steps of a drag, each followed by idle calls, as a hand moves.
constexpr int kDragSteps = 12;
// Idle calls after each action, for the last redraw to reach the screen.
constexpr int kSettleIdles = 5;

// A press ends with audioMasterEndEdit from every control the editor has,
// the tabs included: the sign that the editor has taken the whole click.
bool waitForEndEdit(PluginInstance& plugin, EditorWindow& window, std::size_t before) {
    const auto deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
    while (plugin.host().count(audioMasterEndEdit) == before) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        idleEditor(plugin, window);
    }
    idleEditor(plugin, window, kSettleIdles);
    return true;
}

bool click(PluginInstance& plugin, EditorWindow& window, TabPoint at, std::string& error) {
    const std::size_t before = plugin.host().count(audioMasterEndEdit);
    if (!window.mouseDown(at.x, at.y) || !window.mouseUp(at.x, at.y)) {
        error = "cannot press the mouse in the window";
        return false;
    }
    if (!waitForEndEdit(plugin, window, before)) {
        error = "the editor did not answer a click at " + std::to_string(at.x) + "," + std::to_string(at.y) +
                " in " + std::to_string(kAnswerTimeout.count()) + " s";
        return false;
    }
    return true;
}

bool drag(PluginInstance& plugin, EditorWindow& window, const int from[2], const int to[2],
          std::string& error) {
    const std::size_t before = plugin.host().count(audioMasterEndEdit);
    bool pressed = window.mouseDown(from[0], from[1]);
    idleEditor(plugin, window);
    for (int step = 1; pressed && step <= kDragSteps; ++step) {
        pressed = window.mouseMove(from[0] + (to[0] - from[0]) * step / kDragSteps,
                                   from[1] + (to[1] - from[1]) * step / kDragSteps);
        idleEditor(plugin, window);
    }
    if (!pressed || !window.mouseUp(to[0], to[1])) {
        error = "cannot move the mouse in the window";
        return false;
    }
    if (!waitForEndEdit(plugin, window, before)) {
        error = "the editor did not answer a drag from " + std::to_string(from[0]) + "," +
                std::to_string(from[1]) + " in " + std::to_string(kAnswerTimeout.count()) + " s";
        return false;
    }
    return true;
}

// The picture once two readings in a row agree: the plug-in draws on its
// own connection (or at paint time), which may trail our idle call.
bool steadyPicture(PluginInstance& plugin, EditorWindow& window, RgbImage& picture, std::string& error) {
    RgbImage previous;
    const auto deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
    for (int attempt = 0; std::chrono::steady_clock::now() < deadline; ++attempt) {
        idleEditor(plugin, window);
        if (!window.capture(picture, error)) return false;
        if (attempt > 0 && picture == previous) return true;
        previous = std::move(picture);
    }
    error = "the window did not stop changing in " + std::to_string(kAnswerTimeout.count()) + " s";
    return false;
}

}  // namespace

TabPoint panelTabPoint(int panel) { return {panel == 1 ? 579 : 525, 167}; }

TabPoint pageTabPoint(int page) { return {page == 2 ? 151 : (page == 1 ? 96 : 40), 182}; }

bool editorSize(PluginInstance& plugin, int& width, int& height) {
    if (!(plugin.effect()->flags & effFlagsHasEditor)) return false;
    ERect* rect = nullptr;
    if (!plugin.dispatch(effEditGetRect, 0, 0, &rect) || !rect) return false;
    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
    return width > 0 && height > 0;
}

void idleEditor(PluginInstance& plugin, EditorWindow& window, int times) {
    for (int i = 0; i < times; ++i) {
        window.pumpMessages();
        plugin.dispatch(effEditIdle);
        std::this_thread::sleep_for(kIdlePause);
    }
}

bool takeSnapshot(PluginInstance& plugin, EditorWindow& window, const SnapshotOptions& options,
                  RgbImage& picture, std::string& error) {
    for (int i = 1; i <= options.reopen; ++i) {
        plugin.dispatch(effEditOpen, 0, 0, window.parentHandle());
        idleEditor(plugin, window, 2);
        plugin.dispatch(effEditClose);
        window.pumpMessages();
        if (window.childWindowCount() != 0) {
            error = "the editor left a window behind after close " + std::to_string(i);
            return false;
        }
    }
    plugin.dispatch(effEditOpen, 0, 0, window.parentHandle());
    idleEditor(plugin, window, kSettleIdles);
    bool done = true;
    if (options.page >= 0) done = click(plugin, window, pageTabPoint(options.page), error);
    if (done && options.panel >= 0) done = click(plugin, window, panelTabPoint(options.panel), error);
    if (done && options.drag) done = drag(plugin, window, options.dragFrom, options.dragTo, error);
    if (done) done = steadyPicture(plugin, window, picture, error);
    plugin.dispatch(effEditClose);
    window.pumpMessages();
    return done;
}

}  // namespace host
