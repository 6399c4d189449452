// From the frame buffer's blue-green-red bytes to the pixels of an X image of
// whatever true-colour layout the server uses.
#pragma once

#include <X11/Xlib.h>

#include "gui/frame_buffer.h"

namespace gui::x11 {

// Writes area of buffer into image at the same place. The image must be at
// least as large as buffer; area is clipped to both. The common layout (32
// bits a pixel, 8 bits per colour) is copied directly; any other goes
// through XPutPixel with the image's colour masks.
void convertPixels(const FrameBuffer& buffer, const CRect& area, XImage* image);

}  // namespace gui::x11
