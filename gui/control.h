// A view with a value 0..1 that the user changes with the mouse and that
// reports those changes to its listener.
#pragma once

#include "gui/bitmap.h"
#include "gui/view.h"

class CControl;

class CControlListener {
public:
    // The user changed control's value. Nothing is drawn here: the change
    // shows at the next idle.
    virtual void valueChanged(CControl* control) = 0;

protected:
    ~CControlListener() = default;
};

class CControl : public CView {
public:
    // Takes a reference to background.
    CControl(const CRect& size, CControlListener* listener, long tag, CBitmap* background);
    ~CControl() override;

    // Only stores the value: drawing waits for the next idle.
    virtual void setValue(float newValue) { value = newValue; }
    float getValue() const { return value; }
    long getTag() const { return tag; }
    void setDefaultValue(float newValue) { defaultValue = newValue; }
    float getDefaultValue() const { return defaultValue; }
    CBitmap* getBackground() const { return background; }

    // Dirty while the value differs from the one last drawn, or when marked.
    bool isDirty() const override { return dirty || value != drawnValue; }
    void setDirty(bool state = true) override;
    float getDrawnValue() const { return drawnValue; }

protected:
    // The value clamped to 0..1, for choosing a frame.
    float boundedValue() const { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }
    // Tells the listener, as every user change does.
    void report();
    // Control-click alone: the default value instead of a drag, reported when
    // it differs from what is drawn. True when the press was one.
    bool takeDefaultValue(long buttons);
    // The host hears of a drag through the editor of the control's frame.
    void beginEdit();
    void endEdit();

    CControlListener* listener;
    long tag;
    float value = 0.0f;
    float drawnValue = 0.0f;
    float defaultValue = 0.5f;
    CBitmap* background;
};

constexpr bool isLeftPress(long buttons) { return (buttons & kLButton) != 0; }
