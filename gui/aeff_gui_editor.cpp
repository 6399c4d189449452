/*
 * Links an editor window to its host: edit gestures, idle requests and the vendor call go out
 * through callHost, while the host's idle calls are passed on to the frame. The insideIdle flag,
 * shared by idle and doIdleStuff, keeps idle passes from nesting.
 */
#include "gui/aeff_gui_editor.h"

#include "gui/anim_knob.h"

std::atomic<VstInt32> AEffGUIEditor::knobMode{kCircularMode};

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect) {
    if (effect) effect->setEditor(this);
}

AEffGUIEditor::~AEffGUIEditor() {
    if (frame) frame->forget();
}

bool AEffGUIEditor::getRect(ERect** result) {
    *result = &rect;
    return true;
}

bool AEffGUIEditor::open(void* parentWindow) {
    systemWindow = parentWindow;
    return true;
}

void AEffGUIEditor::close() { systemWindow = nullptr; }

void AEffGUIEditor::idle() {
    if (!frame || insideIdle) return;
    frame->pumpEvents();
    if (!frame) return;  // the events may have closed the window
    insideIdle = true;
    frame->idle();
    insideIdle = false;
}

// Runs one idle pass of our own, then asks the host for one. The flag is set only after idle(),
// which would otherwise return at once.
void AEffGUIEditor::doIdleStuff() {
    if (insideIdle) return;
    idle();
    // The host may call our idle from inside this: it finds the flag set.
    insideIdle = true;
    callHost(audioMasterIdle);
    insideIdle = false;
}

bool AEffGUIEditor::setKnobMode(VstInt32 mode) {
    knobMode.store(mode, std::memory_order_relaxed);
    return true;
}

void AEffGUIEditor::beginEdit(VstInt32 tag) { callHost(audioMasterBeginEdit, tag); }

void AEffGUIEditor::endEdit(VstInt32 tag) { callHost(audioMasterEndEdit, tag); }

void AEffGUIEditor::announceHeadlessSurface(VarnoxelHeadlessSurface* surface) {
    callHost(kAudioMasterVendorSpecific, kVarnoxelHeadlessSurface, 0, surface);
}

VstIntPtr AEffGUIEditor::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr) {
    // Without an effect there is no host to reach, and the answer is 0.
    return effect ? effect->callHost(opcode, index, value, ptr, 0.0f) : 0;
}
