// The window's pixels: 24-bit, blue green red, rows top-down with a stride
// that is a multiple of 4, so that a Windows DIB can show it as it is.
#pragma once

#include <cstdint>
#include <memory>

#include "gui/geometry.h"

namespace gui {

class FrameBuffer {
public:
    FrameBuffer(int width, int height);

    int width() const { return w; }
    int height() const { return h; }
    int stride() const { return rowBytes; }
    CRect bounds() const { return {0, 0, w, h}; }
    std::uint8_t* row(int y) { return pixels.get() + static_cast<std::ptrdiff_t>(rowBytes) * y; }
    const std::uint8_t* row(int y) const { return pixels.get() + static_cast<std::ptrdiff_t>(rowBytes) * y; }
    const std::uint8_t* data() const { return pixels.get(); }

private:
    int w;
    int h;
    int rowBytes;
    std::unique_ptr<std::uint8_t[]> pixels;
};

}  // namespace gui
