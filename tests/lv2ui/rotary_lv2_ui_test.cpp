// The cabinet's LV2 UI in real windows of a private Xvfb: its binary loaded
// as a host loads it (descriptor, parent, idle, show, close and reopen), and
// the same UI class linked in, where the test reads what its controls show.
// Its ports carry plain values: what the window writes and what it shows of
// a port are the plug-in's own mapping.
#include <gtest/gtest.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

// After the test framework, whose names the window system's macros break.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "lv2/organ_ports.h"
#include "lv2/rotary_ports.h"
#include "lv2/ui/rotary_ui.h"
#include "rotary/parameters.h"
#include "rotary_editor/rotary_layout.h"
#include "tests/lv2ui/ui_host.h"
#include "tests/support/eventually.h"
#include "tests/window/xvfb_server.h"

namespace {

using ui_host::HostWindow;
using ui_host::Recorder;
using ui_host::waitFor;

constexpr int kWidth = 700;
constexpr int kHeight = 400;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The features a host with a parent window gives.
struct Features {
    explicit Features(ui_host::Recorder& recorder) : recorder(recorder) {}
    ui_host::Recorder& recorder;
    LV2_URID_Map map{nullptr, [](LV2_URID_Map_Handle, const char*) { return LV2_URID{1}; }};

    std::vector<LV2_Feature> features(void* parent) {
        return {{LV2_UI__parent, parent},
                {LV2_UI__touch, &recorder.touch},
                {LV2_UI__resize, &recorder.resize},
                {LV2_URID__map, &map}};
    }
};

// A null-terminated list of pointers to features.
std::vector<const LV2_Feature*> pointers(const std::vector<LV2_Feature>& features) {
    std::vector<const LV2_Feature*> list;
    for (const LV2_Feature& f : features) list.push_back(&f);
    list.push_back(nullptr);
    return list;
}

// The middle of a control's place, in the window (which lies at the screen's
// top left corner inside the host's window).
CPoint middleOf(int index, int dx = 0, int dy = 0) {
    for (const rotary_editor::ControlRow& row : rotary_editor::kControls)
        if (row.index == index) {
            const CRect r = rotary_editor::controlRect(row);
            return {(r.left + r.right) / 2 + dx, (r.top + r.bottom) / 2 + dy};
        }
    return {};
}

class RotaryLv2Ui : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.running()) << "Xvfb did not start";
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        int event, error, major, minor;
        ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor));
        ASSERT_NE(library.descriptor, nullptr) << dlerror();
    }
    void TearDown() override {
        if (display) XCloseDisplay(display);
    }

    LV2UI_Handle instantiate(const char* plugin, void* parent, LV2UI_Widget* widget) {
        const auto features = hostFeatures.features(parent);
        const auto list = pointers(features);
        return library.descriptor->instantiate(library.descriptor, plugin, "/nowhere/", Recorder::write,
                                               &recorder, widget, list.data());
    }

    void mouseTo(CPoint p) {
        XTestFakeMotionEvent(display, DefaultScreen(display), p.x, p.y, 0);
        XSync(display, False);
    }
    void button(bool down) {
        XTestFakeButtonEvent(display, 1, down ? True : False, 0);
        XSync(display, False);
    }

    XvfbServer server{"1024x768x24"};
    Display* display = nullptr;
    ui_host::UiLibrary library{VARNOXEL_ROTARY_UI_PATH};
    Recorder recorder;
    Features hostFeatures{recorder};
};

TEST_F(RotaryLv2Ui, TheDescriptorIsTheCabinetsUiWithItsInterfacesAndRefusesOtherPlugIns) {
    EXPECT_STREQ(library.descriptor->URI, lv2rotary::kUiUri);
    EXPECT_EQ(library.second, nullptr);
    ASSERT_NE(library.descriptor->extension_data, nullptr);
    EXPECT_NE(library.descriptor->extension_data(LV2_UI__idleInterface), nullptr);
    EXPECT_NE(library.descriptor->extension_data(LV2_UI__showInterface), nullptr);
    EXPECT_EQ(library.descriptor->extension_data("http://example.org/no-such-interface"), nullptr);
    HostWindow host(display, 0, kWidth, kHeight);
    LV2UI_Widget widget = nullptr;
    EXPECT_EQ(instantiate(lv2port::kPluginUri, host.parent(), &widget), nullptr);
    EXPECT_EQ(instantiate(nullptr, host.parent(), &widget), nullptr);
    EXPECT_TRUE(host.children().empty());
}

// Created in a parent, given every port (also ports it has not, sizes and
// formats it does not read, values out of range, not a number), idled,
// closed and made again: one child of the editor's size each time, nothing
// written back, nothing left behind.
TEST_F(RotaryLv2Ui, InAParentItTakesEveryPortIdlesClosesAndReopens) {
    HostWindow host(display, 0, kWidth, kHeight);
    const auto* idle =
        static_cast<const LV2UI_Idle_Interface*>(library.descriptor->extension_data(LV2_UI__idleInterface));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        recorder.resizes.clear();
        LV2UI_Widget widget = nullptr;
        LV2UI_Handle ui = instantiate(lv2rotary::kPluginUri, host.parent(), &widget);
        ASSERT_NE(ui, nullptr);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(host.children(),
                  std::vector<::Window>{static_cast<::Window>(reinterpret_cast<std::uintptr_t>(widget))});
        ASSERT_EQ(recorder.resizes.size(), 1u);
        EXPECT_GT(recorder.resizes[0].first, 0);
        EXPECT_GT(recorder.resizes[0].second, 0);
        for (std::uint32_t port = 0; port <= lv2rotary::kLatency + 2; ++port)
            for (float value : {-1e9f, -1.0f, 0.0f, 0.5f, 1.0f, 2.0f, 500.0f, 1e9f, kInfinity, kNaN}) {
                library.descriptor->port_event(ui, port, sizeof value, 0, &value);
                library.descriptor->port_event(ui, port, sizeof value - 1, 0, &value);
                library.descriptor->port_event(ui, port, sizeof value, 7, &value);
                library.descriptor->port_event(ui, port, sizeof value, 0, nullptr);
            }
        for (int i = 0; i < 10; ++i) EXPECT_EQ(idle->idle(ui), 0);
        EXPECT_TRUE(recorder.writes.empty());
        library.descriptor->cleanup(ui);
        EXPECT_TRUE(host.children().empty());
    }
}

// What the plug-in reads of a port value, the window shows; the UI class
// itself, so that the test sees its controls.
TEST_F(RotaryLv2Ui, EveryPortShowsItsValueAsThePlugInReadsIt) {
    HostWindow host(display, 0, kWidth, kHeight);
    const auto features = hostFeatures.features(host.parent());
    const auto list = pointers(features);
    LV2UI_Widget widget = nullptr;
    std::unique_ptr<lv2ui::RotaryUi> ui(
        lv2ui::RotaryUi::create(Recorder::write, &recorder, list.data(), &widget));
    ASSERT_NE(ui, nullptr);
    struct Case {
        const char* what;
        float (*plain)(const rotary::ParamInfo&);
    };
    const Case cases[] = {
        {"minimum", [](const rotary::ParamInfo& p) { return p.minimum; }},
        {"maximum", [](const rotary::ParamInfo& p) { return p.maximum; }},
        {"a third of the way",
         [](const rotary::ParamInfo& p) { return p.minimum + (p.maximum - p.minimum) / 3; }},
        {"below the range", [](const rotary::ParamInfo& p) { return p.minimum - 100.0f; }},
        {"above the range", [](const rotary::ParamInfo& p) { return p.maximum + 100.0f; }},
        {"not a number", [](const rotary::ParamInfo&) { return kNaN; }},
        {"minus infinity", [](const rotary::ParamInfo&) { return -kInfinity; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> want(rotary::kNumParams);
        for (int i = 0; i < rotary::kNumParams; ++i) {
            const float plain = c.plain(rotary::paramInfo(i));
            ui->portEvent(lv2rotary::controlPort(i), sizeof plain, 0, &plain);
            want[i] = rotary::normalizedFromPlain(i, rotary::clampPlain(i, plain));
        }
        ui->idle();
        for (int i = 0; i < rotary::kNumParams; ++i)
            EXPECT_EQ(ui->editor().getControl(i)->getValue(), want[i]) << rotary::paramInfo(i).symbol;
    }
    EXPECT_TRUE(recorder.writes.empty());
}

// A drag on a knob writes the plain value of what the knob shows to its
// parameter's port, inside one touch; a click on the speed switch writes the
// speed's step (0 stop, 1 slow, 2 fast).
TEST_F(RotaryLv2Ui, ADragWritesThePlainValueInsideATouchAndTheSwitchWritesItsStep) {
    HostWindow host(display, 0, kWidth, kHeight);
    const auto features = hostFeatures.features(host.parent());
    const auto list = pointers(features);
    LV2UI_Widget widget = nullptr;
    std::unique_ptr<lv2ui::RotaryUi> ui(
        lv2ui::RotaryUi::create(Recorder::write, &recorder, list.data(), &widget));
    ASSERT_NE(ui, nullptr);
    auto idle = [&] { ui->idle(); };
    for (int i = 0; i < 3; ++i) ui->idle();

    const int knob = rotary::kHornFast;
    const std::uint32_t port = lv2rotary::controlPort(knob);
    const float before = rotary::paramInfo(knob).defaultValue;
    mouseTo(middleOf(knob));
    button(true);
    ASSERT_TRUE(waitFor([&] { return !recorder.touches.empty(); }, idle)) << "the touch at the press";
    mouseTo(middleOf(knob, 30, -30));
    ASSERT_TRUE(
        waitFor([&] { return !recorder.writes.empty() && recorder.writes.back().value > before; }, idle))
        << "the drag's write of a higher speed";
    button(false);
    ASSERT_TRUE(waitFor([&] { return recorder.touches.size() == 2; }, idle)) << "the end of the touch";
    EXPECT_EQ(recorder.touches, (std::vector<std::pair<std::uint32_t, bool>>{{port, true}, {port, false}}));
    for (const Recorder::Write& w : recorder.writes) {
        EXPECT_EQ(w.port, port);
        EXPECT_EQ(w.size, sizeof(float));
        EXPECT_EQ(w.protocol, 0u);
    }
    const float shown = ui->editor().getControl(knob)->getValue();
    EXPECT_EQ(recorder.writes.back().value, rotary::plainFromNormalized(knob, shown));
    EXPECT_LE(recorder.writes.back().value, rotary::paramInfo(knob).maximum);

    struct Click {
        int dy;  // from the switch's top
        float plain;
    };
    const CRect speed = rotary_editor::controlRect(rotary_editor::kControls[0]);
    ASSERT_EQ(rotary_editor::kControls[0].index, rotary::kSpeed);
    for (const Click& c : {Click{70, 2.0f}, Click{5, 0.0f}, Click{40, 1.0f}}) {
        recorder.writes.clear();
        recorder.touches.clear();
        mouseTo({speed.left + 10, speed.top + c.dy});
        button(true);
        button(false);
        ASSERT_TRUE(waitFor([&] { return !recorder.writes.empty(); }, idle))
            << "the switch's write " << c.plain;
        EXPECT_EQ(recorder.writes.back().port, lv2rotary::controlPort(rotary::kSpeed));
        EXPECT_EQ(recorder.writes.back().value, c.plain);
    }
}

}  // namespace
