// A film strip or picture from the plug-in's own resources, shared by the
// views that draw it (reference counted).
#pragma once

#include "gui/bitmap_resource.h"
#include "gui/geometry.h"
#include "gui/reference_counter.h"

class CBitmap : public CReferenceCounter {
public:
    // Loads that bitmap resource; one that cannot be loaded is 0 x 0.
    explicit CBitmap(long resourceId);
    // A bitmap over pixels owned by someone else (tests).
    explicit CBitmap(const gui::BitmapPixels& pixels) : pixels(pixels) { ++live; }
    ~CBitmap() override { --live; }
    // Bitmaps in existence, for leak checks (user-interface thread only).
    static int liveCount() { return live; }

    int getWidth() const { return pixels.width; }
    int getHeight() const { return pixels.height; }

    // The colour that transparent drawing leaves out.
    void setTransparentColor(CColor color) {
        transparentColor = color;
        hasTransparentColor = true;
    }
    CColor getTransparentColor() const { return transparentColor; }
    bool usesTransparentColor() const { return hasTransparentColor; }

    const std::uint8_t* row(int y) const { return pixels.topRow + pixels.stride * y; }

private:
    gui::BitmapPixels pixels;
    CColor transparentColor{};
    bool hasTransparentColor = false;
    static inline int live = 0;
};
