// The cabinet's editor in a real X11 window of the host, with real mouse
// input, as the organ's opens there: the window shows exactly the headless
// frame buffer, and a drag on a knob is automated between begin-edit and
// end-edit.
#include <gtest/gtest.h>

#include "host/editor_window.h"
#include "host/snapshot.h"
#include "rotary/parameters.h"
#include "rotary_editor/rotary_layout.h"
#include "tests/window/direct_plugin.h"
#include "tests/window/xvfb_server.h"

namespace {

// What the headless back end draws for the editor with one value set.
host::RgbImage headlessPicture(int parameter, float value) {
    // Each call loads a fresh instance, so nothing the windowed plug-in did can reach the
    // reference picture. A plug-in that fails to load, or an editor without a headless surface,
    // gives a default image instead of a test failure here.
    DirectPlugin plugin;
    if (!plugin.loaded()) return {};
    plugin.setParameter(parameter, value);
    plugin.dispatch(effEditOpen);
    VarnoxelHeadlessSurface* s = plugin.headlessSurface();
    if (!s) return {};
    plugin.dispatch(effEditIdle);
    host::RgbImage picture(s->width, s->height);
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x) {
            // Rows lie stride bytes apart, which need not be width * 3, and a pixel's three bytes
            // are swapped end for end to give red, green, blue. Pixel (2, 1) is read from byte
            // stride + 6.
            const unsigned char* p = s->pixels + y * s->stride + x * 3;
            std::uint8_t* rgb = picture.at(x, y);
            rgb[0] = p[2];
            rgb[1] = p[1];
            rgb[2] = p[0];
        }
    plugin.dispatch(effEditClose);
    return picture;
}

// Pictures of different sizes give -1, so a comparison with 0 fails and no pixel is read out of
// range. A pixel counts once, however many of its three bytes differ.
int differingPixels(const host::RgbImage& a, const host::RgbImage& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) n += !std::equal(a.at(x, y), a.at(x, y) + 3, b.at(x, y));
    return n;
}

TEST(RotaryWindow, ShowsTheHeadlessPictureAndADragOnAKnobIsOneAutomatedEdit) {
    XvfbServer server;
    ASSERT_TRUE(server.running()) << "Xvfb did not start";
    std::string error;
    auto plugin = host::PluginInstance::load(VARNOXEL_PLUGIN_PATH, error);
    ASSERT_NE(plugin, nullptr) << error;
    plugin->open();
    int width = 0, height = 0;
    ASSERT_TRUE(host::editorSize(*plugin, width, height));
    EXPECT_EQ(width, 620);
    EXPECT_EQ(height, 330);
    auto window = host::EditorWindow::create(width, height, error);
    ASSERT_NE(window, nullptr) << error;

    // The reference comes from another instance, so it has to be given the value this one shows.
    const float drive = plugin->getParameter(rotary::kDrive);
    host::RgbImage shown;
    ASSERT_TRUE(host::takeSnapshot(*plugin, *window, {}, shown, error)) << error;
    EXPECT_EQ(differingPixels(shown, headlessPicture(rotary::kDrive, drive)), 0);
    EXPECT_EQ(window->childWindowCount(), 0) << "the editor's window outlived its close";

    // The drive knob, dragged 30 pixels to the right.
    CRect knob{};
    for (const rotary_editor::ControlRow& row : rotary_editor::kControls)
        if (row.index == rotary::kDrive) knob = rotary_editor::controlRect(row);
    host::SnapshotOptions options;
    options.drag = true;
    // Both ends share one y, so only x moves: with knob.left at 100 the drag runs from 116 to 146.
    options.dragFrom[0] = knob.left + 16;
    options.dragFrom[1] = options.dragTo[1] = knob.top + 16;
    options.dragTo[0] = knob.left + 46;
    // Drops what the first snapshot recorded, so the positions below belong to the drag alone.
    plugin->host().clearCalls();
    ASSERT_TRUE(host::takeSnapshot(*plugin, *window, options, shown, error)) << error;
    const float dragged = plugin->getParameter(rotary::kDrive);
    EXPECT_GT(dragged, drive);
    // Positions in the call list: begin is the first begin-edit for the drive, end the last
    // end-edit, and -2 marks an edit of another parameter. The calls begin, automate, automate,
    // end give begin 0, end 3, automated 2 and outside 0.
    int begin = -1, end = -1, automated = 0, outside = 0;
    const auto& calls = plugin->host().calls();
    for (int i = 0; i < static_cast<int>(calls.size()); ++i) {
        const host::HostCall& call = calls[static_cast<std::size_t>(i)];
        if (call.opcode == audioMasterBeginEdit && begin < 0) begin = call.index == rotary::kDrive ? i : -2;
        if (call.opcode == audioMasterEndEdit) end = call.index == rotary::kDrive ? i : -2;
        if (call.opcode == audioMasterAutomate) {
            EXPECT_EQ(call.index, rotary::kDrive);
            ++automated;
            if (begin < 0 || end >= 0) ++outside;
        }
    }
    EXPECT_GE(begin, 0);
    EXPECT_GT(end, begin);
    EXPECT_GT(automated, 0);
    EXPECT_EQ(outside, 0) << "automation outside begin-edit and end-edit";
    // The reference is drawn from the value alone, so a trace of the mouse left in the frame would
    // count as a difference.
    EXPECT_EQ(differingPixels(shown, headlessPicture(rotary::kDrive, dragged)), 0);
}

}  // namespace
