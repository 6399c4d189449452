// What the X11 window costs on top of the frame buffer: turning the whole
// window's pixels into the server's layout, and, when a display is there
// (DISPLAY set), opening and closing a real window and a full redraw, each
// until the pixels are written to the server's socket.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "editor/organ_editor.h"
#include "gui/x11_pixels.h"
#include "plugin/organ_plugin.h"

namespace {

constexpr int kWidth = 620;
constexpr int kHeight = 440;

void convertWholeWindow(benchmark::State& state, int depth, int bitsPerPixel, unsigned long red,
                        unsigned long green, unsigned long blue) {
    gui::FrameBuffer buffer(kWidth, kHeight);
    XImage image{};
    image.width = kWidth;
    image.height = kHeight;
    image.format = ZPixmap;
    image.byte_order = LSBFirst;
    image.bitmap_unit = 32;
    image.bitmap_bit_order = LSBFirst;
    image.bitmap_pad = 32;
    image.depth = depth;
    image.bits_per_pixel = bitsPerPixel;
    image.bytes_per_line = (kWidth * bitsPerPixel / 8 + 3) & ~3;
    image.red_mask = red;
    image.green_mask = green;
    image.blue_mask = blue;
    std::vector<char> data(static_cast<std::size_t>(image.bytes_per_line) * kHeight);
    image.data = data.data();
    XInitImage(&image);
    for (auto _ : state) {
        gui::x11::convertPixels(buffer, buffer.bounds(), &image);
        benchmark::DoNotOptimize(data.data());
    }
}
BENCHMARK_CAPTURE(convertWholeWindow, direct32, 24, 32, 0xff0000, 0x00ff00, 0x0000ff)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(convertWholeWindow, general565, 16, 16, 0xf800, 0x07e0, 0x001f)
    ->Unit(benchmark::kMicrosecond);

VstIntPtr VSTCALLBACK hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// The host's side of a real window: its own connection and a top-level window.
struct HostWindow {
    HostWindow() {
        display = XOpenDisplay(nullptr);
        if (!display) return;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kWidth, kHeight, 0, 0, 0);
        XMapWindow(display, window);
        XSync(display, False);
    }
    ~HostWindow() {
        if (!display) return;
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    void* parent() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)); }

    Display* display = nullptr;
    ::Window window = 0;
};

void openAndCloseRealWindow(benchmark::State& state) {
    HostWindow host;
    if (!host.display) {
        state.SkipWithError("no X display");
        return;
    }
    auto* plugin = new OrganPlugin(hostCallback);
    auto* editor = plugin->organEditor();
    for (auto _ : state) {
        editor->open(host.parent());
        editor->idle();  // the whole window, drawn and sent
        editor->close();
    }
    delete plugin;
}
BENCHMARK(openAndCloseRealWindow)->Unit(benchmark::kMicrosecond);

void fullRedrawRealWindow(benchmark::State& state) {
    HostWindow host;
    if (!host.display) {
        state.SkipWithError("no X display");
        return;
    }
    auto* plugin = new OrganPlugin(hostCallback);
    auto* editor = plugin->organEditor();
    editor->open(host.parent());
    editor->idle();
    for (auto _ : state) {
        editor->draw(nullptr);  // the whole window dirty, as after a tab change
        editor->idle();
    }
    editor->close();
    delete plugin;
}
BENCHMARK(fullRedrawRealWindow)->Unit(benchmark::kMicrosecond);

}  // namespace
