// A host for editor tests: records every call the plug-in makes on it and
// keeps the headless surface the editor announces, so that tests can press
// the mouse and read the pixels as a window system would.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "gui/geometry.h"
#include "vst/aeffect.h"
#include "vst/headless_surface.h"

namespace testhost {

struct Call {
    VstInt32 opcode;
    VstInt32 index;
    float opt;
    friend bool operator==(const Call&, const Call&) = default;
};

struct Recorder {
    std::vector<Call> calls;
    VarnoxelHeadlessSurface* surface = nullptr;
    // Runs on audioMasterIdle, to play a host that does things there.
    std::function<void()> onIdle;

    // The calls with one of these opcodes, in order.
    std::vector<Call> only(std::initializer_list<VstInt32> opcodes) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            for (VstInt32 o : opcodes)
                if (c.opcode == o) out.push_back(c);
        return out;
    }
    int count(VstInt32 opcode) const { return static_cast<int>(only({opcode}).size()); }

    void press(CPoint p, long buttons = 1) { mouse(kHeadlessMouseDown, p, buttons); }
    void move(CPoint p, long buttons = 1) { mouse(kHeadlessMouseMoved, p, buttons); }
    void release(CPoint p, long buttons = 1) { mouse(kHeadlessMouseUp, p, buttons); }
    void click(CPoint p, long buttons = 1) {
        press(p, buttons);
        release(p, buttons);
    }
    void drag(CPoint from, CPoint to, long buttons = 1) {
        press(from, buttons);
        move(to, buttons);
        release(to, buttons);
    }
    void mouse(VstInt32 kind, CPoint p, long buttons) {
        if (surface) surface->mouse(surface, kind, p.x, p.y, static_cast<VstInt32>(buttons));
    }

    // Blue, green, red at (x, y) of what the window shows.
    std::uint32_t pixel(int x, int y) const {
        const unsigned char* p = surface->pixels + y * surface->stride + x * 3;
        return p[0] | (p[1] << 8) | (p[2] << 16);
    }
    std::vector<unsigned char> snapshot() const {
        return {surface->pixels, surface->pixels + surface->stride * surface->height};
    }
};

// The callback; the recorder is found through the effect record's user field.
inline VstIntPtr VSTCALLBACK callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr /*value*/,
                                      void* ptr, float opt) {
    if (opcode == audioMasterVersion) return 2400;
    if (!effect || !effect->user) return 0;
    auto* r = static_cast<Recorder*>(effect->user);
    r->calls.push_back({opcode, index, opt});
    if (opcode == kAudioMasterVendorSpecific && index == kVarnoxelHeadlessSurface)
        r->surface = static_cast<VarnoxelHeadlessSurface*>(ptr);
    if (opcode == audioMasterIdle && r->onIdle) r->onIdle();
    return 0;
}

}  // namespace testhost
