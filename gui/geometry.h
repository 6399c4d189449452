// Points, rectangles and colours of the toolkit. Rectangles are (left, top,
// right, bottom) with right and bottom exclusive.
#pragma once

#include <algorithm>
#include <cstdint>

struct CPoint {
    int x = 0;
    int y = 0;

    constexpr CPoint() = default;
    constexpr CPoint(int x, int y) : x(x), y(y) {}
    friend constexpr bool operator==(const CPoint&, const CPoint&) = default;
};

struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr CRect() = default;
    constexpr CRect(int left, int top, int right, int bottom)
        : left(left), top(top), right(right), bottom(bottom) {}

    // Left 10 and right 30 cover pixels 10 to 29, so the width is 20; crossed edges give a
    // negative width.
    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
    constexpr bool isEmpty() const { return right <= left || bottom <= top; }
    constexpr bool contains(CPoint p) const {
        // Of two rectangles side by side, only the right one holds a point on the shared edge.
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    constexpr CRect moved(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    // Rectangles that lie apart give crossed edges, not zeros: 0 to 10 and 20 to 30 give left 20,
    // right 10. Test isEmpty before using the size.
    constexpr CRect intersected(const CRect& o) const {
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                std::min(bottom, o.bottom)};
    }
    constexpr CRect united(const CRect& o) const {
        // An empty rectangle adds nothing; without these tests a default one would stretch the
        // result to the origin.
        if (isEmpty()) return o;
        if (o.isEmpty()) return *this;
        return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
                std::max(bottom, o.bottom)};
    }
    // Rectangles that merely touch at an edge do not intersect.
    constexpr bool intersects(const CRect& o) const { return !intersected(o).isEmpty(); }
    friend constexpr bool operator==(const CRect&, const CRect&) = default;
};

struct CColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend constexpr bool operator==(const CColor&, const CColor&) = default;
};

// Mouse buttons and modifier keys, as one word with every event.
enum MouseButtons : long {
    kLButton = 1 << 0,
    kMButton = 1 << 1,
    kRButton = 1 << 2,
    kShift = 1 << 3,
    kControl = 1 << 4,
    kAlt = 1 << 5,
    kApple = 1 << 6,
};
// Masking with this lets takeDefaultValue demand Control and no other modifier.
constexpr long kModifierKeys = kShift | kControl | kAlt | kApple;
