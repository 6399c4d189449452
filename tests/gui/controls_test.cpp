// The four control kinds: the frame each shows for a value, and what mouse
// presses and drags send to the listener and the host.
#include <cmath>

#include "tests/gui/toolkit_fixture.h"

namespace {

// Drives controls through a test host: a test adds a control with a synthetic strip, sets a value
// or sends mouse events, and then reads pixels or recorded calls. A value set from code is drawn
// at the next idle, so a test must idle before it looks at the screen. Mouse results arrive by two
// routes, value changes at the listener and begin and end edit calls at the host. The tests check
// both because they do not always come together: a button click or a Control-click reports a value
// without an edit.
struct ShownCase {
    const char* kind;
    float value;
    int frame;
};

class ShownFrame : public ToolkitTest {
protected:
    // A control of the named kind at (40, 30), drawn from a synthetic strip.
    CControl* make(const char* kind) {
        if (std::string(kind) == "vertical 25")
            return add(
                new CVerticalSwitch({40, 30, 68, 214}, &listener, 1, 25, 184, 25, bar.bitmap(), {40, 30}));
        if (std::string(kind) == "horizontal 3")
            return add(
                new CHorizontalSwitch({40, 30, 206, 50}, &listener, 2, 3, 20, 3, tabs.bitmap(), {40, 30}));
        if (std::string(kind) == "knob 63")
            return add(new CAnimKnob({40, 30, 73, 63}, &listener, 3, 63, 33, knob.bitmap(), {40, 30}));
        return add(new COnOffButton({40, 30, 54, 80}, &listener, 4, onOff.bitmap()));
    }
    Strip bar{28, 184, 25};
    Strip tabs{166, 20, 3};
    Strip knob{33, 33, 63};
    Strip onOff{14, 50, 2};
};

TEST_F(ShownFrame, EachKindShowsTheFrameOfItsRule) {
    // Values outside 0 to 1 show the end frames. Switches round to the nearest position: 12.49 /
    // 24 stays at 12 and 12.5 / 24 goes to 13. The knob takes the floor of value * 62, so 0.999
    // gives 61.9 and shows 61, and the last frame needs the full 1.0. The button shows frame 1 as
    // soon as the value rises above zero.
    const ShownCase cases[] = {
        {"vertical 25", 0.0f, 0},
        {"vertical 25", 1.0f / 24, 1},
        {"vertical 25", 0.5f, 12},
        {"vertical 25", 12.49f / 24, 12},
        {"vertical 25", 12.5f / 24, 13},
        {"vertical 25", 1.0f, 24},
        {"vertical 25", 1.7f, 24},
        {"vertical 25", -0.3f, 0},
        {"horizontal 3", 0.0f, 0},
        {"horizontal 3", 0.24f, 0},
        {"horizontal 3", 0.25f, 1},
        {"horizontal 3", 0.5f, 1},
        {"horizontal 3", 1.0f, 2},
        {"knob 63", 0.0f, 0},
        {"knob 63", 0.5f, 31},
        {"knob 63", 0.999f, 61},
        {"knob 63", 1.0f, 62},
        {"knob 63", 2.0f, 62},
        {"on/off", 0.0f, 0},
        {"on/off", 0.001f, 1},
        {"on/off", 1.0f, 1},
    };
    for (const ShownCase& c : cases) {
        CControl* control = make(c.kind);
        control->setValue(c.value);
        editor->idle();
        EXPECT_EQ(frameAt(40, 30), c.frame) << c.kind << " at " << c.value;
        // The far corner must show the same frame, so a copy that stops short or runs into the
        // next frame is caught.
        EXPECT_EQ(frameAt(40 + control->getViewSize().width() - 1, 30 + control->getViewSize().height() - 1),
                  c.frame)
            << c.kind << " at " << c.value << ", far corner";
        // The controls share one corner, so each is removed, and its reference dropped, before the
        // next one is drawn.
        frame()->removeView(control, true);
    }
}

TEST_F(ShownFrame, AKnobShowsTheFrameOfEveryStoredStep) {
    // A stored step s of a 63-step parameter is the float s / 62.
    auto* k = static_cast<CAnimKnob*>(make("knob 63"));
    int lowInDouble = 0;
    for (int s = 0; s <= 62; ++s) {
        float stored = static_cast<float>(s) / 62.0f;
        k->setValue(stored);
        editor->idle();
        EXPECT_EQ(frameAt(50, 40), s);
        // A float s / 62 can lie slightly below the true fraction. Multiplied in float, the
        // product rounds back to s; in double it stays just under, and floor gives s - 1.
        lowInDouble += static_cast<int>(std::floor(static_cast<double>(stored) * 62.0)) != s;
    }
    // The reason for single precision: in double these steps land a frame low.
    EXPECT_EQ(lowInDouble, 38);
}

TEST_F(ShownFrame, SwitchesAndButtonsAreOpaqueKnobsLeaveOutTheKey) {
    // Odd frames of these strips have the key colour down their first column.
    Strip keyedKnob(33, 33, 63, true), keyedSwitch(28, 184, 25, true);
    CBitmap* knobBitmap = keyedKnob.bitmap();
    knobBitmap->setTransparentColor({0, 255, 0});
    auto* k = add(new CAnimKnob({10, 10, 43, 43}, &listener, 1, 63, 33, knobBitmap, {10, 10}));
    k->setTransparency(true);
    CBitmap* switchBitmap = keyedSwitch.bitmap();
    // The switch's bitmap gets a key colour too, but setTransparency is not called on the switch,
    // which must then copy green like any other colour.
    switchBitmap->setTransparentColor({0, 255, 0});
    auto* s =
        add(new CVerticalSwitch({100, 10, 128, 194}, &listener, 2, 25, 184, 25, switchBitmap, {100, 10}));
    // Frame 0 has to be on screen first; otherwise the later check could not tell a restored panel
    // from one never drawn over.
    k->setValue(0.0f);  // frame 0: opaque everywhere
    editor->idle();
    EXPECT_EQ(host.pixel(10, 20) & 0xff, 0u);
    k->setValue(1.0f / 62);  // frame 1: keyed first column
    s->setValue(1.0f / 24);
    editor->idle();
    // The panel shows through the key again, not what frame 0 left there.
    EXPECT_EQ(host.pixel(10, 20), kBackground);
    EXPECT_EQ(frameAt(11, 20), 1);
    // A switch copies the key colour as it is.
    EXPECT_EQ(host.pixel(100, 20), 0x00ff00u);
}

// ---- Mouse ----

class Mouse : public ToolkitTest {
protected:
    std::vector<testhost::Call> edits() const {
        // Keeps the begin and end calls in the order the host received them, so a comparison
        // checks their pairing as well as their number.
        return host.only({audioMasterBeginEdit, audioMasterEndEdit});
    }
    static testhost::Call begin(long tag) { return {audioMasterBeginEdit, static_cast<VstInt32>(tag), 0.0f}; }
    static testhost::Call end(long tag) { return {audioMasterEndEdit, static_cast<VstInt32>(tag), 0.0f}; }
    Strip modes{36, 104, 4};
    Strip tabs{166, 20, 3};
    Strip knob{33, 33, 63};
    Strip onOff{14, 50, 2};
};

TEST_F(Mouse, VerticalSwitchFollowsTheMouseInsideAnEditNotification) {
    // Four positions of 26 pixels from y 20.
    add(new CVerticalSwitch({10, 20, 46, 124}, &listener, 7, 4, 104, 4, modes.bitmap(), {10, 20}));
    // (73 - 20) / 26 is 2.04, so the press takes position 2 of 0 to 3, value 2 / 3. The press and
    // four moves yield three reports, because the first move stays in position 2 and the third is
    // clamped to the 1.0 already reached.
    host.press({20, 20 + 26 * 2 + 1});
    host.move({20, 20 + 26 * 2 + 25});  // same position: nothing new
    host.move({20, 20 + 26 * 3 + 5});
    host.move({20, 400});  // below the switch: clamped to the last position
    host.move({20, 0});    // above it: the first
    host.release({20, 0});
    EXPECT_EQ(listener.values(), (std::vector<float>{2.0f / 3, 1.0f, 0.0f}));
    EXPECT_EQ(edits(), (std::vector<testhost::Call>{begin(7), end(7)}));
    EXPECT_FALSE(backend().isCaptured());
}

TEST_F(Mouse, HorizontalSwitchSplitsTheBitmapWidthIntoPositions) {
    // 166 / 3 = 55.33 pixels a position.
    const std::pair<int, float> cases[] = {{0, 0.0f},   {55, 0.0f},  {56, 0.5f},
                                           {110, 0.5f}, {111, 1.0f}, {165, 1.0f}};
    auto* s =
        add(new CHorizontalSwitch({13, 172, 179, 192}, &listener, 4097, 3, 20, 3, tabs.bitmap(), {13, 172}));
    // 55 / 55.33 is still position 0 and 56 / 55.33 is position 1. A width rounded to 55 would
    // fail at offset 55, and one rounded to 56 would fail at 111.
    for (auto [dx, expected] : cases) {
        // Starts from a value other than the expected one, since a press on the position already
        // shown brings no report.
        s->setValue(expected == 0.0f ? 1.0f : 0.0f);
        editor->idle();  // drawn, so that the press differs from what is drawn
        listener.changes.clear();
        host.click({13 + dx, 180});
        ASSERT_EQ(listener.changes.size(), 1u) << dx;
        EXPECT_EQ(listener.changes[0].second, expected) << dx;
    }
    EXPECT_EQ(edits().front(), begin(4097));
    EXPECT_EQ(edits().back(), end(4097));
}

TEST_F(Mouse, KnobMovesTwoHundredPixelsForTheRangeAndThreeHundredWithShift) {
    auto* k = add(new CAnimKnob({100, 100, 133, 133}, &listener, 41, 63, 33, knob.bitmap(), {100, 100}));
    struct Step {
        CPoint at;
        long buttons;
        float value;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // The press is at (100, 116) with value 0.5, and pixels to the right and upward add up: 40
    // right and 20 up make 60 / 200, giving 0.8. With Shift, 60 right is 60 / 300, giving 0.7. In
    // the mid-drag case the origin moves to x = 120 and value 0.6, so 30 more pixels add 0.1;
    // measured from the press, 50 / 300 would end at 0.667.
    const Case cases[] = {
        {"right", {{{140, 116}, kLButton, 0.7f}}},
        {"right and up", {{{140, 96}, kLButton, 0.8f}}},
        {"left and down", {{{80, 136}, kLButton, 0.3f}}},
        {"shift", {{{160, 116}, kLButton | kShift, 0.7f}}},
        // Pressing Shift starts the new range where the mouse is.
        {"shift from the middle of a drag",
         {{{120, 116}, kLButton, 0.6f},
          {{120, 116}, kLButton | kShift, 0.6f},
          {{150, 116}, kLButton | kShift, 0.7f}}},
        {"past the end", {{{700, 116}, kLButton, 1.0f}}},
    };
    for (const Case& c : cases) {
        k->setValue(0.5f);
        editor->idle();
        listener.changes.clear();
        // Shift is already held at the press when the first step has it, so the plain shift case
        // does not restart its range on the first move.
        long first = c.steps.front().buttons & kShift;
        host.press({100, 116}, kLButton | first);
        for (const Step& s : c.steps) host.move(s.at, s.buttons);
        host.release(c.steps.back().at);
        EXPECT_NEAR(k->getValue(), c.steps.back().value, 1e-6) << c.what;
        ASSERT_FALSE(listener.changes.empty()) << c.what;
        EXPECT_EQ(listener.changes.back().second, k->getValue()) << c.what;
    }
}

TEST_F(Mouse, KnobTracksCircularlyWithAltOrInCircularMode) {
    auto* k = add(new CAnimKnob({100, 100, 133, 133}, &listener, 41, 63, 33, knob.bitmap(), {100, 100}));
    const CPoint centre{116, 116};  // of a 33-pixel knob: 116.5
    struct Case {
        CPoint at;
        float value;
    };
    // Clockwise from seven o'clock (0) over twelve (0.5) to five (1).
    const Case around[] = {{{centre.x - 40, centre.y}, 0.2f},
                           {{centre.x, centre.y - 40}, 0.5f},
                           {{centre.x + 40, centre.y}, 0.8f},
                           {{centre.x + 6, centre.y + 40}, 1.0f}};
    // Alt swaps whichever mode is set, so linear with Alt and circular without it must track
    // alike. The sweep covers 300 degrees from seven o'clock: nine o'clock is 60 / 300 = 0.2 and
    // three o'clock 240 / 300 = 0.8. The last point lies just right of straight down, in the gap
    // between the ends, and gives 1.
    for (VstInt32 mode : {kLinearMode, kCircularMode}) {
        editor->setKnobMode(mode);
        long alt = mode == kLinearMode ? long{kAlt} : 0L;
        k->setValue(0.5f);
        host.press({centre.x, centre.y - 15}, kLButton | alt);
        for (const Case& c : around) {
            host.move(c.at, kLButton | alt);
            EXPECT_NEAR(k->getValue(), c.value, 0.01) << "mode " << mode << " at " << c.at.x << "," << c.at.y;
        }
        host.release(around[0].at);
    }
    // Alt in circular mode gives straight movement.
    k->setValue(0.5f);
    // The loop leaves circular mode set, which this check relies on: 20 pixels to the right are 20
    // / 200, from 0.5 to 0.6.
    host.press({100, 116}, kLButton | kAlt);
    host.move({120, 116}, kLButton | kAlt);
    host.release({120, 116});
    EXPECT_NEAR(k->getValue(), 0.6f, 1e-6);
}

TEST_F(Mouse, ACircularDragStopsAtTheEndItReachedAcrossTheDeadZone) {
    auto* k = add(new CAnimKnob({100, 100, 133, 133}, &listener, 41, 63, 33, knob.bitmap(), {100, 100}));
    editor->setKnobMode(kLinearMode);
    // Points around the centre, by the angle clockwise from straight up; the
    // dead zone lies between 150 and 210 (-150) degrees.
    // A press lands on the knob, the moves farther out.
    auto at = [](double degrees, double radius = 60.0) {
        const double r = degrees * 3.14159265358979323846 / 180.0;
        // Screen y grows downward, so the cosine is subtracted to put 0 degrees above the centre.
        return CPoint{116 + static_cast<int>(std::lround(radius * std::sin(r))),
                      116 - static_cast<int>(std::lround(radius * std::cos(r)))};
    };
    struct Case {
        const char* what;
        std::vector<double> path;   // the press, then the moves
        std::vector<float> values;  // the value after each
    };
    // An angle a from -150 to 150 gives (a + 150) / 300, so 120 gives 0.9. Inside the dead zone a
    // drag keeps the end it came from: 190 lies nearer the bottom end but stays at 1 after 170. A
    // press there has no earlier angle and takes the nearer end. Once outside, the pointer counts
    // again even on the other side: 215 is -145, or 5 / 300 = 1 / 60.
    const Case cases[] = {
        {"across straight down from the top end",
         {120, 170, 190, 205, 190, 140},
         {0.9f, 1, 1, 1, 1, 29.0f / 30}},
        {"across straight down from the bottom end",
         {-120, -170, 170, 155, -140},
         {0.1f, 0, 0, 0, 1.0f / 30}},
        {"from the middle of the sweep into the far half", {30, 100, 185}, {0.6f, 5.0f / 6, 1}},
        {"a press below the knob takes the nearer end", {175, 185, 130}, {1, 1, 14.0f / 15}},
        {"out of the dead zone on the far side the pointer follows",
         {140, 175, 215, 0},
         {29.0f / 30, 1, 1.0f / 60, 0.5f}},
    };
    for (const Case& c : cases) {
        k->setValue(0.5f);
        editor->idle();
        host.press(at(c.path[0], 16.0), kLButton | kAlt);
        // At radius 16 one pixel is about 3.6 degrees, or 0.012 of the range, so the press gets a
        // wider tolerance than the moves at radius 60.
        EXPECT_NEAR(k->getValue(), c.values[0], 0.02) << c.what << " at the press";
        for (std::size_t i = 1; i < c.path.size(); ++i) {
            host.move(at(c.path[i]), kLButton | kAlt);
            EXPECT_NEAR(k->getValue(), c.values[i], 0.01) << c.what << " at " << c.path[i] << " degrees";
        }
        host.release(at(c.path.back()), kLButton);
    }
}

TEST_F(Mouse, ControlClickSetsTheDefaultWithoutAnEdit) {
    auto* knobControl =
        add(new CAnimKnob({100, 100, 133, 133}, &listener, 41, 63, 33, knob.bitmap(), {100, 100}));
    auto* switchControl =
        add(new CVerticalSwitch({10, 20, 46, 124}, &listener, 11, 4, 104, 4, modes.bitmap(), {10, 20}));
    knobControl->setValue(0.2f);
    switchControl->setValue(1.0f);
    editor->idle();
    host.click({110, 110}, kLButton | kControl);
    host.click({20, 30}, kLButton | kControl);
    EXPECT_EQ(knobControl->getValue(), 0.5f);
    EXPECT_EQ(switchControl->getValue(), 0.0f);
    EXPECT_EQ(listener.changes, (std::vector<std::pair<long, float>>{{41, 0.5f}, {11, 0.0f}}));
    EXPECT_TRUE(edits().empty());

    // Already showing the default: nothing to report.
    editor->idle();
    listener.changes.clear();
    host.click({110, 110}, kLButton | kControl);
    EXPECT_TRUE(listener.changes.empty());

    // With another modifier it is an ordinary drag.
    host.click({20, 20 + 26 * 3}, kLButton | kControl | kShift);
    // Position 3 starts at y = 20 + 78, so the press alone sets 1.0, and the pair checked next is
    // the first edit of this test.
    EXPECT_EQ(switchControl->getValue(), 1.0f);
    EXPECT_EQ(edits(), (std::vector<testhost::Call>{begin(11), end(11)}));
}

TEST_F(Mouse, OnOffButtonTogglesOnTheIntegerPartAndAlwaysReports) {
    auto* b = add(new COnOffButton({50, 50, 64, 100}, &listener, 48, onOff.bitmap()));
    // 0.7 has integer part 0 and so turns on, although the button already shows frame 1 for it;
    // 1.5 has integer part 1 and turns off.
    const std::pair<float, float> cases[] = {{0.0f, 1.0f}, {1.0f, 0.0f}, {0.7f, 1.0f}, {1.5f, 0.0f}};
    for (auto [before, after] : cases) {
        b->setValue(before);
        listener.changes.clear();
        host.click({55, 60});
        EXPECT_EQ(b->getValue(), after) << before;
        EXPECT_EQ(listener.changes.size(), 1u) << before;
    }
    // Control-click toggles too; the right button does nothing.
    b->setValue(0.0f);
    host.click({55, 60}, kLButton | kControl);
    EXPECT_EQ(b->getValue(), 1.0f);
    host.click({55, 60}, kRButton);
    EXPECT_EQ(b->getValue(), 1.0f);
    EXPECT_TRUE(edits().empty());
}

TEST_F(Mouse, OnlyTheLeftButtonDrags) {
    auto* s = add(new CVerticalSwitch({10, 20, 46, 124}, &listener, 11, 4, 104, 4, modes.bitmap(), {10, 20}));
    host.press({20, 100}, kRButton);
    host.move({20, 110}, kRButton);
    host.release({20, 110}, kRButton);
    // y = 100 lies in position 3, where a left press would have given 1.0, so the unchanged 0
    // shows that the right button had no effect.
    EXPECT_EQ(s->getValue(), 0.0f);
    EXPECT_TRUE(listener.changes.empty());
    EXPECT_EQ(frame()->getMouseTarget(), nullptr);
}

}  // namespace
