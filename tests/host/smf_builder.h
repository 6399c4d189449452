// Builds Standard MIDI Files byte by byte for the reader's tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace testing_smf {

using Bytes = std::vector<std::uint8_t>;

// Puts together MIDI file bytes from the bottom up: file() writes the header and then wraps each
// track body in a chunk. Bodies go in as they are, without a check or an added end-of-track event,
// so a test can build broken files too.
inline void append(Bytes& out, std::initializer_list<std::uint8_t> bytes) { out.insert(out.end(), bytes); }

// Big-endian, as the format demands: 6 becomes 00 00 00 06.
inline void append32(Bytes& out, std::uint32_t v) {
    append(out, {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                 static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
}

// Fourteen bytes in all. The format's high byte is fixed at 0, so format must stay below 256.
inline Bytes header(int format, int tracks, int division) {
    Bytes out{'M', 'T', 'h', 'd'};
    append32(out, 6);
    append(out, {0, static_cast<std::uint8_t>(format), static_cast<std::uint8_t>(tracks >> 8),
                 static_cast<std::uint8_t>(tracks), static_cast<std::uint8_t>(division >> 8),
                 static_cast<std::uint8_t>(division)});
    return out;
}

// The tag must have at least four characters; the length is the body's real size.
inline void chunk(Bytes& out, const char* tag, const Bytes& body) {
    out.insert(out.end(), tag, tag + 4);
    append32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

// A file of the given format with one MTrk chunk per body.
inline Bytes file(int format, int division, std::initializer_list<Bytes> tracks) {
    Bytes out = header(format, static_cast<int>(tracks.size()), division);
    for (const Bytes& t : tracks) chunk(out, "MTrk", t);
    return out;
}

}  // namespace testing_smf
