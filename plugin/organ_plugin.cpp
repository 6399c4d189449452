#include "plugin/organ_plugin.h"

OrganPlugin::OrganPlugin(audioMasterCallback audioMaster) : OrganEngine(audioMaster) {}

OrganPlugin::~OrganPlugin() = default;
