// A knob drawn from a film strip of its pointer positions, usually with the
// strip's transparent colour letting the panel show around it.
#pragma once

#include "gui/control.h"

// How a knob follows the mouse; one mode for every knob of the process.
enum KnobMode : int {
    kCircularMode = 0,         // the value follows the mouse's angle around the knob
    kRelativCircularMode = 1,  // the value moves by the change of that angle
    kLinearMode = 2,           // the value moves with right and upward mouse movement
};

class CAnimKnob : public CControl {
public:
    // Pixels of movement for the whole range, and with Shift held.
    static constexpr double kRangePixels = 200.0;
    static constexpr double kFineRangePixels = 300.0;
    // The pointer's sweep, clockwise from straight up, in degrees.
    static constexpr double kSweepStart = -150.0;
    static constexpr double kSweep = 300.0;

    CAnimKnob(const CRect& size, CControlListener* listener, long tag, int frames, int frameHeight,
              CBitmap* bitmap, CPoint offset);

    void draw(CDrawContext& context) override;
    MouseAnswer onMouseDown(CPoint where, long buttons) override;
    void onMouseMoved(CPoint where, long buttons) override;
    void onMouseUp(CPoint where, long buttons) override;

    // floor(v x (frames - 1)) formed in single precision, so that a stored
    // step s / (frames - 1) shows frame s.
    int shownFrame() const;
    // The control's own corner, as given; frames start at the strip's left edge.
    CPoint getOffset() const { return offset; }

private:
    // Degrees clockwise from straight up of where around the knob's centre.
    double angleOf(CPoint where) const;
    // The value the pointer takes for the mouse at degrees: the angle's own
    // place on the sweep; below the knob, between the two ends, the nearer
    // end for a press, and for a move from previousDegrees the end that the
    // drag reached.
    double valueAtAngle(double degrees) const;
    double valueAtAngle(double degrees, double previousDegrees) const;
    void dragTo(double newValue);

    int frames;
    int frameHeight;
    CPoint offset;
    // The drag: its mode, the anchor of linear movement and the unrounded value.
    int dragMode = kLinearMode;
    CPoint anchor;
    double anchorValue = 0.0;
    double dragValue = 0.0;
    double lastAngle = 0.0;
    bool fine = false;
};
