// How views are drawn: rectangular copies from bitmaps into the frame
// buffer, clipped, opaque or leaving out a bitmap's transparent colour.
// Views only say what to copy and where.
#pragma once

#include "gui/bitmap.h"
#include "gui/frame_buffer.h"

class CDrawContext {
public:
    explicit CDrawContext(gui::FrameBuffer& buffer) : buffer(buffer), clip(buffer.bounds()) {}

    // Copies the part of bitmap starting at source into dest (in the current
    // coordinates); with transparent set, pixels of the bitmap's transparent
    // colour are left out.
    void copyFrom(const CBitmap& bitmap, const CRect& dest, CPoint source, bool transparent);

    // Frame coordinates of the current coordinates' origin.
    CPoint getOffset() const { return offset; }
    CRect getClip() const { return clip; }

    // Moves the origin for the life of the scope (a container's children).
    class OriginScope {
    public:
        OriginScope(CDrawContext& context, CPoint by) : context(context), saved(context.offset) {
            context.offset = {saved.x + by.x, saved.y + by.y};
        }
        ~OriginScope() { context.offset = saved; }

    private:
        CDrawContext& context;
        CPoint saved;
    };

    // Narrows the clip to area (current coordinates) for the life of the scope.
    class ClipScope {
    public:
        ClipScope(CDrawContext& context, const CRect& area) : context(context), saved(context.clip) {
            context.clip = saved.intersected(area.moved(context.offset.x, context.offset.y));
        }
        ~ClipScope() { context.clip = saved; }

    private:
        CDrawContext& context;
        CRect saved;
    };

private:
    gui::FrameBuffer& buffer;
    CPoint offset;
    CRect clip;
};
