/*
 * Turns a rectangle of packed three-byte blue-green-red pixels into the pixel layout of an X
 * image. The rectangle is clipped to both sides first; then the image's depth and colour masks
 * choose between two loops. The usual 32-bit layout is written byte by byte at positions picked
 * once from the byte order, while other layouts have each pixel assembled from shifted channels.
 */
#include "gui/x11_pixels.h"

#include <X11/Xutil.h>

#include <bit>
#include <cstdint>

namespace gui::x11 {
namespace {

// Where one colour goes in a pixel: an 8-bit channel cut to the mask's width.
struct Channel {
    int shift;
    int bits;

    // A zero mask gets shift 0, because countr_zero would return the full width of the type, too
    // far for the shift in place(). Mask 0xf800 gives shift 11 and 5 bits.
    explicit Channel(unsigned long mask)
        : shift(mask ? std::countr_zero(mask) : 0), bits(std::popcount(mask)) {}
    unsigned long place(std::uint8_t value) const {
        // Narrow channels keep the top bits: with 5 bits, 200 becomes 25 and 255 becomes 31. With
        // 10 bits, 255 becomes 1020; with none, the value shifts down to 0.
        unsigned long v = bits >= 8 ? static_cast<unsigned long>(value) << (bits - 8) : value >> (8 - bits);
        return v << shift;
    }
};

// Byte positions of a 32-bit pixel with 8 bits per colour.
struct Direct32 {
    int blue, green, red, unused;
};

bool isDirect32(const XImage* image, Direct32& bytes) {
    if (image->bits_per_pixel != 32 || image->red_mask != 0xff0000 || image->green_mask != 0xff00 ||
        image->blue_mask != 0xff)
        return false;
    bytes = image->byte_order == LSBFirst ? Direct32{0, 1, 2, 3} : Direct32{3, 2, 1, 0};
    return true;
}

}  // namespace

void convertPixels(const FrameBuffer& buffer, const CRect& area, XImage* image) {
    const CRect r = area.intersected(buffer.bounds()).intersected({0, 0, image->width, image->height});
    if (r.isEmpty()) return;
    Direct32 bytes;
    if (isDirect32(image, bytes)) {
        for (int y = r.top; y < r.bottom; ++y) {
            const std::uint8_t* from = buffer.row(y) + 3 * r.left;
            auto* to = reinterpret_cast<std::uint8_t*>(image->data) +
                       static_cast<std::ptrdiff_t>(y) * image->bytes_per_line + 4 * r.left;
            for (int x = r.left; x < r.right; ++x, from += 3, to += 4) {
                to[bytes.blue] = from[0];
                to[bytes.green] = from[1];
                to[bytes.red] = from[2];
                to[bytes.unused] = 0;
            }
        }
        return;
    }
    const Channel red(image->red_mask), green(image->green_mask), blue(image->blue_mask);
    for (int y = r.top; y < r.bottom; ++y) {
        const std::uint8_t* from = buffer.row(y) + 3 * r.left;
        for (int x = r.left; x < r.right; ++x, from += 3)
            XPutPixel(image, x, y, blue.place(from[0]) | green.place(from[1]) | red.place(from[2]));
    }
}

}  // namespace gui::x11
