// The headless window in the VST 2 interface.
//
// When the editor is opened without a parent window, it draws into its frame
// buffer only and tells the host so with the host callback
// audioMasterVendorSpecific, index kVarnoxelHeadlessSurface, ptr = the
// surface; the same call with a null ptr says the surface is gone (close).
// Hosts that do not know the index answer 0 and lose nothing.
#pragma once

#include "surface/headless_surface.h"
#include "vst/aeffect.h"

constexpr VstInt32 kAudioMasterVendorSpecific = 35;
constexpr VstInt32 kVarnoxelHeadlessSurface = 0x56786873;  // 'Vxhs'
