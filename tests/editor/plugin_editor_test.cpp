// The editor inside the real plug-in, reached through the effect record as
// a host reaches it.
#include <gtest/gtest.h>

#include <memory>

#include "editor/organ_editor.h"
#include "gui/anim_knob.h"
#include "plugin/organ_plugin.h"
#include "tests/gui/test_host.h"

namespace {

class PluginEditor : public ::testing::Test {
protected:
    // The user field of the effect record is the host's own; it is set before a test sends its
    // first opcode, so the recorder is in place when the window opens.
    PluginEditor() { aeffect()->user = &host; }
    // The plug-in is a plain pointer because effClose ends its life; deleting it as well would
    // free it twice. The recorder still exists here, since members are destroyed after this body.
    ~PluginEditor() override { aeffect()->dispatcher(aeffect(), effClose, 0, 0, nullptr, 0.0f); }

    AEffect* aeffect() { return plugin->getAeffect(); }
    VstIntPtr dispatch(VstInt32 opcode, VstIntPtr value = 0, void* ptr = nullptr) {
        return aeffect()->dispatcher(aeffect(), opcode, 0, value, ptr, 0.0f);
    }
    OrganEditor* editor() { return plugin->organEditor(); }

    testhost::Recorder host;
    OrganPlugin* plugin = new OrganPlugin(testhost::callback);  // effClose deletes it
};

TEST_F(PluginEditor, ThePlugInRegistersItsEditorAndTheHostOpensIt) {
    EXPECT_TRUE(aeffect()->flags & effFlagsHasEditor);
    ERect* r = nullptr;
    ASSERT_EQ(dispatch(effEditGetRect, 0, &r), 1);
    EXPECT_EQ(r->right - r->left, 620);
    EXPECT_EQ(r->bottom - r->top, 440);
    EXPECT_EQ(dispatch(effEditOpen), 1);
    ASSERT_NE(host.surface, nullptr);
    dispatch(effEditIdle);
    EXPECT_GT(host.surface->shownRegions, 0);
    // A host's knob-mode request holds until the next open.
    EXPECT_EQ(aeffect()->dispatcher(aeffect(), effSetEditKnobMode, 0, kCircularMode, nullptr, 0.0f), 1);
    // The knob mode is static, so it belongs to no single editor and would carry over to other
    // windows if opening did not set it back to linear.
    EXPECT_EQ(GUIEditor::getKnobMode(), kCircularMode);
    dispatch(effEditClose);
    EXPECT_EQ(host.surface, nullptr);
    dispatch(effEditOpen);
    EXPECT_EQ(GUIEditor::getKnobMode(), kLinearMode);
}

TEST_F(PluginEditor, HostChangesReachTheControlsAsTheStoredValue) {
    // Set before the window exists, so this value must be picked up by the open; the two below
    // arrive while it is open and need the idle.
    aeffect()->setParameter(aeffect(), 2, 0.5f);
    dispatch(effEditOpen);
    // 0.49 on a 25-step drawbar is step 12 of 24: 0.5 stored.
    aeffect()->setParameter(aeffect(), 3, 0.49f);
    aeffect()->setParameter(aeffect(), 41, 0.515f);
    dispatch(effEditIdle);
    EXPECT_EQ(editor()->getControl(2)->getValue(), 0.5f);
    EXPECT_EQ(editor()->getControl(3)->getValue(), 0.5f);
    // The control has to agree with what the plug-in reports back, which is a whole step and not
    // the 0.515 passed in.
    EXPECT_EQ(editor()->getControl(41)->getValue(), aeffect()->getParameter(aeffect(), 41));
    // A program change moves every control.
    dispatch(effSetProgram, 12);
    dispatch(effEditIdle);
    // Comparing with the plug-in's own answers keeps the test independent of what the program
    // contains.
    for (int i = 0; i < 74; ++i)
        EXPECT_EQ(editor()->getControl(i)->getValue(), aeffect()->getParameter(aeffect(), i)) << i;
}

}  // namespace
