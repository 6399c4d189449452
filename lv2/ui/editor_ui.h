// A toolkit editor as an LV2 UI (ui:X11UI), for any of the plug-ins: the
// same window as the VST 2 editor, bound to the plug-in's control ports. A
// change the user makes goes out through the host's write function as the
// value of its parameter's port, a drag is announced with ui:touch where the
// host offers it, and port events from the host move the controls.
//
// What differs between the plug-ins is the Ports binding: the editor class
// (Ports::Editor, made with the EditorHost), the number of parameters
// (Ports::kCount), the window title (Ports::kTitle), the URIs of the
// plug-in and of its UI (Ports::kPluginUri, Ports::kUiUri), and, as members:
//   Ports(const LV2_URID_Map* map)          map may be null
//   float initial(int index)                the value (0..1) a new plug-in has
//   std::uint32_t port(int index)           the control port of a parameter
//   bool event(port, size, format, buffer, int& index, float& value)
//       a port event as the value (0..1) of a parameter, false for none
//   bool write(int index, float stored, float& value, float& portValue)
//       the user's value (0..1, made what the window shows) as the value to
//       write to the port, false when the plug-in has it already
//
// Shown either as a child of the host's ui:parent, or, for hosts without a
// parent window, through ui:showInterface in a top-level window of its own.
// Everything here runs on the host's user-interface thread.
#pragma once

#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "gui/editor_host.h"
#include "gui/frame.h"
#include "gui/geometry.h"
#include "lv2/ui/top_level_window.h"
#include "platform/out_of_memory.h"

namespace lv2ui {

template <class Ports>
class EditorUi final : private gui::EditorHost, public platform::ReportsOutOfMemory {
public:
    using Editor = typename Ports::Editor;
    static constexpr int kCount = Ports::kCount;

    // Null when a parent was given but no window could be made in it.
    static EditorUi* create(LV2UI_Write_Function write, LV2UI_Controller controller,
                            const LV2_Feature* const* features, LV2UI_Widget* widget) {
        if (!write) return nullptr;
        std::unique_ptr<EditorUi> ui(new EditorUi(write, controller, features));
        if (widget) *widget = nullptr;
        if (ui->parent) {
            // A headless frame is no window for the host to embed.
            ui->window.open(ui->parent);
            CFrame* frame = ui->window.getFrame();
            void* child = frame ? frame->getBackend().nativeWindow() : nullptr;
            if (!child) return nullptr;
            if (widget) *widget = child;
            const CRect& size = ui->window.getRect();
            if (ui->resize) ui->resize->ui_resize(ui->resize->handle, size.width(), size.height());
        }
        return ui.release();
    }

    ~EditorUi() {
        // The child window goes before the top-level window around it.
        window.close();
        topLevel.reset();
    }
    EditorUi(const EditorUi&) = delete;
    EditorUi& operator=(const EditorUi&) = delete;

    void portEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer) {
        if (!buffer) return;
        int index = -1;
        float value = 0.0f;
        if (ports.event(port, size, format, buffer, index, value) && index >= 0 && index < kCount)
            show(index, value);
    }

    // ui:idleInterface: 0 while the UI goes on, 1 once its own window was closed.
    int idle() {
        if (topLevel && topLevel->closeRequested()) {
            hide();
            closedByUser = true;
        }
        if (closedByUser) return 1;
        window.idle();
        return 0;
    }

    // ui:showInterface: the top-level window for hosts without a parent.
    int show() {
        if (parent || topLevel) return 0;
        const CRect& size = window.getRect();
        auto made = std::make_unique<TopLevelWindow>();
        if (!made->create(size.width(), size.height(), Ports::kTitle)) return 1;
        topLevel = std::move(made);
        window.open(topLevel->handle());
        CFrame* frame = window.getFrame();
        if (!frame || !frame->getBackend().nativeWindow()) {
            hide();
            return 1;
        }
        closedByUser = false;
        return 0;
    }

    int hide() {
        if (parent) return 0;
        window.close();
        topLevel.reset();
        return 0;
    }

    // For tests: what the window shows.
    Editor& editor() { return window; }

private:
    EditorUi(LV2UI_Write_Function write, LV2UI_Controller controller, const LV2_Feature* const* features)
        : write(write), controller(controller), ports(featureMap(features)) {
        for (const LV2_Feature* const* f = features; f && *f; ++f) {
            const char* uri = (*f)->URI;
            if (!uri) continue;
            if (std::strcmp(uri, LV2_UI__parent) == 0) parent = (*f)->data;
            if (std::strcmp(uri, LV2_UI__touch) == 0) touch = static_cast<const LV2UI_Touch*>((*f)->data);
            if (std::strcmp(uri, LV2_UI__resize) == 0) resize = static_cast<const LV2UI_Resize*>((*f)->data);
        }
        if (touch && !touch->touch) touch = nullptr;
        if (resize && !resize->ui_resize) resize = nullptr;
        // The plug-in starts at its defaults; the host's port events follow.
        for (int i = 0; i < kCount; ++i) stored[i] = ports.initial(i);
    }

    static const LV2_URID_Map* featureMap(const LV2_Feature* const* features) {
        for (const LV2_Feature* const* f = features; f && *f; ++f)
            if ((*f)->URI && std::strcmp((*f)->URI, LV2_URID__map) == 0) {
                const auto* map = static_cast<const LV2_URID_Map*>((*f)->data);
                return map && map->map ? map : nullptr;
            }
        return nullptr;
    }

    void show(int index, float value) {
        stored[index] = value;
        window.setParameter(index, value);
    }

    float storedValue(int index) override { return index >= 0 && index < kCount ? stored[index] : 0.0f; }

    void changedByUser(int index, float value) override {
        if (index < 0 || index >= kCount) return;
        float portValue = 0.0f;
        if (!ports.write(index, stored[index], value, portValue)) {
            // The plug-in has this value already: the window shows it again.
            window.setParameter(index, stored[index]);
            return;
        }
        write(controller, ports.port(index), sizeof portValue, 0, &portValue);
        show(index, value);
    }

    void beginEdit(long tag) override {
        if (touch && tag >= 0 && tag < kCount)
            touch->touch(touch->handle, ports.port(static_cast<int>(tag)), true);
    }

    void endEdit(long tag) override {
        if (touch && tag >= 0 && tag < kCount)
            touch->touch(touch->handle, ports.port(static_cast<int>(tag)), false);
    }

    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Touch* touch = nullptr;
    const LV2UI_Resize* resize = nullptr;
    void* parent = nullptr;
    Ports ports;

    // The values the window starts from when it opens (0..1).
    float stored[kCount] = {};
    Editor window{this};
    std::unique_ptr<TopLevelWindow> topLevel;
    bool closedByUser = false;
};

}  // namespace lv2ui
