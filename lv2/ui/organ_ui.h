// The organ's editor as an LV2 UI (ui:X11UI): the same window as the VST 2
// editor, bound to the plug-in's control ports. A change the user makes goes
// out through the host's write function as the port value of its step
// (lv2/port_values.h, the plug-in's own mapping), a drag is announced with
// ui:touch where the host offers it, and port events from the host (control
// ports, and patch:Set on the notify port) move the controls.
//
// Shown either as a child of the host's ui:parent, or, for hosts without a
// parent window, through ui:showInterface in a top-level window of its own.
// Everything here runs on the host's user-interface thread.
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <memory>

#include "editor/organ_editor.h"
#include "gui/editor_host.h"
#include "lv2/organ_ports.h"
#include "lv2/ui/top_level_window.h"
#include "platform/out_of_memory.h"

namespace lv2ui {

class OrganUi final : private gui::EditorHost, public platform::ReportsOutOfMemory {
public:
    // Null when a parent was given but no window could be made in it.
    static OrganUi* create(LV2UI_Write_Function write, LV2UI_Controller controller,
                           const LV2_Feature* const* features, LV2UI_Widget* widget);
    ~OrganUi();
    OrganUi(const OrganUi&) = delete;
    OrganUi& operator=(const OrganUi&) = delete;

    void portEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer);
    // ui:idleInterface: 0 while the UI goes on, 1 once its own window was closed.
    int idle();
    // ui:showInterface: the top-level window for hosts without a parent.
    int show();
    int hide();

    // For tests: what the window shows.
    OrganEditor& editor() { return window; }

private:
    OrganUi(LV2UI_Write_Function write, LV2UI_Controller controller, const LV2_Feature* const* features);

    float storedValue(int index) override;
    void changedByUser(int index, float value) override;
    void beginEdit(long tag) override;
    void endEdit(long tag) override;

    // A parameter's step as the window shows it.
    void showStep(int index, std::int32_t step);
    void receivePatchSet(const LV2_Atom* atom);

    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Touch* touch = nullptr;
    const LV2UI_Resize* resize = nullptr;
    const LV2_URID_Map* map = nullptr;
    void* parent = nullptr;

    struct Uris {
        LV2_URID eventTransfer = 0, object = 0, blank = 0, urid = 0, atomFloat = 0;
        LV2_URID patchSet = 0, patchProperty = 0, patchValue = 0;
        LV2_URID parameter[lv2port::kControlCount] = {};
    } uris;

    // The values the window starts from when it opens, step / highest step.
    float stored[lv2port::kControlCount] = {};
    OrganEditor window{this};
    std::unique_ptr<TopLevelWindow> topLevel;
    bool closedByUser = false;
};

}  // namespace lv2ui
