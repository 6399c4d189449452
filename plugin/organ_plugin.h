// The class the entry point creates: the engine plus its editor.
#pragma once

#include "platform/out_of_memory.h"
#include "plugin/organ_engine.h"

class OrganPlugin : public OrganEngine, public platform::ReportsOutOfMemory {
public:
    explicit OrganPlugin(audioMasterCallback audioMaster);
    ~OrganPlugin() override;

    // The engine's change; the editor's control then follows the stored value.
    void setParameter(VstInt32 index, float value) override;
};
