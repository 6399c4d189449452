// The organ's window on the headless back end: what it shows for the
// stored values, what the mouse sends, how it follows the host, the tabs.
#include "tests/editor/editor_fixture.h"

namespace {

using namespace edtest;

// A value for every parameter, different from its neighbours' and from 0.
void storeProgram(AudioEffect& effect, int seed) {
    for (int i = 0; i < 74; ++i) {
        int m = StoringEffect::maxStep(i);
        // The modulus keeps the step within 0..m: with seed 3, parameter 1 gets step 10 of 24.
        // Passing step / m makes the effect's floor(v x (m + 1)) land on the same step again: 10 /
        // 24 x 25 = 10.4, stored as 10 / 24.
        effect.setParameter(i, static_cast<float>((i * 7 + seed) % (m + 1)) / m);
    }
}

// Shows the container that holds parameter index.
void showContainerOf(testhost::Recorder& host, int index) {
    // shownFrame reads window pixels, so a control's container must be on screen before it is
    // judged. Panels and pages switch separately, so a click here replaces one of the two and
    // leaves the other. Callers idle afterwards, before they look at pixels.
    switch (placeOf(index).container) {
        case 0:
            host.click(kManualTab);
            break;
        case 1:
            host.click(kGlobalTab);
            break;
        case 2:
            host.click(kUpperTab);
            break;
        case 3:
            host.click(kLowerTab);
            break;
        default:
            host.click(kPedalTab);
            break;
    }
}

// A host asks for the size to make its parent window, so the rectangle has to be available while
// no window exists.
TEST_F(EditorTest, TheWindowIs620By440BeforeTheFirstOpen) {
    ERect* r = nullptr;
    ASSERT_EQ(effect->dispatcher(effEditGetRect, 0, 0, &r, 0.0f), 1);
    EXPECT_EQ(r->top, 0);
    EXPECT_EQ(r->left, 0);
    EXPECT_EQ(r->bottom, 440);
    EXPECT_EQ(r->right, 620);
    EXPECT_TRUE(effect->getAeffect()->flags & effFlagsHasEditor);
}

TEST_F(EditorTest, OpenShowsEveryControlAtItsStoredValue) {
    storeProgram(*effect, 3);
    effect->setParameter(2, 1.0f);          // Upper H1 fully out
    effect->setParameter(12, 2.0f / 8.0f);  // voice 1 at H1
    open();
    // Both controls are on the Upper page, which a fresh window shows, so no tab is needed yet. A
    // value of 2 / 8 gives step floor(0.25 x 9) = 2.
    EXPECT_EQ(shownFrame(2), 24);
    EXPECT_EQ(shownFrame(12), 2);
    for (int i = 0; i < 74; ++i) {
        showContainerOf(host, i);
        ed()->idle();
        // Frame f of a strip stands for step f, so the frame recognised in the pixels must equal
        // the stored step.
        EXPECT_EQ(shownFrame(i), step(i, effect->getParameter(i))) << "parameter " << i;
    }
}

TEST_F(EditorTest, TheBackgroundStripIsAlwaysVisible) {
    open();
    CBitmap background(editor::kBackgroundBitmap);
    auto stripShown = [&] {
        for (int y = 145; y < 196; ++y)
            for (int x = 0; x < 620; ++x) {
                // The tabs draw their own frames over the background here, so these pixels may
                // differ from the bitmap.
                if (editor::kPageTabsRect.contains({x, y}) || editor::kPanelTabsRect.contains({x, y}))
                    continue;
                const std::uint8_t* p = background.row(y) + 3 * x;
                // Bitmap rows hold three bytes a pixel; they are packed with the first byte
                // lowest, the order host.pixel returns.
                if (host.pixel(x, y) != static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16))
                    return false;
            }
        return true;
    };
    EXPECT_TRUE(stripShown());
    // Switching both a panel and a page redraws the areas around the strip, which must come
    // through unchanged.
    host.click(kGlobalTab);
    host.click(kPedalTab);
    ed()->idle();
    EXPECT_TRUE(stripShown());
}

TEST_F(EditorTest, PullingUpperH1ToTheBottomStoresOneAndTheHostRecordsOne) {
    open();
    // Layout rectangles are relative to their container, so a control on a page is shifted down by
    // kPageTop to get window coordinates.
    const CRect bar = placeOf(2).row.rect.moved(0, editor::kPageTop);
    host.press({bar.left + 10, bar.top + 3});
    // The bottom edge is exclusive, so bottom - 1 is the last row that still belongs to the bar.
    host.move({bar.left + 10, bar.bottom - 1});
    host.release({bar.left + 10, bar.bottom - 1});
    ed()->idle();
    EXPECT_EQ(effect->getParameter(2), 1.0f);
    auto automated = host.only({audioMasterAutomate});
    ASSERT_FALSE(automated.empty());
    // The drag may report values on its way down; just the last one has to be the full 1.0.
    EXPECT_EQ(automated.back(), (testhost::Call{audioMasterAutomate, 2, 1.0f}));
    EXPECT_EQ(shownFrame(2), 24);
    auto edits = host.only({audioMasterBeginEdit, audioMasterEndEdit});
    // The whole gesture must be bracketed by one begin and one end, however many values were sent
    // between them.
    EXPECT_EQ(edits,
              (std::vector<testhost::Call>{{audioMasterBeginEdit, 2, 0.0f}, {audioMasterEndEdit, 2, 0.0f}}));
}

TEST_F(EditorTest, AKnobBetweenStepsStoresTheLowerStepAndTheHostTheValueSent) {
    effect->setParameter(41, 0.5f);  // step 31
    open();
    // Panels start at the window's origin, so this rectangle needs no shift, unlike those on the
    // pages.
    const CRect k = placeOf(41).row.rect;
    host.press({k.left + 16, k.top + 16});
    host.move({k.left + 19, k.top + 16});  // 3 of 200 pixels: 0.515
    host.release({k.left + 19, k.top + 16});
    ed()->idle();
    auto automated = host.only({audioMasterAutomate});
    // A single message means that neither the press nor the release sent a value of its own.
    ASSERT_EQ(automated.size(), 1u);
    EXPECT_EQ(automated[0].index, 41);
    EXPECT_FLOAT_EQ(automated[0].opt, 0.515f);
    EXPECT_EQ(effect->getParameter(41), 32.0f / 62.0f);  // floor(0.515 x 63) = 32
    // The effect hands its quantised value back to the editor, so after the idle the control rests
    // on the stored step and not on the 0.515 that was dragged to.
    EXPECT_EQ(ed()->getControl(41)->getValue(), 32.0f / 62.0f);
    EXPECT_EQ(shownFrame(41), 32);
}

TEST_F(EditorTest, EveryControlKindChangesItsParameter) {
    open();
    struct Case {
        int index;
        CPoint at;  // where to click, in the control
        float stored;
    };
    // The points are relative to the control, and all four controls are on the Upper page. For the
    // percussion mode, y = 57 with 26 pixels a position falls in position 2 of 0..3, hence 2 / 3.
    const Case cases[] = {
        {11, {10, 26 * 2 + 5}, 2.0f / 3},  // percussion mode: HIGH NOTE
        {12, {10, 22 * 4 + 5}, 4.0f / 8},  // voice 1 at H3 (197 / 9 = 21.9 a mark)
        {10, {7, 25}, 1.0f},               // percussion on
        {19, {16, 16}, 0.5f},              // a click on a knob without moving keeps its value
    };
    for (const Case& c : cases) {
        // Starting from 0 makes the expected value proof that the click worked. The knob starts at
        // 0.5 instead, because its case checks that the value stays.
        effect->setParameter(c.index, 0.0f);
        if (c.index == 19) effect->setParameter(19, 0.5f);
        // Values set through the effect reach the controls at idle, so without this the click
        // would act on a control still holding its old value.
        ed()->idle();
        const CRect r = placeOf(c.index).row.rect.moved(0, editor::kPageTop);
        host.click({r.left + c.at.x, r.top + c.at.y});
        ed()->idle();
        EXPECT_EQ(effect->getParameter(c.index), c.stored) << c.index;
        EXPECT_EQ(shownFrame(c.index), step(c.index, c.stored)) << c.index;
    }
}

TEST_F(EditorTest, AutomationOfAHiddenPageShowsWhenThePageIsShown) {
    open();
    host.click(kPedalTab);
    ed()->idle();
    auto pedal = host.snapshot();
    effect->setParameter(25, 18.0f / 24.0f);  // lower H4
    ed()->idle();
    // The new value belongs to a control on the hidden Lower page, so not one pixel of the window
    // may change.
    EXPECT_EQ(host.snapshot(), pedal);
    host.click(kLowerTab);
    ed()->idle();
    EXPECT_EQ(shownFrame(25), 18);
}

TEST_F(EditorTest, AProgramChangeMovesEveryControlWhileOpenAndNoneWhileClosed) {
    open();
    storeProgram(*effect, 5);
    ed()->idle();
    // Values are compared for every control, but pixels for just one below, since controls in
    // hidden containers draw nothing to judge.
    for (int i = 0; i < 74; ++i) EXPECT_EQ(ed()->getControl(i)->getValue(), effect->getParameter(i)) << i;
    EXPECT_EQ(shownFrame(0), step(0, effect->getParameter(0)));

    ed()->close();
    storeProgram(*effect, 11);  // no control exists to move
    open();
    // The new window's controls have to be filled from the effect's stored values, as the second
    // program arrived while there were none.
    for (int i = 0; i < 74; ++i) EXPECT_EQ(ed()->getControl(i)->getValue(), effect->getParameter(i)) << i;
    EXPECT_EQ(shownFrame(0), step(0, effect->getParameter(0)));
}

TEST_F(EditorTest, ValuesGivenToAClosedEditorNeverReachTheNextWindow) {
    // 0.25 is exactly step 6 of 24, so quantising leaves it unchanged, and it differs clearly from
    // the 0.875 sent below.
    effect->setParameter(3, 0.25f);
    // What the plug-in would never send, to see where the next window's value comes from.
    for (int i = -2; i < 80; ++i) ed()->setParameter(i, 0.875f);
    // 4096 is the panel tabs' number, so this tries to make the next window start on the other
    // panel.
    ed()->setParameter(4096, 1.0f);
    open();
    EXPECT_EQ(ed()->getControl(3)->getValue(), 0.25f);
    EXPECT_EQ(shownFrame(3), 6);
}

TEST_F(EditorTest, PressingTheShownTabChangesNothing) {
    open();
    host.click(kManualTab);
    host.click(kUpperTab);
    // The count is taken after the clicks, so the comparison shows whether they left anything for
    // the idle to draw.
    auto shown = host.surface->shownRegions;
    ed()->idle();
    EXPECT_EQ(host.surface->shownRegions, shown);  // nothing to redraw
    EXPECT_EQ(ed()->getCurrentPanel(), 0);
    EXPECT_EQ(ed()->getCurrentPage(), 0);
    EXPECT_EQ(host.count(audioMasterAutomate), 0);
}

TEST_F(EditorTest, TabsSwitchPanelsAndPagesAndKeepTheHiddenOnesControls) {
    open();
    effect->setParameter(0, 9.0f / 24);
    // No idle comes between the new value and this click, so the value has to reach a control
    // whose page is already hidden.
    host.click(kPedalTab);
    ed()->idle();
    EXPECT_EQ(ed()->getCurrentPage(), 2);
    // Three pages spread over 0..1 put page 2 at 2 / 2.
    EXPECT_EQ(ed()->getPageTabs()->getValue(), 1.0f);
    EXPECT_EQ(ed()->getPageTabs()->shownFrame(), 2);  // PEDAL lit
    // The page leaves the frame but is not destroyed: its controls can still be read below.
    EXPECT_FALSE(ed()->getFrame()->isChild(ed()->getPage(0)));
    EXPECT_EQ(ed()->getControl(0)->getValue(), 9.0f / 24);
    host.click(kGlobalTab);
    ed()->idle();
    EXPECT_EQ(ed()->getCurrentPanel(), 1);
    EXPECT_EQ(ed()->getPanelTabs()->shownFrame(), 1);
    EXPECT_EQ(shownFrame(72), step(72, effect->getParameter(72)));
    // The tabs are no parameters: the host hears only the edit notifications.
    EXPECT_EQ(host.count(audioMasterAutomate), 0);
    EXPECT_EQ(host.only({audioMasterBeginEdit}),
              (std::vector<testhost::Call>{{audioMasterBeginEdit, 4097, 0.0f},
                                           {audioMasterBeginEdit, 4096, 0.0f}}));
}

TEST_F(EditorTest, ControlClickOnThePageTabsSelectsUpper) {
    open();
    for (CPoint tab : {kLowerTab, kPedalTab}) {
        host.click(tab);
        ed()->idle();
        // A plain second click on the lit tab would change nothing, so the return to page 0 comes
        // from the Control key alone, wherever on the tabs it is clicked.
        host.click(tab, kLButton | kControl);
        ed()->idle();
        EXPECT_EQ(ed()->getCurrentPage(), 0);
        EXPECT_EQ(ed()->getPageTabs()->shownFrame(), 0);
    }
}

TEST_F(EditorTest, EveryOpenStartsAtUpperAndManual) {
    storeProgram(*effect, 1);
    open();
    auto first = host.snapshot();
    host.click(kLowerTab);
    host.click(kGlobalTab);
    ed()->close();
    EXPECT_EQ(host.surface, nullptr);
    open();
    EXPECT_EQ(ed()->getCurrentPage(), 0);
    EXPECT_EQ(ed()->getCurrentPanel(), 0);
    // The parameters did not change in between, so any differing pixel would come from a tab
    // choice that outlived the close.
    EXPECT_EQ(host.snapshot(), first);
}

TEST_F(EditorTest, UpperAndLowerPagesAreBoundToTheirOwnParameters) {
    open();
    effect->setParameter(0, 0.0f);
    effect->setParameter(20, 0.0f);
    // Both pages are built from the same rows and their bars share one place, so a mix-up of the
    // index offset would show as the wrong parameter moving.
    const CRect bar = placeOf(0).row.rect.moved(0, editor::kPageTop);
    host.drag({bar.left + 5, bar.top}, {bar.left + 5, bar.bottom - 1});
    ed()->idle();
    EXPECT_EQ(effect->getParameter(0), 1.0f);
    EXPECT_EQ(effect->getParameter(20), 0.0f);
    EXPECT_EQ(ed()->getControl(20)->getValue(), 0.0f);
    // The other direction: a change to the hidden Lower bar must leave the visible Upper one at
    // frame 24.
    effect->setParameter(20, 0.5f);
    ed()->idle();
    EXPECT_EQ(ed()->getControl(0)->getValue(), 1.0f);
    EXPECT_EQ(shownFrame(0), 24);
}

TEST_F(EditorTest, NoPixelOfTheKnobKeyEverReachesTheWindow) {
    open();
    const CPoint panels[] = {kManualTab, kGlobalTab}, pages[] = {kUpperTab, kLowerTab, kPedalTab};
    // Each of the 63 knob steps is drawn once. Taking s modulo 2 and modulo 3 runs through all six
    // pairs of panel and page: s = 7 shows Global with Lower.
    for (int s = 0; s <= 62; ++s) {
        for (int i = 0; i < 74; ++i)
            if (StoringEffect::maxStep(i) == 62) effect->setParameter(i, s / 62.0f);
        host.click(panels[s % 2]);
        host.click(pages[s % 3]);
        ed()->idle();
        ASSERT_EQ(countKeyPixels(), 0) << "knobs at step " << s;
    }
}

}  // namespace
