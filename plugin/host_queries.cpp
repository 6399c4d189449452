// Who the plug-in is and what its outputs carry.
#include <cstring>

#include "plugin/organ_engine.h"

bool OrganEngine::getOutputProperties(VstInt32 index, VstPinProperties* properties) {
    if (index < 0 || index > 3) return false;
    // Only the label and the flags are ours; the rest stays as the host passed it.
    vst_strncpy(properties->label, index < 2 ? "Varnoxel" : "Varn Pdls", kVstMaxLabelLen);
    properties->flags = kVstPinIsActive | kVstPinIsStereo;
    return true;
}

bool OrganEngine::getEffectName(char* name) {
    vst_strncpy(name, "Varnoxel", kVstMaxEffectNameLen);
    return true;
}

bool OrganEngine::getVendorString(char* text) {
    vst_strncpy(text, "Tallowcrest", kVstMaxVendorStrLen);
    return true;
}

bool OrganEngine::getProductString(char* text) {
    vst_strncpy(text, "Two Channel Drawbar Organ", kVstMaxProductStrLen);
    return true;
}

VstInt32 OrganEngine::getVendorVersion() { return 1000; }

VstInt32 OrganEngine::canDo(char* text) {
    // Exact, case-sensitive: "ReceiveVstEvents" is not understood.
    if (std::strcmp(text, "receiveVstEvents") == 0 || std::strcmp(text, "receiveVstMidiEvent") == 0) return 1;
    return -1;
}
