// varnoxel-frame-dump PLUGIN OUT.ppm|OUT.png [--panel manual|global] [--page upper|lower|pedal]
//
// Loads the plug-in by path as a host does, opens its editor without a
// parent window (the headless back end), presses the tabs with mouse
// events, lets it draw, and writes what the window shows. Built for Linux
// and for Windows, so that the two libraries' pictures can be compared byte
// for byte. Fails when the plug-in draws nothing, draws the wrong size or
// lets the knob's transparent green through.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/high_memory.h"
#include "host/plugin_module.h"
#include "host/png_writer.h"
#include "vst/aeffect.h"
#include "vst/headless_surface.h"

namespace {

VarnoxelHeadlessSurface* surface = nullptr;

VstIntPtr VSTCALLBACK hostCallback(AEffect* /*effect*/, VstInt32 opcode, VstInt32 index, VstIntPtr /*value*/,
                                   void* ptr, float /*opt*/) {
    if (opcode == audioMasterVersion) return 2400;
    if (opcode == kAudioMasterVendorSpecific && index == kVarnoxelHeadlessSurface)
        surface = static_cast<VarnoxelHeadlessSurface*>(ptr);
    return 0;
}

// Red, green, blue rows of the surface.
std::vector<unsigned char> rgbRows(const VarnoxelHeadlessSurface& s) {
    std::vector<unsigned char> out;
    out.reserve(static_cast<std::size_t>(s.width) * s.height * 3);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const unsigned char* p = s.pixels + y * s.stride + x * 3;
            out.insert(out.end(), {p[2], p[1], p[0]});
        }
    return out;
}

bool endsWith(const std::string& s, const char* tail) {
    std::size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

int fail(const char* what) {
    std::fprintf(stderr, "varnoxel-frame-dump: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return fail(
            "usage: varnoxel-frame-dump PLUGIN OUT.ppm|OUT.png [--panel manual|global] "
            "[--page upper|lower|pedal]");
    std::string out = argv[2], panel = "manual", page = "upper";
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--panel") == 0)
            panel = argv[i + 1];
        else if (std::strcmp(argv[i], "--page") == 0)
            page = argv[i + 1];
        else
            return fail("unknown option");
    }
    std::string error = host::applyHighMemoryRequest();
    if (!error.empty()) return fail(error.c_str());
    std::unique_ptr<host::PluginModule> module = host::PluginModule::open(argv[1], error);
    if (!module) return fail(error.c_str());
    AEffect* effect = module->entry()(hostCallback);
    if (!effect || effect->magic != kEffectMagic) return fail("the entry gave no effect");
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    ERect* rect = nullptr;
    effect->dispatcher(effect, effEditGetRect, 0, 0, &rect, 0.0f);
    effect->dispatcher(effect, effEditOpen, 0, 0, nullptr, 0.0f);
    if (!surface) return fail("the editor announced no headless surface");
    effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);

    // The tabs' centres in the window.
    auto click = [](int x, int y) {
        surface->mouse(surface, kHeadlessMouseDown, x, y, 1);
        surface->mouse(surface, kHeadlessMouseUp, x, y, 1);
    };
    if (panel == "global")
        click(580, 167);
    else if (panel != "manual")
        return fail("--panel is manual or global");
    if (page == "lower")
        click(96, 182);
    else if (page == "pedal")
        click(152, 182);
    else if (page != "upper")
        return fail("--page is upper, lower or pedal");
    effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);

    if (!rect || surface->width != rect->right - rect->left || surface->height != rect->bottom - rect->top)
        return fail("the frame buffer and the window rectangle differ in size");
    std::vector<unsigned char> rgb = rgbRows(*surface);
    int width = surface->width, height = surface->height;
    effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);

    bool drawn = false;
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        if (rgb[i] == 0 && rgb[i + 1] == 255 && rgb[i + 2] == 0)
            return fail("the knob's key colour was drawn");
        drawn = drawn || rgb[i] || rgb[i + 1] || rgb[i + 2];
    }
    if (!drawn) return fail("nothing was drawn");

    std::vector<std::uint8_t> bytes;
    if (endsWith(out, ".png")) {
        host::RgbImage image(width, height);
        image.pixels.assign(rgb.begin(), rgb.end());
        bytes = host::encodePng(image);
    } else {
        std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        bytes.assign(header.begin(), header.end());
        bytes.insert(bytes.end(), rgb.begin(), rgb.end());
    }
    std::FILE* f = std::fopen(out.c_str(), "wb");
    if (!f) return fail("cannot write the output file");
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    return ok ? 0 : fail("cannot write the output file");
}
