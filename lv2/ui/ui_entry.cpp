// The UI's LV2 entry: one descriptor, for the organ's UI, with the idle and
// show interfaces as its extension data.
#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <cstring>

#include "lv2/organ_ports.h"
#include "lv2/ui/organ_ui.h"

namespace {

using lv2ui::OrganUi;

LV2UI_Handle instantiate(const LV2UI_Descriptor* /*descriptor*/, const char* pluginUri,
                         const char* /*bundle*/, LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
    // The URI must match exactly; for another plug-in the host gets null and no UI is built.
    if (!pluginUri || std::strcmp(pluginUri, lv2port::kPluginUri) != 0) return nullptr;
    return OrganUi::create(write, controller, features, widget);
}

// The handle is the OrganUi pointer that create released, so the host's cleanup call ends its
// ownership and closes the windows.
void cleanup(LV2UI_Handle ui) { delete static_cast<OrganUi*>(ui); }

void portEvent(LV2UI_Handle ui, std::uint32_t port, std::uint32_t size, std::uint32_t format,
               const void* buffer) {
    static_cast<OrganUi*>(ui)->portEvent(port, size, format, buffer);
}

int idle(LV2UI_Handle ui) { return static_cast<OrganUi*>(ui)->idle(); }
int show(LV2UI_Handle ui) { return static_cast<OrganUi*>(ui)->show(); }
int hide(LV2UI_Handle ui) { return static_cast<OrganUi*>(ui)->hide(); }

// These tables have static storage, so the pointers handed to the host stay valid while the binary
// is loaded.
const LV2UI_Idle_Interface kIdle{idle};
const LV2UI_Show_Interface kShow{show, hide};

// An unknown extension gives null, which tells the host that it is not supported.
const void* extensionData(const char* uri) {
    if (!uri) return nullptr;
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdle;
    if (std::strcmp(uri, LV2_UI__showInterface) == 0) return &kShow;
    return nullptr;
}

const LV2UI_Descriptor kDescriptor{lv2port::kUiUri, instantiate, cleanup, portEvent, extensionData};

}  // namespace

// Hosts count up from index 0 until they get null, so index 1 ends the search.
extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(std::uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}
