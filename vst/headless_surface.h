// The headless window as a program that loads the plug-in by path sees it:
// plain C layout, no toolkit types, so that a host built apart from the
// plug-in (even on another runtime) can read the pixels and press the mouse.
//
// When the editor is opened without a parent window, it draws into its frame
// buffer only and tells the host so with the host callback
// audioMasterVendorSpecific, index kVarnoxelHeadlessSurface, ptr = the
// surface; the same call with a null ptr says the surface is gone (close).
// Hosts that do not know the index answer 0 and lose nothing.
#pragma once

#include "vst/aeffect.h"

constexpr VstInt32 kAudioMasterVendorSpecific = 35;
constexpr VstInt32 kVarnoxelHeadlessSurface = 0x56786873;  // 'Vxhs'

enum VarnoxelHeadlessMouse : VstInt32 {
    kHeadlessMouseDown = 0,
    kHeadlessMouseMoved = 1,
    kHeadlessMouseUp = 2,
};

struct VarnoxelHeadlessSurface {
    VstInt32 width;
    VstInt32 height;
    VstInt32 stride;              // bytes from one row to the next
    const unsigned char* pixels;  // rows top-down, blue green red; valid until the surface is gone
    VstInt32 shownRegions;        // regions shown so far: grows when something was drawn
    // Delivers a mouse event as a window system would (window coordinates,
    // buttons and modifier keys as the toolkit's MouseButtons).
    void (*mouse)(VarnoxelHeadlessSurface* surface, VstInt32 kind, VstInt32 x, VstInt32 y, VstInt32 buttons);
    void* backend;
};
