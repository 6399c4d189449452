// An organ editor opened headless in a recording host, with helpers that
// compare what the window shows with the film strips.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "editor/editor_layout.h"
#include "gui/headless_backend.h"
#include "tests/editor/editor_places.h"
#include "tests/editor/storing_effect.h"
#include "tests/gui/test_host.h"

namespace edtest {

class EditorTest : public ::testing::Test {
protected:
    EditorTest() { effect->getAeffect()->user = &host; }

    OrganEditor* ed() { return effect->organEditor(); }
    void open() {
        ASSERT_TRUE(ed()->open(nullptr));
        ASSERT_NE(host.surface, nullptr);
        ed()->idle();
    }
    gui::HeadlessBackend& backend() {
        return static_cast<gui::HeadlessBackend&>(ed()->getFrame()->getBackend());
    }
    // The frame a strip's control shows, judged from the window's pixels;
    // -1 when they match no frame of its strip.
    int shownFrame(int index) {
        Placed p = placeOf(index);
        CBitmap* strip = ed()->getControl(index)->getBackground();
        for (int f = 0; f < p.row.frames; ++f)
            if (showsFrame(p, *strip, f)) return f;
        return -1;
    }
    bool showsFrame(const Placed& p, const CBitmap& strip, int f) {
        const CRect r = p.row.rect.moved(p.origin.x, p.origin.y);
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x) {
                const std::uint8_t* s = strip.row(f * p.row.frameHeight + y) + 3 * x;
                if (s[0] == 0 && s[1] == 255 && s[2] == 0) continue;  // the knob's key
                std::uint32_t want = s[0] | (s[1] << 8) | (s[2] << 16);
                if (host.pixel(r.left + x, r.top + y) != want) return false;
            }
        return true;
    }
    static int step(int index, float value) {
        return static_cast<int>(std::lround(value * StoringEffect::maxStep(index)));
    }
    int countKeyPixels() {
        int n = 0;
        for (int y = 0; y < host.surface->height; ++y)
            for (int x = 0; x < host.surface->width; ++x) n += host.pixel(x, y) == 0x00ff00u;
        return n;
    }

    testhost::Recorder host;
    std::unique_ptr<StoringEffect> effect = std::make_unique<StoringEffect>(testhost::callback);
};

}  // namespace edtest
