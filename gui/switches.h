// Multi-position switches: a film strip with one frame per position, the
// position chosen by where the mouse is along the switch.
#pragma once

#include "gui/control.h"

// Shared by both directions; only the axis differs.
class CSwitchBase : public CControl {
public:
    // frames of height frameHeight stacked in bitmap; positions to choose
    // from. offset is the control's own corner in its container; frames
    // always come from the strip's left edge.
    CSwitchBase(const CRect& size, CControlListener* listener, long tag, int frames, int frameHeight,
                int positions, CBitmap* bitmap, CPoint offset);

    void draw(CDrawContext& context) override;
    MouseAnswer onMouseDown(CPoint where, long buttons) override;
    void onMouseMoved(CPoint where, long buttons) override;
    void onMouseUp(CPoint where, long buttons) override;

    // The frame shown for the current value: round(v x (positions - 1)).
    int shownFrame() const;
    CPoint getOffset() const { return offset; }

protected:
    // Distance of where from the switch's start along its axis, and the
    // length of one position.
    virtual double along(CPoint where) const = 0;
    virtual double positionLength() const = 0;
    void follow(CPoint where);

    int frames;
    int frameHeight;
    int positions;
    CPoint offset;
};

class CVerticalSwitch : public CSwitchBase {
public:
    using CSwitchBase::CSwitchBase;

protected:
    double along(CPoint where) const override { return where.y - size.top; }
    // The frame's height split into the positions.
    double positionLength() const override { return static_cast<double>(frameHeight) / positions; }
};

class CHorizontalSwitch : public CSwitchBase {
public:
    using CSwitchBase::CSwitchBase;

protected:
    double along(CPoint where) const override { return where.x - size.left; }
    // The bitmap's width split into the positions.
    double positionLength() const override {
        return static_cast<double>(background ? background->getWidth() : size.width()) / positions;
    }
};
