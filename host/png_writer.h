// PNG files of 8-bit RGB pictures, with the image data in stored (not
// compressed) deflate blocks: no compression library, and the same bytes on
// every platform.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/rgb_image.h"

namespace host {

std::vector<std::uint8_t> encodePng(const RgbImage& image);

// False, with the reason in error, when the file cannot be written.
bool writePngFile(const std::string& path, const RgbImage& image, std::string& error);

}  // namespace host
