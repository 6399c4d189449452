/*
 * Joins the editor interface the dispatcher calls to the window held in shown and to the plug-in
 * held in effect. Host calls go down to shown; user changes and edit marks go up through effect to
 * the host. Either pointer may be null, and the methods then skip the call or give a default
 * answer.
 */
#include "vsteditor/aeff_gui_editor.h"

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect) {
    // From here on the effect owns this editor and deletes it with itself.
    if (effect) effect->setEditor(this);
}

// The editor may still call its host on the way out (the end of a drag cut
// short), and this object is whole until the body ends.
AEffGUIEditor::~AEffGUIEditor() { shown.reset(); }

bool AEffGUIEditor::getRect(ERect** result) {
    const CRect& size = shown ? shown->getRect() : CRect{};
    // The host gets the address of this member, not a copy, so the next call overwrites what it
    // points to.
    rect.top = static_cast<VstInt16>(size.top);
    rect.left = static_cast<VstInt16>(size.left);
    rect.bottom = static_cast<VstInt16>(size.bottom);
    rect.right = static_cast<VstInt16>(size.right);
    *result = &rect;
    return true;
}

bool AEffGUIEditor::open(void* parentWindow) {
    systemWindow = parentWindow;
    return shown ? shown->open(parentWindow) : true;
}

void AEffGUIEditor::close() {
    // Closed first, so systemWindow still holds the parent while shown shuts down.
    if (shown) shown->close();
    systemWindow = nullptr;
}

void AEffGUIEditor::idle() {
    if (shown) shown->idle();
}

bool AEffGUIEditor::setKnobMode(VstInt32 mode) {
    GUIEditor::setKnobMode(mode);
    return true;
}

float AEffGUIEditor::storedValue(int index) { return effect ? effect->getParameter(index) : 0.0f; }

void AEffGUIEditor::changedByUser(int index, float value) {
    if (effect) effect->setParameterAutomated(index, value);
}

// The tag is passed on as the parameter number.
void AEffGUIEditor::beginEdit(long tag) { callHost(audioMasterBeginEdit, static_cast<VstInt32>(tag)); }

void AEffGUIEditor::endEdit(long tag) { callHost(audioMasterEndEdit, static_cast<VstInt32>(tag)); }

void AEffGUIEditor::idleDuringDrag() { callHost(audioMasterIdle); }

void AEffGUIEditor::headlessSurface(VarnoxelHeadlessSurface* surface) {
    callHost(kAudioMasterVendorSpecific, kVarnoxelHeadlessSurface, 0, surface);
}

VstIntPtr AEffGUIEditor::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr) {
    return effect ? effect->callHost(opcode, index, value, ptr, 0.0f) : 0;
}
