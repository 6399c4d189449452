// Finds and decodes the editor's bitmaps in the library's own module: the
// resource section on Windows, the embedded files on Linux. Both hold the
// same 24-bit BMP data, so both builds see the same pixels; the pixels are
// read in place, never copied.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gui {

// 24-bit pixels in blue, green, red order. topRow is row 0; stride is the
// distance in bytes from one row to the next (negative for bottom-up data).
struct BitmapPixels {
    int width = 0;
    int height = 0;
    const std::uint8_t* topRow = nullptr;
    std::ptrdiff_t stride = 0;
};

// A device-independent bitmap as a resource holds it: the info header, the
// palette if any, the pixel rows. Uncompressed 24-bit only. False, with an
// empty result, for anything else or for data too short for its header.
bool decodeDib(const std::uint8_t* data, std::size_t size, BitmapPixels* out);

// A .bmp file: the 14-byte file header, then a DIB whose pixels start at the
// header's pixel offset.
bool decodeBmpFile(const std::uint8_t* data, std::size_t size, BitmapPixels* out);

// The bitmap resource with this id of the plug-in's own module; empty when
// there is none.
BitmapPixels loadBitmapResource(long id);

}  // namespace gui
