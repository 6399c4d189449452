// A bare editor with a headless frame and synthetic film strips whose every
// pixel tells which frame it came from: blue = frame, green = 10 + x,
// red = 20 + y within the frame.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "gui/anim_knob.h"
#include "gui/gui_editor.h"
#include "gui/headless_backend.h"
#include "gui/on_off_button.h"
#include "gui/switches.h"
#include "tests/gui/test_host.h"
#include "vsteditor/aeff_gui_editor.h"

class Strip {
public:
    Strip(int width, int frameHeight, int frames, bool keyedFirstColumn = false)
        : stride((width * 3 + 3) & ~3), bytes(static_cast<std::size_t>(stride) * frameHeight * frames) {
        for (int y = 0; y < frameHeight * frames; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = &bytes[y * stride + x * 3];
                bool key = keyedFirstColumn && x == 0 && (y / frameHeight) % 2 == 1;
                p[0] = key ? 0 : static_cast<std::uint8_t>(y / frameHeight);
                p[1] = key ? 255 : static_cast<std::uint8_t>(10 + x);
                p[2] = key ? 0 : static_cast<std::uint8_t>(20 + y % frameHeight);
            }
        pixels = {width, frameHeight * frames, bytes.data(), stride};
    }
    ~Strip() {
        for (CBitmap* b : made) b->forget();
    }
    // A new bitmap over the strip; the strip keeps the creator's reference.
    CBitmap* bitmap() {
        made.push_back(new CBitmap(pixels));
        return made.back();
    }

private:
    std::vector<CBitmap*> made;
    int stride;
    std::vector<std::uint8_t> bytes;
    gui::BitmapPixels pixels;
};

// One colour all over.
class Solid {
public:
    Solid(int width, int height, std::uint32_t bgr)
        : stride((width * 3 + 3) & ~3), bytes(static_cast<std::size_t>(stride) * height) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    bytes[y * stride + x * 3 + c] = static_cast<std::uint8_t>(bgr >> (8 * c));
        pixels = {width, height, bytes.data(), stride};
    }
    ~Solid() {
        if (made) made->forget();
    }
    // The bitmap over it; the solid keeps the creator's reference.
    CBitmap* bitmap() { return made = new CBitmap(pixels); }

private:
    CBitmap* made = nullptr;
    int stride;
    std::vector<std::uint8_t> bytes;
    gui::BitmapPixels pixels;
};

struct ListenerLog : CControlListener {
    std::vector<std::pair<long, float>> changes;
    void valueChanged(CControl* control) override {
        changes.emplace_back(control->getTag(), control->getValue());
    }
    std::vector<float> values() const {
        std::vector<float> v;
        for (auto& c : changes) v.push_back(c.second);
        return v;
    }
};

class TestEditor : public GUIEditor {
public:
    using GUIEditor::GUIEditor;
    void makeFrame(CRect size) { frame = new CFrame(size, nullptr, this); }
    void dropFrame() {
        if (frame) frame->forget();
        frame = nullptr;
    }
};

class ToolkitTest : public ::testing::Test {
protected:
    static constexpr CRect kWindow{0, 0, 300, 250};

    ToolkitTest() {
        effect.getAeffect()->user = &host;
        editor = AEffGUIEditor::attach<TestEditor>(&effect);  // the effect owns it
        editor->makeFrame(kWindow);
        frame()->setBackground(backgroundStrip.bitmap());
        editor->setKnobMode(kLinearMode);
    }
    ~ToolkitTest() override { editor->dropFrame(); }

    CFrame* frame() { return editor->getFrame(); }
    gui::HeadlessBackend& backend() { return static_cast<gui::HeadlessBackend&>(frame()->getBackend()); }
    // Adds view to the frame, which takes the reference.
    template <typename View>
    View* add(View* view) {
        frame()->addView(view);
        return view;
    }
    // Which frame of a synthetic strip the window shows at (x, y).
    int frameAt(int x, int y) { return static_cast<int>(host.pixel(x, y) & 0xff); }

    testhost::Recorder host;
    AudioEffect effect{testhost::callback, 1, 1};
    TestEditor* editor;
    ListenerLog listener;
    static constexpr std::uint32_t kBackground = 0x406080;
    Solid backgroundStrip{300, 250, kBackground};
};
