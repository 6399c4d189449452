// The LV2 entry of a UI binary: one descriptor, for the UI of one plug-in,
// with the idle and show interfaces as its extension data.
#pragma once

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <cstdint>
#include <cstring>

#include "lv2/ui/editor_ui.h"

namespace lv2ui {

// The UI of the Ports binding (lv2/ui/editor_ui.h), for the plug-in
// Ports::kPluginUri only, under its own Ports::kUiUri.
template <class Ports>
struct UiDescriptor {
    using Ui = EditorUi<Ports>;

    static LV2UI_Handle instantiate(const LV2UI_Descriptor* /*descriptor*/, const char* plugin,
                                    const char* /*bundle*/, LV2UI_Write_Function write,
                                    LV2UI_Controller controller, LV2UI_Widget* widget,
                                    const LV2_Feature* const* features) {
        if (!plugin || std::strcmp(plugin, Ports::kPluginUri) != 0) return nullptr;
        return Ui::create(write, controller, features, widget);
    }
    static void cleanup(LV2UI_Handle ui) { delete static_cast<Ui*>(ui); }
    static void portEvent(LV2UI_Handle ui, std::uint32_t port, std::uint32_t size, std::uint32_t format,
                          const void* buffer) {
        static_cast<Ui*>(ui)->portEvent(port, size, format, buffer);
    }
    static int idle(LV2UI_Handle ui) { return static_cast<Ui*>(ui)->idle(); }
    static int show(LV2UI_Handle ui) { return static_cast<Ui*>(ui)->show(); }
    static int hide(LV2UI_Handle ui) { return static_cast<Ui*>(ui)->hide(); }

    static const void* extensionData(const char* uri) {
        static const LV2UI_Idle_Interface idleInterface{idle};
        static const LV2UI_Show_Interface showInterface{show, hide};
        if (!uri) return nullptr;
        if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &idleInterface;
        if (std::strcmp(uri, LV2_UI__showInterface) == 0) return &showInterface;
        return nullptr;
    }

    static const LV2UI_Descriptor* get(std::uint32_t index) {
        static const LV2UI_Descriptor descriptor{Ports::kUiUri, instantiate, cleanup, portEvent,
                                                 extensionData};
        return index == 0 ? &descriptor : nullptr;
    }
};

}  // namespace lv2ui
