// A two-state button: the upper half of its bitmap for 0, the lower half for
// anything else. A click toggles it.
#pragma once

#include "gui/control.h"

class COnOffButton : public CControl {
public:
    COnOffButton(const CRect& size, CControlListener* listener, long tag, CBitmap* bitmap);

    void draw(CDrawContext& context) override;
    MouseAnswer onMouseDown(CPoint where, long buttons) override;

    int shownFrame() const { return value == 0.0f ? 0 : 1; }
};
