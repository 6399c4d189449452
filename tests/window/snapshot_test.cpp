// The editor in a real X11 window of the host, with real mouse input: the
// window shows exactly the headless frame buffer of the same state, a drag
// on a drawbar is automated between begin-edit and end-edit, and the tool's
// command writes what the window showed.
#include "host/snapshot.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "direct_plugin.h"
#include "png_reader.h"
#include "tests/support/eventually.h"
#include "xvfb_server.h"

namespace {

// The headless frame buffer after the same tab presses (as mouse events on
// the surface) and parameter values, as red-green-blue rows.
host::RgbImage headlessPicture(int panel, int page, int parameter = -1, float value = 0.0f) {
    DirectPlugin plugin;
    if (!plugin.loaded()) return {};
    // Set before the editor opens, so the first drawing already shows the value.
    if (parameter >= 0) plugin.setParameter(parameter, value);
    // Opened without a parent window, which makes the editor draw into the headless surface; the
    // surface can be asked for only after this.
    plugin.dispatch(effEditOpen);
    VarnoxelHeadlessSurface* s = plugin.headlessSurface();
    if (!s) return {};
    plugin.dispatch(effEditIdle);
    // Press and release at the same point, then one idle call so that the editor handles the click
    // before the next one or before the pixels are read.
    auto click = [&](host::TabPoint at) {
        s->mouse(s, kHeadlessMouseDown, at.x, at.y, 1);
        s->mouse(s, kHeadlessMouseUp, at.x, at.y, 0);
        plugin.dispatch(effEditIdle);
    };
    // A negative page or panel leaves that tab as the editor opened it.
    if (page >= 0) click(host::pageTabPoint(page));
    if (panel >= 0) click(host::panelTabPoint(panel));
    host::RgbImage picture(s->width, s->height);
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x) {
            // The surface stores blue, green, red, and its rows lie stride bytes apart, which need
            // not be width * 3. The pixel at x 2, y 1 starts at stride + 6.
            const unsigned char* p = s->pixels + y * s->stride + x * 3;
            std::uint8_t* rgb = picture.at(x, y);
            rgb[0] = p[2];
            rgb[1] = p[1];
            rgb[2] = p[0];
        }
    // The pixels are copied by now; after the close the surface must not be read any more.
    plugin.dispatch(effEditClose);
    return picture;
}

// Counts a pixel once, however many of its three bytes differ. Pictures of different size give -1,
// so a comparison with 0 fails for them too.
int differingPixels(const host::RgbImage& a, const host::RgbImage& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) n += !std::equal(a.at(x, y), a.at(x, y) + 3, b.at(x, y));
    return n;
}

// Gives each test its own X server, plug-in instance and host window. A failed assertion in SetUp
// keeps the test body from running, so the tests use plugin and window without checking them.
class Snapshot : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.running()) << "Xvfb did not start";
        std::string error;
        plugin = host::PluginInstance::load(VARNOXEL_PLUGIN_PATH, error);
        ASSERT_NE(plugin, nullptr) << error;
        plugin->open();
        // The plug-in is asked for its size first, because the window is created to fit it.
        ASSERT_TRUE(host::editorSize(*plugin, width, height));
        window = host::EditorWindow::create(width, height, error);
        ASSERT_NE(window, nullptr) << error;
    }

    // Declared first and so destroyed last: window and plug-in are gone before the server they may
    // still talk to.
    XvfbServer server;
    std::unique_ptr<host::PluginInstance> plugin;
    std::unique_ptr<host::EditorWindow> window;
    int width = 0;
    int height = 0;
};

TEST_F(Snapshot, WindowShowsTheHeadlessFrameBufferPixelForPixel) {
    struct Case {
        const char* name;
        int panel, page;
    };
    // Both cases share one plug-in and one window, so the second also shows that the editor can be
    // opened again after a snapshot.
    for (const Case& c : {Case{"as opened: Manual and Upper", -1, -1}, Case{"Global and Pedal", 1, 2}}) {
        SCOPED_TRACE(c.name);
        host::SnapshotOptions options;
        options.panel = c.panel;
        options.page = c.page;
        host::RgbImage shown;
        std::string error;
        ASSERT_TRUE(host::takeSnapshot(*plugin, *window, options, shown, error)) << error;
        host::RgbImage expected = headlessPicture(c.panel, c.page);
        // The size is asserted first, so a headless picture that could not be made is reported as
        // that and not as differing pixels.
        ASSERT_EQ(expected.width, 620);
        ASSERT_EQ(expected.height, 440);
        EXPECT_EQ(differingPixels(shown, expected), 0);
        EXPECT_EQ(window->childWindowCount(), 0) << "the editor's window outlived its close";
    }
}

TEST_F(Snapshot, DragOnUpperDrawbarIsAutomatedBetweenBeginAndEndEdit) {
    // Upper H2 (index 3), pushed in by the default program, pulled out to
    // the bottom of its slot: window x 110..138, y 255..439.
    constexpr VstInt32 kUpperH2 = 3;
    ASSERT_EQ(plugin->getParameter(kUpperH2), 0.0f);
    host::SnapshotOptions options;
    options.drag = true;
    // x 124 is the middle of the slot. The drag runs from 7 pixels below its top to 3 above its
    // last row, which must already give exactly 1.
    options.dragFrom[0] = options.dragTo[0] = 124;
    options.dragFrom[1] = 262;
    options.dragTo[1] = 436;
    host::RgbImage shown;
    std::string error;
    // Drops what loading and opening have logged, so only the calls of this snapshot are counted.
    plugin->host().clearCalls();
    ASSERT_TRUE(host::takeSnapshot(*plugin, *window, options, shown, error)) << error;

    EXPECT_EQ(plugin->getParameter(kUpperH2), 1.0f);
    // begin and end are positions in the call log: -1 means not seen, -2 that the edit named
    // another parameter. With begin at 2 and end at 10, automation at 3 to 9 leaves outside at 0.
    int begin = -1, end = -1, automated = 0, outside = 0;
    float last = -1.0f;
    const auto& calls = plugin->host().calls();
    for (int i = 0; i < static_cast<int>(calls.size()); ++i) {
        const host::HostCall& call = calls[i];
        if (call.opcode == audioMasterBeginEdit && begin < 0) begin = call.index == kUpperH2 ? i : -2;
        if (call.opcode == audioMasterEndEdit) end = call.index == kUpperH2 ? i : -2;
        if (call.opcode == audioMasterAutomate) {
            EXPECT_EQ(call.index, kUpperH2);
            ++automated;
            last = call.opt;
            if (begin < 0 || end >= 0) ++outside;
        }
    }
    EXPECT_GE(begin, 0);
    EXPECT_GT(end, begin);
    EXPECT_GT(automated, 1) << "a drag moves through positions, not one jump";
    EXPECT_EQ(outside, 0) << "automation outside begin-edit and end-edit";
    EXPECT_EQ(last, 1.0f);
    // And the window shows the drawbar where the parameter now stands.
    EXPECT_EQ(differingPixels(shown, headlessPicture(-1, -1, kUpperH2, 1.0f)), 0);
}

TEST_F(Snapshot, ModifierKeysOfTheMouseReachTheControls) {
    // Opened by hand instead of through takeSnapshot, because keys and single mouse events have to
    // be sent while the editor stays open.
    plugin->dispatch(effEditOpen, 0, 0, window->parentHandle());
    host::idleEditor(*plugin, *window, 5);
    auto edits = [&] {
        return plugin->host().count(audioMasterBeginEdit) + plugin->host().count(audioMasterEndEdit);
    };
    // The editor's idle calls between two looks.
    auto waitFor = [&](auto done, const char* what) {
        return test_wait::eventually(
            [&] {
                // The condition is looked at before idling, so nothing more is sent to the editor
                // once it holds.
                if (done()) return true;
                host::idleEditor(*plugin, *window);
                return false;
            },
            what, test_wait::kPatience, std::chrono::milliseconds(0));
    };

    // Control-click on upper S1 (pulled out fully by the default program):
    // the switch's default, 0, with no edit notifications.
    constexpr VstInt32 kUpperS1 = 0;
    // The click has to change the value for the wait below to end, so the switch must not already
    // stand at its default.
    ASSERT_EQ(plugin->getParameter(kUpperS1), 1.0f);
    const std::size_t editsBefore = edits();
    ASSERT_TRUE(window->holdKeys(host::EditorWindow::kControlKey));
    ASSERT_TRUE(window->mouseDown(28, 400) && window->mouseUp(28, 400));
    // Mouse events reach the editor through the X server and its idle calls, so the change is
    // waited for. The wait asks only for some change; the exact value is checked after it.
    EXPECT_TRUE(waitFor([&] { return plugin->getParameter(kUpperS1) != 1.0f; }, "upper S1 to move"));
    ASSERT_TRUE(window->holdKeys(host::EditorWindow::kNoKeys));
    EXPECT_EQ(plugin->getParameter(kUpperS1), 0.0f);
    EXPECT_EQ(edits(), editsBefore);

    // Shift on a knob (upper percussion level 1, centre 411,333): 60 pixels
    // up move it by 60 / 300 of its range instead of 60 / 200.
    constexpr VstInt32 kLevel1 = 13;
    const float start = plugin->getParameter(kLevel1);
    // Moves away from the nearer end of the range, so that a fifth of it always fits: 0.3 would go
    // up to 0.5, and 0.8 down to 0.6. Window y grows downwards, so a positive distance is
    // subtracted from 333.
    const double moved = start < 0.5f ? 60 : -60;
    ASSERT_TRUE(window->holdKeys(host::EditorWindow::kShiftKey));
    // The log is not cleared in this test, so the end of this edit shows as a count above the
    // earlier one.
    const std::size_t endsBefore = plugin->host().count(audioMasterEndEdit);
    ASSERT_TRUE(window->mouseDown(411, 333));
    for (int step = 1; step <= 6; ++step) {
        host::idleEditor(*plugin, *window);
        // Six steps of 10 pixels: upwards y goes 323, 313 and so on to 273, with an idle call
        // before each so that the editor can follow.
        ASSERT_TRUE(window->mouseMove(411, 333 - static_cast<int>(moved) * step / 6));
    }
    ASSERT_TRUE(window->mouseUp(411, 333 - static_cast<int>(moved)));
    // The release is the last event sent, so once its end-edit is logged the whole drag has been
    // handled.
    EXPECT_TRUE(waitFor([&] { return plugin->host().count(audioMasterEndEdit) > endsBefore; },
                        "the end of the knob's edit"));
    ASSERT_TRUE(window->holdKeys(host::EditorWindow::kNoKeys));
    float recorded = -1.0f;
    // Keeps the last automated value, the one the knob came to rest on.
    for (const host::HostCall& call : plugin->host().calls())
        if (call.opcode == audioMasterAutomate && call.index == kLevel1) recorded = call.opt;
    // 60 / 300 is a change of 0.2; without Shift it would be 0.3, far outside the tolerance, which
    // only allows for float rounding.
    EXPECT_NEAR(recorded, start + moved / 300.0, 1e-6);
    plugin->dispatch(effEditClose);
}

TEST(SnapshotCommand, WritesWhatTheWindowShowedAndRefusesBadOptions) {
    XvfbServer server;
    ASSERT_TRUE(server.running());
    // The process id keeps test runs at the same time out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("varnoxel-snapshot-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // Both output streams go to a file in the test's folder. The result is the exit status, or -1
    // when there was no normal exit.
    auto run = [&](const std::string& arguments) {
        const std::string command = "'" HOST_TOOL_PATH "' snapshot '" VARNOXEL_PLUGIN_PATH "' " + arguments +
                                    " >'" + (dir / "out").string() + "' 2>&1";
        const int raw = std::system(command.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };

    const std::string png = (dir / "global-pedal.png").string();
    ASSERT_EQ(run("--out '" + png + "' --panel global --page pedal --reopen 3"), 0);
    std::ifstream in(png, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    host::RgbImage written;
    ASSERT_EQ(readPng(bytes, written), "");
    // The words global and pedal must select the same tabs as panel 1 and page 2, and opening the
    // editor repeatedly must not change the picture.
    EXPECT_EQ(differingPixels(written, headlessPicture(1, 2)), 0);

    struct Bad {
        const char* arguments;
        int status;
    };
    // Status 2 stands for options refused as written, status 1 for well-formed options that fail
    // when carried out, such as a drag to y 440 in a window whose last row is 439.
    const Bad bad[] = {
        {"--panel global", 2},               // no --out
        {"--out x.png --page sideways", 2},  // no such page
        {"--out x.png --drag 1,2,3", 2},     // three numbers
        {"--out x.png --reopen -1", 2},
        {"--out x.png --drag 10,10,10,440", 1},  // below the window
        {"--out /nonexistent-folder/x.png", 1},  // cannot be written
    };
    for (const Bad& b : bad) EXPECT_EQ(run(b.arguments), b.status) << b.arguments;
    std::filesystem::remove_all(dir);
}

}  // namespace
