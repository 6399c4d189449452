// The cabinet's window inside its plug-in, on the headless back end: it
// shows every stored value with the right frame of its strip, the mouse
// changes the parameters with the host told, and the host's changes and a
// MIDI speed switch reach the controls at the next idle.
#include "rotary_editor/rotary_editor.h"

#include <gtest/gtest.h>

#include "gui/anim_knob.h"
#include "gui/bitmap.h"
#include "gui/on_off_button.h"
#include "gui/switches.h"
#include "plugin/rotary_plugin.h"
#include "rotary_editor/rotary_layout.h"
#include "tests/gui/test_host.h"

namespace {

using namespace rotary_editor;

// Finds the row by its parameter index, so the order of the table doesn't matter. A missing row
// records a failure without ending the test; the first row is returned only so that the reference
// stays valid.
const ControlRow& rowOf(int index) {
    for (const ControlRow& row : kControls)
        if (row.index == index) return row;
    ADD_FAILURE() << "no control for " << index;
    return kControls[0];
}

// Turns an offset from the control's top left corner into a window position, which is what the
// mouse calls take.
CPoint inside(int index, int x, int y) {
    const CRect r = controlRect(rowOf(index));
    return {r.left + x, r.top + y};
}

class RotaryEditorTest : public ::testing::Test {
protected:
    // The plug-in is built by its member initialiser before this body runs, so calls it makes to
    // the host while being constructed come before the user pointer is set.
    RotaryEditorTest() { aeffect()->user = &host; }
    // The recorder is destroyed only after this body, so it can still take calls made while
    // closing.
    ~RotaryEditorTest() override { aeffect()->dispatcher(aeffect(), effClose, 0, 0, nullptr, 0.0f); }

    AEffect* aeffect() { return plugin->getAeffect(); }
    VstIntPtr dispatch(VstInt32 opcode, VstIntPtr value = 0, void* ptr = nullptr) {
        return aeffect()->dispatcher(aeffect(), opcode, 0, value, ptr, 0.0f);
    }
    RotaryEditor* editor() { return plugin->rotaryEditor(); }
    // A failed assertion here leaves only this helper, not the test that called it. The idle runs
    // before any test reads pixels.
    void open() {
        ASSERT_EQ(dispatch(effEditOpen), 1);
        ASSERT_NE(host.surface, nullptr);
        dispatch(effEditIdle);
    }
    // The frame the window shows for a control, from its pixels; -1 when
    // they match no frame of its strip.
    int shownFrame(int index) {
        const ControlRow& row = rowOf(index);
        const CRect r = controlRect(row);
        CBitmap* strip = editor()->getControl(index)->getBackground();
        // The frames lie one below the other in the strip, each as high as the control.
        const int frames = strip->getHeight() / r.height();
        for (int f = 0; f < frames; ++f) {
            bool same = true;
            for (int y = 0; y < r.height() && same; ++y)
                for (int x = 0; x < r.width() && same; ++x) {
                    // A strip pixel takes three bytes. Frame f starts f control heights down, so
                    // row y of frame 2 in a control 30 high is strip row 60 + y.
                    const std::uint8_t* s = strip->row(f * r.height() + y) + 3 * x;
                    if (s[0] == 0 && s[1] == 255 && s[2] == 0) continue;  // the knob's key
                    // The first byte goes into the lowest bits: bytes 0x10, 0x20, 0x30 compare as
                    // 0x302010.
                    same = host.pixel(r.left + x, r.top + y) ==
                           static_cast<std::uint32_t>(s[0] | (s[1] << 8) | (s[2] << 16));
                }
            // The lowest matching frame wins, so two identical frames in a strip would both be
            // reported as the first.
            if (same) return f;
        }
        return -1;
    }
    // The frame a control must show for the plug-in's value.
    int expectedFrame(int index) {
        const float v = aeffect()->getParameter(aeffect(), index);
        switch (rowOf(index).kind) {
            case Kind::kSpeedSwitch:
                // The switch rounds to the nearest frame: with three frames, 0.5 gives 0.5 * 2 +
                // 0.5 = 1.5, which is frame 1.
                return static_cast<int>(v * (kSpeedFrames - 1) + 0.5f);
            case Kind::kKnob:
                // The knob cuts off instead of rounding, so only the value 1.0 reaches the last
                // frame.
                return static_cast<int>(v * static_cast<float>(kKnobFrames - 1));
            case Kind::kOnOff:
                break;
        }
        return v == 0.0f ? 0 : 1;
    }
    // Sends one control change on the first MIDI channel and then renders a silent block of 64
    // frames, so frame must be from 0 to 63. The event and its list are locals, which stay alive
    // until the block has been processed.
    void sendController(int number, int value, int frame) {
        VstMidiEvent m{};
        m.type = kVstMidiType;
        m.byteSize = sizeof m;
        m.deltaFrames = frame;
        m.midiData[0] = static_cast<char>(0xB0);
        m.midiData[1] = static_cast<char>(number);
        m.midiData[2] = static_cast<char>(value);
        VstEvents list{};
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<VstEvent*>(&m);
        dispatch(effProcessEvents, 0, &list);
        float in[2][64] = {}, out[2][64] = {};
        float* inputs[2] = {in[0], in[1]};
        float* outputs[2] = {out[0], out[1]};
        aeffect()->processReplacing(aeffect(), inputs, outputs, 64);
    }

    testhost::Recorder host;
    RotaryPlugin* plugin = new RotaryPlugin(testhost::callback);  // effClose deletes it
};

TEST_F(RotaryEditorTest, OpensAtTheFacesSizeWithEveryControlAtItsStoredValue) {
    ERect* r = nullptr;
    ASSERT_EQ(dispatch(effEditGetRect, 0, &r), 1);
    EXPECT_EQ(r->right - r->left, 620);
    EXPECT_EQ(r->bottom - r->top, 330);
    // Gives neighbouring parameters different values, 0.0, 0.7, 0.3, 1.0 and so on, so a control
    // wired to the wrong parameter is likely to show. They are set before the window opens, so
    // opening alone must bring them to the controls.
    for (int i = 0; i < rotary::kNumParams; ++i)
        aeffect()->setParameter(aeffect(), i, static_cast<float>((i * 7) % 11) / 10.0f);
    open();
    for (int i = 0; i < rotary::kNumParams; ++i) {
        ASSERT_NE(editor()->getControl(i), nullptr) << i;
        // Compares with the value read back, not the one sent, since the plug-in may store a
        // neighbouring value that the control table allows.
        EXPECT_EQ(editor()->getControl(i)->getValue(), aeffect()->getParameter(aeffect(), i)) << i;
        EXPECT_EQ(shownFrame(i), expectedFrame(i)) << "parameter " << i;
    }
    int green = 0;
    for (int y = 0; y < host.surface->height; ++y)
        for (int x = 0; x < host.surface->width; ++x) green += host.pixel(x, y) == 0x00ff00u;
    EXPECT_EQ(green, 0) << "the knob's key colour shows";
}

TEST_F(RotaryEditorTest, TheMouseSetsEachKindOfControlAndTheHostHearsIt) {
    open();
    struct Case {
        int index;
        CPoint at;
        float stored;
    };
    // The three speeds differ from one to the next, so a click that does nothing can't pass on the
    // value left by the case before it.
    const Case cases[] = {
        {rotary::kSpeed, inside(rotary::kSpeed, 10, 5), 0.0f},            // STOP, the top third
        {rotary::kSpeed, inside(rotary::kSpeed, 10, 70), 1.0f},           // FAST, the bottom third
        {rotary::kSpeed, inside(rotary::kSpeed, 10, 40), 0.5f},           // SLOW
        {rotary::kBypass, inside(rotary::kBypass, 7, 25), 1.0f},          // bypass on
        {rotary::kSwitchMode, inside(rotary::kSwitchMode, 7, 25), 1.0f},  // toggle
    };
    for (const Case& c : cases) {
        // Clears the record for each case, so an earlier click can't stand in for a missing
        // report.
        host.calls.clear();
        host.click(c.at);
        dispatch(effEditIdle);
        EXPECT_EQ(aeffect()->getParameter(aeffect(), c.index), c.stored) << c.index;
        EXPECT_EQ(shownFrame(c.index), expectedFrame(c.index)) << c.index;
        const auto automated = host.only({audioMasterAutomate});
        ASSERT_FALSE(automated.empty()) << c.index;
        // More than one report is accepted for a click, but the last must name the clicked
        // parameter.
        EXPECT_EQ(automated.back().index, c.index);
    }
    // A knob dragged to the right turns up; the drag is one edit.
    host.calls.clear();
    const float before = aeffect()->getParameter(aeffect(), rotary::kDrive);
    // The drag goes 20 pixels to the right at a constant height, so only the horizontal movement
    // can turn the knob.
    host.press(inside(rotary::kDrive, 16, 16));
    host.move(inside(rotary::kDrive, 36, 16));
    host.release(inside(rotary::kDrive, 36, 16));
    dispatch(effEditIdle);
    EXPECT_GT(aeffect()->getParameter(aeffect(), rotary::kDrive), before);
    EXPECT_EQ(shownFrame(rotary::kDrive), expectedFrame(rotary::kDrive));
    const auto edits = host.only({audioMasterBeginEdit, audioMasterEndEdit});
    // The whole list is compared, so a second begin or end, a wrong order or another parameter's
    // index fails.
    EXPECT_EQ(edits, (std::vector<testhost::Call>{{audioMasterBeginEdit, rotary::kDrive, 0.0f},
                                                  {audioMasterEndEdit, rotary::kDrive, 0.0f}}));
}

TEST_F(RotaryEditorTest, HostChangesAndMidiSwitchesReachTheControlsAtIdle) {
    open();
    aeffect()->setParameter(aeffect(), rotary::kHornFast, 0.75f);
    aeffect()->setParameter(aeffect(), rotary::kSpeed, 1.0f);
    // Guards the check after the idle: if the control already held 0.75, that check would prove
    // nothing.
    EXPECT_NE(editor()->getControl(rotary::kHornFast)->getValue(), 0.75f) << "moved before the idle";
    dispatch(effEditIdle);
    EXPECT_EQ(editor()->getControl(rotary::kHornFast)->getValue(),
              aeffect()->getParameter(aeffect(), rotary::kHornFast));
    EXPECT_EQ(shownFrame(rotary::kSpeed), 2);
    // The modulation wheel in its middle third stops the rotors: the switch
    // follows, and the host hears the new value.
    host.calls.clear();
    // The speed was set to 1.0 above, so the 0.0 expected below can only come from this event.
    sendController(1, 64, 10);
    dispatch(effEditIdle);
    EXPECT_EQ(aeffect()->getParameter(aeffect(), rotary::kSpeed), 0.0f);
    EXPECT_EQ(shownFrame(rotary::kSpeed), 0);
    const auto automated = host.only({audioMasterAutomate});
    // Exactly one report: the switch following at idle must not send the host a second one.
    ASSERT_EQ(automated.size(), 1u);
    EXPECT_EQ(automated[0], (testhost::Call{audioMasterAutomate, rotary::kSpeed, 0.0f}));
    // A program change moves every control.
    dispatch(effSetProgram, 3);
    dispatch(effEditIdle);
    for (int i = 0; i < rotary::kNumParams; ++i)
        EXPECT_EQ(editor()->getControl(i)->getValue(), aeffect()->getParameter(aeffect(), i)) << i;
    EXPECT_EQ(shownFrame(rotary::kSpeed), 2);
}

}  // namespace
