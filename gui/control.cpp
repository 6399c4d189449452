/*
 * Keeps a control's background reference, its dirty state and its reports. User changes go to the
 * listener, drag edits through the frame to its editor.
 */
#include "gui/control.h"

#include "gui/frame.h"
#include "gui/gui_editor.h"

CControl::CControl(const CRect& size, CControlListener* listener, long tag, CBitmap* background)
    : CView(size), listener(listener), tag(tag), background(background) {
    if (background) background->remember();
    dirty = true;
}

CControl::~CControl() {
    if (background) background->forget();
}

void CControl::setDirty(bool state) {
    dirty = state;
    // Without this, isDirty would stay true after drawing a changed value.
    if (!state) drawnValue = value;
}

void CControl::report() {
    if (listener) listener->valueChanged(this);
}

bool CControl::takeDefaultValue(long buttons) {
    // Any further modifier, such as Shift, fails the match; other mouse buttons are masked out.
    if ((buttons & (kLButton | kModifierKeys)) != (kLButton | kControl)) return false;
    value = defaultValue;
    if (value != drawnValue) report();
    return true;
}

void CControl::beginEdit() {
    if (frame && frame->getEditor()) frame->getEditor()->beginEdit(tag);
}

void CControl::endEdit() {
    if (frame && frame->getEditor()) frame->getEditor()->endEdit(tag);
}
