// The cabinet's UI binary: its one descriptor.
#include "lv2/ui/rotary_ui.h"
#include "lv2/ui/ui_descriptor.h"

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(std::uint32_t index) {
    return lv2ui::UiDescriptor<lv2ui::RotaryPorts>::get(index);
}
