#include "plugin/organ_plugin.h"

#include "editor/organ_editor.h"

OrganPlugin::OrganPlugin(audioMasterCallback audioMaster) : OrganEngine(audioMaster) {
    setEditor(new OrganEditor(this));
}

OrganPlugin::~OrganPlugin() = default;

void OrganPlugin::setParameter(VstInt32 index, float value) {
    OrganEngine::setParameter(index, value);
    if (editor) static_cast<OrganEditor*>(editor)->setParameter(index, parameterValue(index));
}
