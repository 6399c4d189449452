// The editor's bitmap files inside the Linux library, found by resource id
// as the Windows build finds them in its resource section.
#pragma once

#include <cstddef>
#include <cstdint>

namespace resources {

constexpr long kFirstBitmapId = 101;
constexpr long kLastBitmapId = 123;

// The whole .bmp file of bitmap id; false when the library has none.
bool findEmbeddedBitmap(long id, const std::uint8_t** data, std::size_t* size);

}  // namespace resources
