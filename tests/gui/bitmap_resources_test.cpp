// The 23 bitmaps (the organ's and the cabinet's) as the library carries them, and the decoder that reads them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gui/bitmap.h"
#include "gui/bitmap_resource.h"

namespace {

// Checks the bitmaps the library carries and the decoder for their format. The resource tests run
// over two parallel arrays, one of sizes and frame counts and one of frame heights, whose entries
// must stay in the same order. The decoder tests build small bitmaps in memory whose pixel colours
// encode their own coordinates, so a wrong row order, stride or offset shows up as a wrong byte.
struct Expected {
    long id;
    int width;
    int height;
    int frames;
};

// Sizes and frame counts the layout is drawn for.
const Expected kBitmaps[] = {
    {101, 620, 440, 1},  {102, 108, 40, 2},   {103, 166, 60, 3},   {104, 620, 145, 1},  {105, 620, 145, 1},
    {106, 40, 520, 5},   {107, 14, 100, 2},   {108, 14, 100, 2},   {109, 620, 244, 1},  {110, 620, 244, 1},
    {111, 28, 4600, 25}, {112, 28, 4600, 25}, {113, 28, 4600, 25}, {114, 28, 4600, 25}, {115, 29, 1773, 9},
    {116, 29, 1773, 9},  {117, 36, 416, 4},   {118, 29, 714, 6},   {119, 29, 714, 6},   {120, 33, 2079, 63},
    {121, 33, 416, 4},   {122, 620, 330, 1},  {123, 33, 234, 3},
};
// Kept apart from the total heights so that the two check each other: id 111 has 25 frames of 184
// rows, which must make 4600. A new bitmap needs an entry in both arrays, since the loops use one
// index for the two.
const int kFrameHeights[] = {440, 20,  20,  145, 145, 104, 50,  50,  244, 244, 184,
                             184, 184, 184, 197, 197, 104, 119, 119, 33,  104, 330, 78};

bool isKey(const std::uint8_t* p) { return p[0] == 0 && p[1] == 255 && p[2] == 0; }

// Copies three bytes per pixel and stops at the width, so row padding cannot make two equal frames
// look different.
std::vector<std::uint8_t> frameBytes(const CBitmap& b, int frame, int frameHeight) {
    std::vector<std::uint8_t> out;
    for (int y = frame * frameHeight; y < (frame + 1) * frameHeight; ++y)
        out.insert(out.end(), b.row(y), b.row(y) + b.getWidth() * 3);
    return out;
}

TEST(BitmapResources, EveryIdHasItsSizeAndWholeFrames) {
    for (int i = 0; i < static_cast<int>(std::size(kBitmaps)); ++i) {
        const Expected& e = kBitmaps[i];
        CBitmap b(e.id);
        SCOPED_TRACE(e.id);
        EXPECT_EQ(b.getWidth(), e.width);
        EXPECT_EQ(b.getHeight(), e.height);
        EXPECT_EQ(b.getHeight(), kFrameHeights[i] * e.frames);
    }
}

TEST(BitmapResources, UnknownIdsGiveEmptyBitmaps) {
    for (long id : {0L, 100L, 124L, -1L}) {
        CBitmap b(id);
        EXPECT_EQ(b.getWidth(), 0);
        EXPECT_EQ(b.getHeight(), 0);
    }
}

TEST(BitmapResources, EveryFrameOfAStripDiffersFromTheNext) {
    // A strip with a repeated frame would leave a control frozen on a step.
    for (int i = 0; i < static_cast<int>(std::size(kBitmaps)); ++i) {
        if (kBitmaps[i].frames == 1) continue;
        CBitmap b(kBitmaps[i].id);
        for (int f = 1; f < kBitmaps[i].frames; ++f)
            EXPECT_NE(frameBytes(b, f - 1, kFrameHeights[i]), frameBytes(b, f, kFrameHeights[i]))
                << "bitmap " << kBitmaps[i].id << " frame " << f;
    }
}

TEST(BitmapResources, OnlyTheKnobUsesTheKeyColourAndItsCornersAreKeyed) {
    for (const Expected& e : kBitmaps) {
        CBitmap b(e.id);
        int keyed = 0;
        for (int y = 0; y < b.getHeight(); ++y)
            for (int x = 0; x < b.getWidth(); ++x) keyed += isKey(b.row(y) + 3 * x);
        if (e.id == 120) {
            for (int f = 0; f < 63; ++f) {
                // Frames are 33 by 33: the top left and bottom right corners must have the key
                // colour, and the pixel at (16, 16) must not.
                EXPECT_TRUE(isKey(b.row(f * 33)));
                EXPECT_TRUE(isKey(b.row(f * 33 + 32) + 32 * 3));
                EXPECT_FALSE(isKey(b.row(f * 33 + 16) + 16 * 3)) << "centre of frame " << f;
            }
        } else {
            EXPECT_EQ(keyed, 0) << "bitmap " << e.id;
        }
    }
}

// A 24-bit DIB of width x height, rows bottom-up unless topDown, pixel (x, y)
// = (blue x, green y, red 7).
std::vector<std::uint8_t> makeDib(int width, int height, bool topDown, int bits = 24, int compression = 0) {
    // Rows are padded to a multiple of four bytes, so width 5 takes 15 bytes and is stored as 16.
    // The layout stays 24-bit whatever bits says; the refusal tests change the header field alone.
    int stride = (width * 3 + 3) & ~3;
    std::vector<std::uint8_t> d(40 + stride * height, 0);
    auto put32 = [&](int at, std::uint32_t v) { std::memcpy(&d[at], &v, 4); };
    put32(0, 40);
    put32(4, width);
    // A negative height marks rows stored from the top down.
    put32(8, static_cast<std::uint32_t>(topDown ? -height : height));
    d[12] = 1;
    d[14] = static_cast<std::uint8_t>(bits);
    put32(16, compression);
    for (int y = 0; y < height; ++y) {
        int stored = topDown ? y : height - 1 - y;
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &d[40 + stored * stride + x * 3];
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = 7;
        }
    }
    return d;
}

TEST(DibDecoder, ReadsBothRowOrdersTopRowFirst) {
    for (bool topDown : {false, true}) {
        auto dib = makeDib(5, 3, topDown);  // 15 bytes a row: padded to 16
        gui::BitmapPixels px;
        ASSERT_TRUE(gui::decodeDib(dib.data(), dib.size(), &px));
        EXPECT_EQ(px.width, 5);
        EXPECT_EQ(px.height, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                // topRow plus stride times y must reach row y from the top in either order, so a
                // reader need not know how the rows were stored.
                const std::uint8_t* p = px.topRow + px.stride * y + 3 * x;
                EXPECT_EQ(p[0], x);
                EXPECT_EQ(p[1], y);
            }
    }
}

TEST(DibDecoder, RefusesWhatItCannotShow) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> dib;
        // 0 means the full length of dib; another value cuts the buffer short without changing the
        // header.
        std::size_t size;
    };
    auto good = makeDib(4, 4, false);
    std::vector<Case> cases = {
        {"pixels cut short", good, good.size() - 1},    {"header cut short", good, 39},
        {"8 bits a pixel", makeDib(4, 4, false, 8), 0}, {"compressed", makeDib(4, 4, false, 24, 1), 0},
        {"no width", makeDib(0, 4, false), 0},
    };
    for (Case& c : cases) {
        gui::BitmapPixels px;
        EXPECT_FALSE(gui::decodeDib(c.dib.data(), c.size ? c.size : c.dib.size(), &px)) << c.what;
        // A refusal must also leave the output empty, so a caller that goes by the size finds
        // nothing to draw.
        EXPECT_EQ(px.width, 0) << c.what;
        EXPECT_EQ(px.topRow, nullptr) << c.what;
    }
    // A height so large that its size would wrap a 32-bit product.
    auto huge = good;
    // Rows take 12 bytes, so the true size is 0x5fffffff4. Cut to 32 signed bits that becomes -12,
    // which would pass a comparison with the buffer length.
    std::uint32_t h = 0x7fffffff;
    std::memcpy(&huge[8], &h, 4);
    gui::BitmapPixels px;
    EXPECT_FALSE(gui::decodeDib(huge.data(), huge.size(), &px));
}

TEST(BmpFileDecoder, FindsThePixelsThroughTheFileHeader) {
    auto dib = makeDib(3, 2, false);
    std::vector<std::uint8_t> file(14 + 8, 0);  // 8 bytes of gap after the header
    file[0] = 'B';
    file[1] = 'M';
    std::uint32_t offset = 14 + 40 + 8;
    std::memcpy(&file[10], &offset, 4);
    file.insert(file.end(), dib.begin(), dib.begin() + 40);
    // Takes out the 8 zero bytes in front of the header, leaving 14 + 40 = 54 bytes. The gap then
    // goes in after the header, so the pixels begin at 62, as the offset says. Its 0xEE bytes
    // would show in the first pixel if the decoder took the pixels to follow the header directly.
    file.erase(file.begin() + 14, file.begin() + 22);
    file.insert(file.end(), 8, 0xEE);
    file.insert(file.end(), dib.begin() + 40, dib.end());
    gui::BitmapPixels px;
    ASSERT_TRUE(gui::decodeBmpFile(file.data(), file.size(), &px));
    EXPECT_EQ(px.topRow[0], 0);
    EXPECT_EQ(px.topRow[1], 0);
    EXPECT_EQ(px.topRow[2], 7);
    file[0] = 'X';
    EXPECT_FALSE(gui::decodeBmpFile(file.data(), file.size(), &px));
}

}  // namespace
