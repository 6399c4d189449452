#include "plugin/organ_plugin.h"

OrganPlugin::OrganPlugin(audioMasterCallback audioMaster) : OrganEngine(audioMaster) {}

OrganPlugin::~OrganPlugin() = default;

void OrganPlugin::setParameter(VstInt32 index, float value) {
    OrganEngine::setParameter(index, value);
    // The editor, once it exists, moves its control here to the stored
    // value, paramValue[index].
}
