// The frame buffer's pixels in every true-colour layout an X server may use:
// the direct path for 32-bit pixels in both byte orders and the general one
// for narrower pixels, each cut to the masks' widths.
// clang-format off
// gtest before X11, whose macros (None, Bool, ...) break its templates.
#include <gtest/gtest.h>
#include "gui/x11_pixels.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

#include <array>
#include <cstdint>
#include <vector>

namespace {

struct Layout {
    const char* name;
    int depth;
    int bitsPerPixel;
    int byteOrder;
    unsigned long red, green, blue;
};

// Colour (r, g, b) as the layout stores it.
unsigned long expected(const Layout& l, int r, int g, int b) {
    auto put = [](unsigned long mask, int value) {
        int shift = 0, bits = 0;
        while (mask && !((mask >> shift) & 1)) ++shift;
        while ((mask >> (shift + bits)) & 1) ++bits;
        return static_cast<unsigned long>(value >> (8 - bits)) << shift;
    };
    return put(l.red, r) | put(l.green, g) | put(l.blue, b);
}

TEST(X11Pixels, EveryLayoutGetsTheFrameBuffersColoursInTheChangedAreaOnly) {
    const Layout layouts[] = {
        {"32-bit, least significant byte first", 24, 32, LSBFirst, 0xff0000, 0x00ff00, 0x0000ff},
        {"32-bit, most significant byte first", 24, 32, MSBFirst, 0xff0000, 0x00ff00, 0x0000ff},
        {"16-bit 5-6-5", 16, 16, LSBFirst, 0xf800, 0x07e0, 0x001f},
        {"15-bit 5-5-5, most significant byte first", 15, 16, MSBFirst, 0x7c00, 0x03e0, 0x001f},
        {"24-bit packed, blue on top", 24, 24, LSBFirst, 0x0000ff, 0x00ff00, 0xff0000},
    };
    constexpr int kW = 7, kH = 5;
    gui::FrameBuffer buffer(kW, kH);
    auto colourAt = [](int x, int y) { return std::array<int, 3>{37 * x + 11, 53 * y + 3, 255 - 29 * x}; };
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            auto c = colourAt(x, y);
            buffer.row(y)[3 * x] = static_cast<std::uint8_t>(c[2]);
            buffer.row(y)[3 * x + 1] = static_cast<std::uint8_t>(c[1]);
            buffer.row(y)[3 * x + 2] = static_cast<std::uint8_t>(c[0]);
        }
    const CRect area{2, 1, 6, 4};

    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        XImage image{};
        image.width = kW;
        image.height = kH;
        image.format = ZPixmap;
        image.byte_order = l.byteOrder;
        image.bitmap_unit = 32;
        image.bitmap_bit_order = l.byteOrder;
        image.bitmap_pad = 32;
        image.depth = l.depth;
        image.bits_per_pixel = l.bitsPerPixel;
        image.bytes_per_line = (kW * l.bitsPerPixel / 8 + 3) & ~3;
        image.red_mask = l.red;
        image.green_mask = l.green;
        image.blue_mask = l.blue;
        const unsigned long untouched = 0x5a5a5a5a & ((1ul << l.depth) - 1);  // reads keep the depth's bits
        std::vector<char> data(static_cast<std::size_t>(image.bytes_per_line) * kH);
        image.data = data.data();
        ASSERT_NE(XInitImage(&image), 0);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) XPutPixel(&image, x, y, untouched);

        gui::x11::convertPixels(buffer, area, &image);

        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                auto c = colourAt(x, y);
                const unsigned long want = area.contains({x, y}) ? expected(l, c[0], c[1], c[2]) : untouched;
                ASSERT_EQ(XGetPixel(&image, x, y), want) << "at " << x << "," << y;
            }
    }
}

}  // namespace
