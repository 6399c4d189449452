// The PNG files read back by an independent decoder (zlib), for pictures
// that fit one stored block and for ones that need many.
#include "host/png_writer.h"

#include <gtest/gtest.h>

#include "png_reader.h"

namespace {

TEST(PngWriter, PicturesComeBackPixelForPixel) {
    struct Case {
        const char* name;
        int width, height;
    };
    const Case cases[] = {
        {"one pixel", 1, 1},
        {"one stored block", 7, 5},
        {"rows across block boundaries", 301, 97},  // 87 688 bytes of rows: two blocks
        {"the editor's size", 620, 440},            // 818 840 bytes: thirteen blocks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::RgbImage image(c.width, c.height);
        for (std::size_t i = 0; i < image.pixels.size(); ++i)
            image.pixels[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
        host::RgbImage back;
        ASSERT_EQ(readPng(host::encodePng(image), back), "");
        EXPECT_EQ(back.width, c.width);
        EXPECT_EQ(back.height, c.height);
        EXPECT_TRUE(back == image);
    }
}

TEST(PngWriter, UnwritablePathIsAnError) {
    std::string error;
    EXPECT_FALSE(host::writePngFile("/nonexistent-folder/x.png", host::RgbImage(2, 2), error));
    EXPECT_NE(error.find("/nonexistent-folder/x.png"), std::string::npos);
}

}  // namespace
