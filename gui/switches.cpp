/*
 * Turns a mouse position along one axis into a stepped value from 0 to 1, and that value into a
 * film strip frame. A press opens an edit, moves follow the mouse, and the release closes it.
 */
#include "gui/switches.h"

// At least 2 positions are kept because follow divides by positions - 1.
CSwitchBase::CSwitchBase(const CRect& size, CControlListener* listener, long tag, int frames, int frameHeight,
                         int positions, CBitmap* bitmap, CPoint offset)
    : CControl(size, listener, tag, bitmap),
      frames(frames),
      frameHeight(frameHeight),
      positions(positions > 1 ? positions : 2),
      offset(offset) {
    defaultValue = 0.0f;
}

int CSwitchBase::shownFrame() const {
    // With 4 positions, 0.5 gives 1.5 + 0.5 = 2; a strip of 2 frames then shows its last, 1.
    int frame = static_cast<int>(boundedValue() * (positions - 1) + 0.5f);
    return frame < frames ? frame : frames - 1;
}

void CSwitchBase::draw(CDrawContext& context) {
    if (background) context.copyFrom(*background, size, {0, shownFrame() * frameHeight}, transparent);
    setDirty(false);
}

void CSwitchBase::follow(CPoint where) {
    double length = positionLength();
    // With 4 positions of length 20, 45 along gives 2, so the value is 2/3.
    int position = length > 0 ? static_cast<int>(along(where) / length) : 0;
    float newValue = static_cast<float>(position) / static_cast<float>(positions - 1);
    // A drag can leave the switch at either end.
    newValue = newValue < 0.0f ? 0.0f : (newValue > 1.0f ? 1.0f : newValue);
    if (newValue == drawnValue) return;
    value = newValue;
    report();
}

MouseAnswer CSwitchBase::onMouseDown(CPoint where, long buttons) {
    if (!isLeftPress(buttons)) return MouseAnswer::kIgnored;
    // Comes before beginEdit, since a handled press gets no release to end the edit.
    if (takeDefaultValue(buttons)) return MouseAnswer::kHandled;
    beginEdit();
    follow(where);
    return MouseAnswer::kTracking;
}

void CSwitchBase::onMouseMoved(CPoint where, long buttons) {
    if (isLeftPress(buttons)) follow(where);
}

void CSwitchBase::onMouseUp(CPoint /*where*/, long /*buttons*/) { endEdit(); }
