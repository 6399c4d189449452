// The organ's LV2 UI: its editor bound to the plug-in's control ports. A port
// holds the value of a parameter's step (lv2/port_values.h, the plug-in's own
// mapping); the notify port's patch:Set, which the plug-in sends when it moves
// a parameter itself, moves the controls as the control ports do.
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <cstdint>

#include "editor/organ_editor.h"
#include "lv2/organ_ports.h"
#include "lv2/ui/editor_ui.h"

namespace lv2ui {

class OrganPorts {
public:
    using Editor = OrganEditor;
    static constexpr int kCount = static_cast<int>(lv2port::kControlCount);
    static constexpr const char* kTitle = "Varnoxel";
    static constexpr const char* kPluginUri = lv2port::kPluginUri;
    static constexpr const char* kUiUri = lv2port::kUiUri;

    explicit OrganPorts(const LV2_URID_Map* map);

    float initial(int index) const;
    std::uint32_t port(int index) const { return lv2port::controlPort(index); }
    bool event(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer, int& index,
               float& value) const;
    bool write(int index, float stored, float& value, float& portValue) const;

private:
    bool patchSet(const LV2_Atom* atom, int& index, float& value) const;
    // Out of range goes to the nearest end; not a number keeps the step.
    static bool valueOfPortValue(int index, float portValue, float& value);

    bool mapped = false;
    struct Uris {
        LV2_URID eventTransfer = 0, object = 0, blank = 0, urid = 0, atomFloat = 0;
        LV2_URID patchSet = 0, patchProperty = 0, patchValue = 0;
        LV2_URID parameter[lv2port::kControlCount] = {};
    } uris;
};

using OrganUi = EditorUi<OrganPorts>;

}  // namespace lv2ui
