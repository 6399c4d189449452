// The frame: drawing only at idle and only what changed, containers and
// their coordinates, ownership, drags cut short by a second button and drags
// that outlive the window.
#include "gui/view_container.h"
#include "tests/gui/toolkit_fixture.h"

namespace {

class Drawing : public ToolkitTest {
protected:
    Strip bar{28, 184, 25};
    Strip panel{200, 100, 1};
};

TEST_F(Drawing, SetValueDrawsNothingUntilIdle) {
    auto* s = add(new CVerticalSwitch({40, 30, 68, 214}, &listener, 1, 25, 184, 25, bar.bitmap(), {40, 30}));
    editor->idle();
    auto before = host.snapshot();
    s->setValue(1.0f);
    EXPECT_EQ(host.snapshot(), before);
    editor->idle();
    EXPECT_EQ(frameAt(40, 30), 24);
}

TEST_F(Drawing, IdleShowsOnlyTheViewsThatChanged) {
    auto* a = add(new CVerticalSwitch({40, 30, 68, 214}, &listener, 1, 25, 184, 25, bar.bitmap(), {40, 30}));
    add(new CVerticalSwitch({80, 30, 108, 214}, &listener, 2, 25, 184, 25, bar.bitmap(), {80, 30}));
    editor->idle();
    EXPECT_EQ(backend().takeShownArea(), kWindow);  // the first idle draws everything

    editor->idle();
    EXPECT_TRUE(backend().takeShownArea().isEmpty());
    a->setValue(0.5f);
    editor->idle();
    EXPECT_EQ(backend().takeShownArea(), CRect(40, 30, 68, 214));
    // Marked dirty with its value unchanged: drawn again all the same.
    a->setDirty();
    editor->idle();
    EXPECT_EQ(backend().takeShownArea(), CRect(40, 30, 68, 214));
    frame()->setDirty();
    editor->idle();
    EXPECT_EQ(backend().takeShownArea(), kWindow);
}

TEST_F(Drawing, ContainersPlaceTheirChildrenInTheirOwnCoordinates) {
    CBitmap* back = panel.bitmap();
    auto* box = add(new CViewContainer({50, 60, 250, 160}, frame(), back));
    auto* s = new CVerticalSwitch({10, 0, 38, 184}, &listener, 3, 25, 184, 25, bar.bitmap(), {10, 0});
    box->addView(s);
    s->setValue(2.0f / 24);
    editor->idle();
    EXPECT_EQ(frameAt(60, 60), 2);
    EXPECT_EQ(host.pixel(50, 60) >> 8 & 0xff, 10u);  // the container's own background at its corner
    // Clipped to the container: below it the frame's background shows.
    EXPECT_EQ(host.pixel(60, 160), kBackground);

    s->setValue(1.0f);
    editor->idle();
    EXPECT_EQ(backend().takeShownArea().intersected(CRect(60, 60, 88, 160)), CRect(60, 60, 88, 160));
    // The mouse reaches it in container coordinates: 7.36 pixels a position.
    host.press({65, 60 + 8});
    host.release({65, 68});
    EXPECT_EQ(s->getValue(), 1.0f / 24);
}

TEST_F(Drawing, NothingIsDrawnOutsideTheBitmapOrTheWindow) {
    // A view larger than its strip, and one hanging over the window's edge.
    Strip tiny(4, 4, 1);
    add(new COnOffButton({10, 10, 60, 60}, &listener, 1, tiny.bitmap()));
    add(new CVerticalSwitch({280, 230, 308, 414}, &listener, 2, 25, 184, 25, bar.bitmap(), {280, 230}));
    editor->idle();
    EXPECT_EQ(host.pixel(13, 13) >> 16, 23u);    // the strip
    EXPECT_EQ(host.pixel(14, 14), kBackground);  // the frame's background beyond it
    EXPECT_EQ(frameAt(299, 249), 0);             // clipped, inside the window
}

class Ownership : public ToolkitTest {};

struct Counted : CView {
    explicit Counted(int* alive) : CView({0, 0, 1, 1}), alive(alive) { ++*alive; }
    ~Counted() override { --*alive; }
    int* alive;
};

TEST_F(Ownership, RemoveViewForgetsOnlyWhenAsked) {
    int alive = 0;
    auto* kept = add(new Counted(&alive));
    auto* dropped = add(new Counted(&alive));
    EXPECT_TRUE(frame()->removeView(kept, false));
    EXPECT_TRUE(frame()->removeView(dropped, true));
    EXPECT_EQ(alive, 1);
    EXPECT_FALSE(frame()->isChild(kept));
    EXPECT_TRUE(frame()->addView(kept));
    EXPECT_FALSE(frame()->addView(kept));  // already there
    editor->dropFrame();                   // the frame takes its views along
    EXPECT_EQ(alive, 0);
    editor->makeFrame(kWindow);
}

TEST_F(Ownership, AContainerIsFullAtItsCapacity) {
    int alive = 0;
    auto* box = add(new CViewContainer({0, 0, 10, 10}, frame(), nullptr));
    for (int i = 0; i < CViewContainer::kMaxViews; ++i) EXPECT_TRUE(box->addView(new Counted(&alive)));
    auto* extra = new Counted(&alive);
    EXPECT_FALSE(box->addView(extra));
    extra->forget();
    EXPECT_EQ(alive, CViewContainer::kMaxViews);
    frame()->removeView(box, true);
    EXPECT_EQ(alive, 0);
}

TEST_F(Ownership, BitmapsLiveWhileAViewDrawsThem) {
    Strip s(14, 50, 2);
    CBitmap* b = s.bitmap();
    auto* button = add(new COnOffButton({0, 0, 14, 50}, &listener, 1, b));
    EXPECT_EQ(b->getNbReference(), 2);
    frame()->removeView(button, true);
    EXPECT_EQ(b->getNbReference(), 1);  // the strip's own
}

class Drag : public ToolkitTest {
protected:
    Strip bar{28, 184, 25};
};

TEST_F(Drag, TheWindowFollowsADragWithoutHostIdleAndTellsTheHost) {
    add(new CVerticalSwitch({40, 30, 68, 214}, &listener, 1, 25, 184, 25, bar.bitmap(), {40, 30}));
    editor->idle();
    host.press({50, 30});
    EXPECT_TRUE(backend().isCaptured());
    host.move({50, 30 + 184 - 1});
    EXPECT_EQ(frameAt(40, 30), 24);  // drawn by the drag itself
    host.release({50, 213});
    EXPECT_FALSE(backend().isCaptured());
    EXPECT_EQ(host.count(audioMasterIdle), 2);  // after the press and after the move
}

TEST_F(Drag, ASecondButtonEndsTheDragWithTheValueLastMoved) {
    auto* s = add(new CVerticalSwitch({40, 30, 68, 214}, &listener, 1, 25, 184, 25, bar.bitmap(), {40, 30}));
    // The second button of each case, pressed with the left one still held.
    for (long second : {long{kRButton}, long{kMButton}}) {
        host.calls.clear();
        listener.changes.clear();
        s->setValue(0.0f);
        editor->idle();
        host.press({50, 30});
        host.move({50, 30 + 7 * 184 / 25 + 3});
        host.press({50, 30 + 7 * 184 / 25 + 3}, kLButton | second);
        EXPECT_EQ(frame()->getMouseTarget(), nullptr) << second;
        EXPECT_FALSE(backend().isCaptured()) << second;
        EXPECT_EQ(
            host.only({audioMasterBeginEdit, audioMasterEndEdit}),
            (std::vector<testhost::Call>{{audioMasterBeginEdit, 1, 0.0f}, {audioMasterEndEdit, 1, 0.0f}}))
            << second;
        // The moves and releases that follow change nothing and end nothing twice.
        host.move({50, 213}, kLButton | second);
        host.release({50, 213}, kLButton);
        host.release({50, 213}, 0);
        EXPECT_EQ(s->getValue(), 7.0f / 24) << second;
        EXPECT_EQ(listener.values(), (std::vector<float>{7.0f / 24})) << second;
        EXPECT_EQ(host.count(audioMasterEndEdit), 1) << second;
        // The next press is an ordinary drag again.
        host.drag({50, 30}, {50, 30});
        EXPECT_EQ(s->getValue(), 0.0f) << second;
        EXPECT_EQ(host.count(audioMasterEndEdit), 2) << second;
    }
}

TEST_F(Drag, AHostThatClosesTheWindowDuringADragIsSafe) {
    add(new CVerticalSwitch({40, 30, 68, 214}, &listener, 1, 25, 184, 25, bar.bitmap(), {40, 30}));
    host.onIdle = [this] { editor->dropFrame(); };
    host.press({50, 30});
    EXPECT_EQ(editor->getFrame(), nullptr);
    // The surface went with the window; events for it go nowhere.
    EXPECT_EQ(host.surface, nullptr);
    host.onIdle = nullptr;
    editor->idle();
    EXPECT_EQ(host.only({audioMasterBeginEdit, audioMasterEndEdit}).size(), 2u);
    editor->makeFrame(kWindow);
}

}  // namespace
