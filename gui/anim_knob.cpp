#include "gui/anim_knob.h"

#include <cmath>

#include "gui/gui_editor.h"

CAnimKnob::CAnimKnob(const CRect& size, CControlListener* listener, long tag, int frames, int frameHeight,
                     CBitmap* bitmap, CPoint offset)
    : CControl(size, listener, tag, bitmap),
      frames(frames > 1 ? frames : 1),
      frameHeight(frameHeight),
      offset(offset) {
    defaultValue = 0.5f;
}

int CAnimKnob::shownFrame() const {
    // Single precision on purpose: in double, 38 of the 63 stored steps of a
    // 63-frame strip would land one frame low.
    float product = boundedValue() * static_cast<float>(frames - 1);
    return static_cast<int>(product);
}

void CAnimKnob::draw(CDrawContext& context) {
    if (background) context.copyFrom(*background, size, {0, shownFrame() * frameHeight}, transparent);
    setDirty(false);
}

double CAnimKnob::angleOf(CPoint where) const {
    double dx = where.x - (size.left + size.width() / 2.0);
    double dy = where.y - (size.top + size.height() / 2.0);
    return std::atan2(dx, -dy) * (180.0 / 3.14159265358979323846);
}

namespace {

bool onSweep(double degrees) {
    return degrees >= CAnimKnob::kSweepStart && degrees <= CAnimKnob::kSweepStart + CAnimKnob::kSweep;
}

}  // namespace

double CAnimKnob::valueAtAngle(double degrees) const {
    if (onSweep(degrees)) return (degrees - kSweepStart) / kSweep;
    return degrees > 0.0 ? 1.0 : 0.0;
}

double CAnimKnob::valueAtAngle(double degrees, double previousDegrees) const {
    if (onSweep(degrees)) return valueAtAngle(degrees);
    // Below the knob the pointer stops at the end it came to: the end on the
    // side of the previous angle while that was on the sweep, and the end it
    // holds while the mouse stays below. Straight down is no border, so
    // crossing it never jumps to the other end.
    if (onSweep(previousDegrees)) return previousDegrees > 0.0 ? 1.0 : 0.0;
    return dragValue;
}

void CAnimKnob::dragTo(double newValue) {
    dragValue = newValue < 0.0 ? 0.0 : (newValue > 1.0 ? 1.0 : newValue);
    auto v = static_cast<float>(dragValue);
    if (v == drawnValue) return;
    value = v;
    report();
}

MouseAnswer CAnimKnob::onMouseDown(CPoint where, long buttons) {
    if (!isLeftPress(buttons)) return MouseAnswer::kIgnored;
    if (takeDefaultValue(buttons)) return MouseAnswer::kHandled;
    beginEdit();
    // Alt at the start of a drag swaps straight and circular movement.
    int mode = GUIEditor::getKnobMode();
    if (buttons & kAlt) mode = mode == kLinearMode ? kCircularMode : kLinearMode;
    dragMode = mode;
    anchor = where;
    anchorValue = dragValue = boundedValue();
    fine = (buttons & kShift) != 0;
    lastAngle = angleOf(where);
    if (dragMode == kCircularMode) dragTo(valueAtAngle(lastAngle));
    return MouseAnswer::kTracking;
}

void CAnimKnob::onMouseMoved(CPoint where, long buttons) {
    if (!isLeftPress(buttons)) return;
    if (dragMode == kLinearMode) {
        bool nowFine = (buttons & kShift) != 0;
        if (nowFine != fine) {
            // A new range from here on, without a jump.
            fine = nowFine;
            anchor = where;
            anchorValue = dragValue;
        }
        double moved = (where.x - anchor.x) + (anchor.y - where.y);
        dragTo(anchorValue + moved / (fine ? kFineRangePixels : kRangePixels));
        return;
    }
    double angle = angleOf(where);
    if (dragMode == kCircularMode) {
        dragTo(valueAtAngle(angle, lastAngle));
    } else {
        double turn = angle - lastAngle;
        if (turn > 180.0) turn -= 360.0;
        if (turn < -180.0) turn += 360.0;
        dragTo(dragValue + turn / kSweep);
    }
    lastAngle = angle;
}

void CAnimKnob::onMouseUp(CPoint /*where*/, long /*buttons*/) { endEdit(); }
