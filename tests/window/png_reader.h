// Reads the 8-bit RGB PNG files of the snapshot command with zlib, which
// checks the compressed stream on its own; the chunk checksums are checked
// here with zlib's CRC. Not a general reader: no filters, no interlace.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/rgb_image.h"

// readPng walks the chunks once, checking bounds and CRC, and collects the size from IHDR and the
// data of the IDAT chunks. Only then does it inflate the data in one call and copy the rows. The
// picture counts only when the returned text is empty, since a filtered row is found after image
// has been replaced.
inline std::uint32_t readBigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Empty string when bytes hold a picture, else what is wrong with them.
inline std::string readPng(const std::vector<std::uint8_t>& bytes, host::RgbImage& image) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 8 || !std::equal(kSignature, kSignature + 8, bytes.begin())) return "no PNG signature";
    std::vector<std::uint8_t> compressed;
    std::string order;
    int width = 0, height = 0;
    for (std::size_t at = 8; at < bytes.size();) {
        // A chunk has 12 bytes besides its data: length, type and CRC, four each.
        if (at + 12 > bytes.size()) return "cut chunk";
        const std::uint32_t length = readBigEndian32(&bytes[at]);
        if (at + 12 + length > bytes.size()) return "chunk runs past the end";
        const std::string type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        const std::uint8_t* data = &bytes[at + 8];
        // The CRC covers type and data but not the length field, hence length + 4 from the type
        // on.
        if (crc32(crc32(0, nullptr, 0), &bytes[at + 4], length + 4) != readBigEndian32(data + length))
            return type + " chunk has a wrong CRC";
        order += type + " ";
        if (type == "IHDR") {
            width = static_cast<int>(readBigEndian32(data));
            height = static_cast<int>(readBigEndian32(data + 4));
            // In IHDR, byte 8 is the bit depth, byte 9 the colour type (2 is RGB) and byte 12 the
            // interlace method.
            if (length != 13 || data[8] != 8 || data[9] != 2 || data[12] != 0) return "not 8-bit RGB";
        } else if (type == "IDAT") {
            // The IDAT chunks together form one zlib stream, wherever it was split.
            compressed.insert(compressed.end(), data, data + length);
        }
        at += 12 + length;
    }
    // Each chunk adds five characters to order, so 10 is the least that holds both IHDR and IEND.
    if (order.rfind("IHDR ", 0) != 0 || order.size() < 10 || order.compare(order.size() - 5, 5, "IEND ") != 0)
        return "chunks in the wrong order: " + order;
    // Each row starts with a filter byte: 7 by 5 pixels make 5 rows of 22 bytes, 110 in all.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3 + 1;
    // The spare byte exposes a stream that is too long: with 110 expected, one byte more would
    // fill all 111 and fail the length check.
    std::vector<std::uint8_t> raw(rowBytes * static_cast<std::size_t>(height) + 1);
    uLongf size = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &size, compressed.data(), static_cast<uLong>(compressed.size())) != Z_OK)
        return "image data does not inflate";
    if (size != raw.size() - 1) return "image data has the wrong length";
    image = host::RgbImage(width, height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = &raw[rowBytes * static_cast<std::size_t>(y)];
        if (row[0] != 0) return "row with a filter";
        std::copy(row + 1, row + rowBytes, image.at(0, y));
    }
    return {};
}
