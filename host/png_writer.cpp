/*
 * Builds a PNG in memory and then writes it to disk in one go. encodePng puts the signature first,
 * then the header, image data and end chunks; the rows go through storedZlib, and putChunk frames
 * each chunk. Two checksums are involved: a CRC-32 on each chunk and an Adler-32 on the unpacked
 * rows. The picture's pixels must hold width * height * 3 bytes, because the rows are copied
 * without a check.
 */
#include "host/png_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {
namespace {

// Entry n is the CRC remainder of the single byte n, worked low bit first with the reflected
// polynomial. For n = 128, seven shifts leave 1 and the eighth gives 0xEDB88320.
constexpr std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr auto kCrcTable = makeCrcTable();

// Starting from all ones makes leading zero bytes count; the final inversion is part of the format
// too. Empty input gives 0.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) c = kCrcTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// High byte first, as PNG fields and the zlib checksum need it: 0x01020304 becomes 01 02 03 04.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// Length, type, data, and the CRC over type and data.
void putChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    // Kept as an index because the inserts may move the vector's storage. It lies behind the
    // length field, which the CRC must not cover.
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, crc32(out.data() + typeAt, out.size() - typeAt));
}

// A zlib stream of stored blocks around data.
std::vector<std::uint8_t> storedZlib(const std::vector<std::uint8_t>& data) {
    // The largest length a stored block's 16-bit field can hold.
    constexpr std::size_t kMaxBlock = 65535;
    std::vector<std::uint8_t> out;
    out.reserve(data.size() + data.size() / kMaxBlock * 5 + 16);
    out.push_back(0x78);  // deflate, 32 KiB window
    // Together 0x7801 is 30721 = 31 * 991; zlib requires the two header bytes to form a multiple
    // of 31.
    out.push_back(0x01);  // no preset dictionary, check bits
    std::size_t at = 0;
    // The body runs at least once, so empty data still gets the final block the stream needs.
    // 70000 bytes become blocks of 65535 and 4465.
    do {
        const std::size_t n = std::min(kMaxBlock, data.size() - at);
        const bool last = at + n == data.size();
        out.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00
        // Length and then its complement, low byte first, unlike put32: 4465 is 0x1171 and gives
        // 71 11 8E EE.
        out.push_back(static_cast<std::uint8_t>(n));
        out.push_back(static_cast<std::uint8_t>(n >> 8));
        out.push_back(static_cast<std::uint8_t>(~n));
        out.push_back(static_cast<std::uint8_t>(~n >> 8));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < data.size());
    std::uint32_t a = 1, b = 0;  // Adler-32 of the uncompressed data
    for (std::uint8_t byte : data) {
        // Reducing at each byte keeps both sums below 65521, so each fits its 16-bit half of the
        // result. A single byte 97 gives 98 in both, hence 0x00620062.
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put32(out, (b << 16) | a);
    return out;
}

}  // namespace

std::vector<std::uint8_t> encodePng(const RgbImage& image) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> out(kSignature, kSignature + 8);

    std::vector<std::uint8_t> header;
    put32(header, static_cast<std::uint32_t>(image.width));
    put32(header, static_cast<std::uint32_t>(image.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, not interlaced
    putChunk(out, "IHDR", header);

    // Each row behind filter type 0 (none).
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 3;
    std::vector<std::uint8_t> raw;
    // One filter byte is added to each row: a 2 x 2 picture takes 2 * (6 + 1) = 14 bytes.
    raw.reserve((rowBytes + 1) * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);
        const std::uint8_t* row = image.pixels.data() + rowBytes * static_cast<std::size_t>(y);
        raw.insert(raw.end(), row, row + rowBytes);
    }
    putChunk(out, "IDAT", storedZlib(raw));
    putChunk(out, "IEND", {});
    return out;
}

bool writePngFile(const std::string& path, const RgbImage& image, std::string& error) {
    const std::vector<std::uint8_t> bytes = encodePng(image);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closed even after a short write, so the handle is not leaked. The result matters because
    // buffered bytes may reach the disk only now, and a full disk can show up here first.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace host
