// The cabinet's LV2 UI: its editor bound to the plug-in's control ports,
// which carry plain values: the window's value (0..1) goes out as the plain
// value of the parameter, and a port's value is shown as the plug-in reads
// it (out of range at the nearest end, not a number as the default).
#pragma once

#include <lv2/urid/urid.h>

#include <cstdint>

#include "lv2/rotary_ports.h"
#include "lv2/ui/editor_ui.h"
#include "rotary/parameters.h"
#include "rotary_editor/rotary_editor.h"

namespace lv2ui {

class RotaryPorts {
public:
    using Editor = RotaryEditor;
    static constexpr int kCount = rotary::kNumParams;
    static constexpr const char* kTitle = "Varnoxel Rotary";
    static constexpr const char* kPluginUri = lv2rotary::kPluginUri;
    static constexpr const char* kUiUri = lv2rotary::kUiUri;

    explicit RotaryPorts(const LV2_URID_Map* /*map*/) {}

    float initial(int index) const;
    std::uint32_t port(int index) const { return lv2rotary::controlPort(index); }
    bool event(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer, int& index,
               float& value) const;
    bool write(int index, float stored, float& value, float& portValue) const;
};

using RotaryUi = EditorUi<RotaryPorts>;

}  // namespace lv2ui
