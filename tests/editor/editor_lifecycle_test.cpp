// The window's life: what open builds and close frees, repeated, and values
// arriving from another thread meanwhile.
#include <atomic>
#include <thread>

#include "tests/editor/editor_fixture.h"

namespace {

using namespace edtest;

TEST_F(EditorTest, CloseFreesAllContainersControlsAndBitmapsButTheBackground) {
    // Views: the frame, five containers, two tabs and 74 parameter controls.
    EXPECT_EQ(CView::liveCount(), 0);
    EXPECT_EQ(CBitmap::liveCount(), 1);
    open();
    EXPECT_EQ(CView::liveCount(), 1 + 5 + 76);
    EXPECT_EQ(CBitmap::liveCount(), 21);
    host.click(kGlobalTab);
    host.click(kPedalTab);
    ed()->idle();
    ed()->close();
    EXPECT_EQ(CView::liveCount(), 0);
    EXPECT_EQ(CBitmap::liveCount(), 1);
    effect.reset();
    EXPECT_EQ(CBitmap::liveCount(), 0);
}

TEST_F(EditorTest, TwoHundredOpensAndClosesLeaveNothingBehind) {
    const CPoint tabs[] = {kUpperTab, kLowerTab, kPedalTab, kManualTab, kGlobalTab};
    for (int n = 0; n < 200; ++n) {
        open();
        host.click(tabs[n % 5]);
        host.click(tabs[(n / 5) % 5]);
        ed()->idle();
        ed()->close();
        ASSERT_EQ(CView::liveCount(), 0) << "after close " << n;
        ASSERT_EQ(CBitmap::liveCount(), 1) << "after close " << n;
    }
    // A host that destroys the plug-in with the window open.
    open();
    effect.reset();
    EXPECT_EQ(CView::liveCount(), 0);
    EXPECT_EQ(CBitmap::liveCount(), 0);
}

TEST_F(EditorTest, ASecondOpenWithoutACloseStartsAFreshWindow) {
    open();
    open();
    EXPECT_EQ(CView::liveCount(), 1 + 5 + 76);
    ed()->close();
    ed()->close();  // twice: nothing left to close
    EXPECT_EQ(CView::liveCount(), 0);
}

TEST_F(EditorTest, ParameterChangesFromAnotherThreadNeverTouchTheWindowBeingBuilt) {
    // The audio thread's MIDI controllers change parameters while the
    // user-interface thread opens, draws and closes the window.
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        unsigned n = 0;
        while (!stop.load(std::memory_order_relaxed)) {
            ++n;
            effect->setParameter(static_cast<VstInt32>(n % 74), static_cast<float>(n % 97) / 96.0f);
        }
    });
    for (int n = 0; n < 200; ++n) {
        open();
        host.click(n % 2 ? kLowerTab : kGlobalTab);
        ed()->idle();
        ed()->close();
    }
    open();
    stop.store(true);
    audio.join();
    // Whatever arrived last reaches the controls at the next idle.
    ed()->idle();
    for (int i = 0; i < 74; ++i) EXPECT_EQ(ed()->getControl(i)->getValue(), effect->getParameter(i)) << i;
}

}  // namespace
