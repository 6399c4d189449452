/*
 * Turns bitmap bytes held in the module into a BitmapPixels that points into them. Each loader
 * finds the bytes for an id and hands them to a decoder, and both decoders end in decode, which
 * checks sizes and offsets before it forms a pointer. A failed lookup or check leaves the result
 * empty.
 */
#include "gui/bitmap_resource.h"

#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include "resources/embedded_bitmaps.h"
#endif

namespace gui {
namespace {

std::uint32_t le32(const std::uint8_t* p) {
    // The top byte is made unsigned first, because 128 or more shifted by 24 does not fit a signed
    // int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Larger than any bitmap of ours, small enough that no size below overflows.
constexpr std::int64_t kMaxSide = 1 << 15;

bool decode(const std::uint8_t* dib, std::size_t dibSize, std::int64_t pixelOffset, BitmapPixels* out) {
    *out = BitmapPixels{};
    if (dibSize < 40) return false;
    std::uint32_t headerSize = le32(dib);
    auto width = static_cast<std::int32_t>(le32(dib + 4));
    auto height = static_cast<std::int32_t>(le32(dib + 8));
    if (headerSize < 40 || headerSize > dibSize || le16(dib + 12) != 1 || le16(dib + 14) != 24 ||
        le32(dib + 16) != 0 /* uncompressed */)
        return false;
    // Widened before the negation, since the lowest 32-bit value has no positive counterpart in 32
    // bits.
    std::int64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
    if (width <= 0 || width > kMaxSide || rows == 0 || rows > kMaxSide) return false;
    // Negative stands for no offset given, as from decodeDib: the pixels then follow the header
    // and a palette of 4-byte entries.
    if (pixelOffset < 0) pixelOffset = headerSize + 4 * static_cast<std::int64_t>(le32(dib + 32));
    // Rows are padded to 4 bytes: 5 pixels take 15 bytes, so the stride is 16.
    std::int64_t stride = (static_cast<std::int64_t>(width) * 3 + 3) & ~std::int64_t{3};
    if (pixelOffset < headerSize || pixelOffset + stride * rows > static_cast<std::int64_t>(dibSize))
        return false;
    const std::uint8_t* pixels = dib + pixelOffset;
    out->width = width;
    out->height = static_cast<int>(rows);
    // Positive heights are stored bottom row first.
    out->topRow = height > 0 ? pixels + stride * (rows - 1) : pixels;
    // For 10 bottom-up rows of 16 bytes, topRow is 144 bytes in, and the negative stride brings
    // row 9 back to byte 0.
    out->stride = static_cast<std::ptrdiff_t>(height > 0 ? -stride : stride);
    return true;
}

}  // namespace

bool decodeDib(const std::uint8_t* data, std::size_t size, BitmapPixels* out) {
    return decode(data, size, -1, out);
}

bool decodeBmpFile(const std::uint8_t* data, std::size_t size, BitmapPixels* out) {
    *out = BitmapPixels{};
    if (size < 14 + 40 || data[0] != 'B' || data[1] != 'M') return false;
    // The file counts from its own start, decode from the info header: 54 becomes 40.
    std::int64_t pixelOffset = static_cast<std::int64_t>(le32(data + 10)) - 14;
    return decode(data + 14, size - 14, pixelOffset, out);
}

#ifdef _WIN32
BitmapPixels loadBitmapResource(long id) {
    BitmapPixels pixels;
    // The module that holds this code, whoever loaded it.
    HMODULE module = nullptr;
    static const int anchor = 0;
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCSTR>(&anchor), &module))
        return pixels;
    HRSRC info = FindResourceA(module, MAKEINTRESOURCEA(id), reinterpret_cast<LPCSTR>(RT_BITMAP));
    if (info == nullptr) return pixels;
    HGLOBAL handle = LoadResource(module, info);
    const void* data = handle ? LockResource(handle) : nullptr;
    // Resource memory lives as long as the module: the pixels are used in place.
    if (data) decodeDib(static_cast<const std::uint8_t*>(data), SizeofResource(module, info), &pixels);
    return pixels;
}
#else
BitmapPixels loadBitmapResource(long id) {
    BitmapPixels pixels;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    if (resources::findEmbeddedBitmap(id, &data, &size)) decodeBmpFile(data, size, &pixels);
    return pixels;
}
#endif

}  // namespace gui
