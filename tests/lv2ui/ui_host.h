// The host's side of an LV2 UI test: the UI's binary opened as a host opens
// it, the write function, touch and resize features recording what the UI
// tells, a plain top-level window of the host's own as the UI's parent, and
// waits with the suite's patience.
#pragma once

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <lv2/ui/ui.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/eventually.h"

namespace ui_host {

// Waits for done(), calling step() in between, with the patience the suite
// gives every wait (fit for a loaded two-core machine); each caller names
// what it awaited.
inline bool waitFor(const std::function<bool()>& done, const std::function<void()>& step) {
    const auto deadline = std::chrono::steady_clock::now() + test_wait::kPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

struct Recorder {
    struct Write {
        std::uint32_t port, size, protocol;
        float value;
    };
    std::vector<Write> writes;
    std::vector<std::pair<std::uint32_t, bool>> touches;
    std::vector<std::pair<int, int>> resizes;

    static void write(LV2UI_Controller controller, std::uint32_t port, std::uint32_t size,
                      std::uint32_t protocol, const void* buffer) {
        Write w{port, size, protocol, 0.0f};
        if (size == sizeof(float)) std::memcpy(&w.value, buffer, sizeof(float));
        static_cast<Recorder*>(controller)->writes.push_back(w);
    }
    LV2UI_Touch touch{this, [](LV2UI_Feature_Handle h, std::uint32_t port, bool grabbed) {
                          static_cast<Recorder*>(h)->touches.emplace_back(port, grabbed);
                      }};
    LV2UI_Resize resize{this, [](LV2UI_Feature_Handle h, int width, int height) {
                            static_cast<Recorder*>(h)->resizes.emplace_back(width, height);
                            return 0;
                        }};
};

// The UI's binary, opened as a host opens it.
class UiLibrary {
public:
    explicit UiLibrary(const char* path) {
        library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        auto entry = library ? reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library, "lv2ui_descriptor"))
                             : nullptr;
        if (entry) {
            descriptor = entry(0);
            second = entry(1);
        }
    }
    ~UiLibrary() {
        if (library) dlclose(library);
    }
    UiLibrary(const UiLibrary&) = delete;
    UiLibrary& operator=(const UiLibrary&) = delete;
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    const LV2UI_Descriptor* second = nullptr;
};

// A plain top-level window of the host's own connection, the UI's parent.
class HostWindow {
public:
    HostWindow(Display* display, int x, int width, int height) : display(display), x(x) {
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), x, 0, width, height, 0, 0, 0);
        XMapWindow(display, window);
        XSync(display, False);
    }
    ~HostWindow() {
        XDestroyWindow(display, window);
        XSync(display, False);
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;
    void* parent() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)); }
    std::vector<::Window> children() const { return childrenOf(display, window); }
    static std::vector<::Window> childrenOf(Display* display, ::Window window) {
        ::Window root, up, *list = nullptr;
        unsigned int count = 0;
        XSync(display, False);
        std::vector<::Window> out;
        if (XQueryTree(display, window, &root, &up, &list, &count))
            for (unsigned int i = 0; i < count; ++i) out.push_back(list[i]);
        if (list) XFree(list);
        return out;
    }

    Display* display;
    int x;
    ::Window window;
};

}  // namespace ui_host
