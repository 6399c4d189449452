// The headless window as a program that loads the plug-in by path sees it:
// plain C layout, no toolkit or plug-in interface types, so that a host built
// apart from the plug-in (even on another runtime) can read the pixels and
// press the mouse. How a plug-in hands it to its host belongs to the format
// (vst/headless_surface.h).
#pragma once

#include <cstdint>

enum VarnoxelHeadlessMouse : std::int32_t {
    kHeadlessMouseDown = 0,
    kHeadlessMouseMoved = 1,
    kHeadlessMouseUp = 2,
};

struct VarnoxelHeadlessSurface {
    std::int32_t width;
    std::int32_t height;
    std::int32_t stride;          // bytes from one row to the next
    const unsigned char* pixels;  // rows top-down, blue green red; valid until the surface is gone
    std::int32_t shownRegions;    // regions shown so far: grows when something was drawn
    // Delivers a mouse event as a window system would (window coordinates,
    // buttons and modifier keys as the toolkit's MouseButtons).
    void (*mouse)(VarnoxelHeadlessSurface* surface, std::int32_t kind, std::int32_t x, std::int32_t y,
                  std::int32_t buttons);
    void* backend;
};
