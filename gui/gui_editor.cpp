#include "gui/gui_editor.h"

#include "gui/anim_knob.h"

std::atomic<int> GUIEditor::knobMode{kCircularMode};

GUIEditor::~GUIEditor() {
    if (frame) frame->forget();
}

bool GUIEditor::open(void* parentWindow) {
    systemWindow = parentWindow;
    return true;
}

void GUIEditor::close() { systemWindow = nullptr; }

void GUIEditor::idle() {
    if (!frame || insideIdle) return;
    frame->pumpEvents();
    if (!frame) return;  // the events may have closed the window
    insideIdle = true;
    frame->idle();
    insideIdle = false;
}

void GUIEditor::doIdleStuff() {
    if (insideIdle) return;
    idle();
    // The host may call our idle from inside this: it finds the flag set.
    insideIdle = true;
    host->idleDuringDrag();
    insideIdle = false;
}
