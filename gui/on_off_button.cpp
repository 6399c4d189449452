/*
 * Draws one of two stacked frames and flips the value on a left press, which completes the click
 * without tracking.
 */
#include "gui/on_off_button.h"

COnOffButton::COnOffButton(const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap)
    : CControl(size, listener, tag, bitmap) {
    defaultValue = 0.0f;
}

void COnOffButton::draw(CDrawContext& context) {
    // At height 20, the second frame starts at bitmap row 20.
    if (background) context.copyFrom(*background, size, {0, shownFrame() * size.height()}, transparent);
    setDirty(false);
}

MouseAnswer COnOffButton::onMouseDown(CPoint /*where*/, long buttons) {
    if (!isLeftPress(buttons)) return MouseAnswer::kIgnored;
    value = static_cast<long>(value) == 0 ? 1.0f : 0.0f;
    report();
    return MouseAnswer::kHandled;
}
