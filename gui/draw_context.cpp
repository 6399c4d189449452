/*
 * Copies a bitmap part into the frame buffer, moved by the current origin. All clipping happens
 * once, up front, so the row loops need no bounds tests.
 */
#include "gui/draw_context.h"

#include <cstring>

void CDrawContext::copyFrom(const CBitmap& bitmap, const CRect& dest, CPoint source, bool transparent) {
    CRect target = dest.moved(offset.x, offset.y);
    // The part of the bitmap that exists, placed where it lands.
    CRect available = CRect(0, 0, bitmap.getWidth(), bitmap.getHeight())
                          .moved(target.left - source.x, target.top - source.y);
    // A source beyond the bitmap's edge is cut here too, so a frame that does not exist draws
    // nothing.
    CRect area = target.intersected(clip).intersected(buffer.bounds()).intersected(available);
    if (area.isEmpty()) return;
    // Whatever was clipped off the left or top is skipped in the source as well: a target at -5
    // starts 5 pixels further in.
    int sx = source.x + (area.left - target.left);
    int sy = source.y + (area.top - target.top);
    std::size_t bytes = static_cast<std::size_t>(area.width()) * 3;
    bool keyed = transparent && bitmap.usesTransparentColor();
    CColor key = bitmap.getTransparentColor();
    for (int y = 0; y < area.height(); ++y) {
        const std::uint8_t* from = bitmap.row(sy + y) + sx * 3;
        std::uint8_t* to = buffer.row(area.top + y) + area.left * 3;
        if (!keyed) {
            std::memcpy(to, from, bytes);
            continue;
        }
        for (int x = 0; x < area.width(); ++x, from += 3, to += 3) {
            if (from[0] == key.blue && from[1] == key.green && from[2] == key.red) continue;
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
}
