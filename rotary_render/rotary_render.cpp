// The cabinet without a host: prints the hash of its fixed scenario (the
// same on every build), or renders a sine through it at slow speed, then
// fast, into a 32-bit float WAV file.
//   rotary-render hash
//   rotary-render sine HZ SECONDS FAST_AT_SECONDS OUT.wav [DRIVE]
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "rotary_render/scenarios.h"

namespace {

// Shifts the bytes out lowest first, so the file is little-endian, as WAV needs, whatever the
// machine's byte order.
void put32(std::FILE* f, std::uint32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}
void put16(std::FILE* f, std::uint16_t v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

// Both channels must be equally long, as the loop indexes right by left's size. A frame is two
// 4-byte floats, so one second at 48000 Hz gives 384000 bytes of data.
bool writeWav(const char* path, const rotary_render::Stereo& s, int rate) {
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return false;
    const std::uint32_t bytes = static_cast<std::uint32_t>(s.left.size() * 8);
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 8 + 16 for the format
    // chunk and 8 for the data chunk's header make 36.
    put32(f, 36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 3);  // IEEE float
    put16(f, 2);
    put32(f, static_cast<std::uint32_t>(rate));
    put32(f, static_cast<std::uint32_t>(rate) * 8);
    put16(f, 8);
    put16(f, 32);
    std::fwrite("data", 1, 4, f);
    put32(f, bytes);
    for (std::size_t i = 0; i < s.left.size(); ++i) {
        for (float v : {s.left[i], s.right[i]}) {
            std::uint32_t bits;
            std::memcpy(&bits, &v, 4);
            put32(f, bits);
        }
    }
    // Closing writes out what is still buffered, so a failure of that last write makes the result
    // false.
    return std::fclose(f) == 0;
}

int usage() {
    std::fprintf(stderr,
                 "usage: rotary-render hash\n"
                 "       rotary-render sine HZ SECONDS FAST_AT_SECONDS OUT.wav [DRIVE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "hash") == 0) {
        std::printf("%016" PRIx64 "\n", rotary_render::hashOf(rotary_render::goldenScenario()));
        return 0;
    }
    if ((argc == 6 || argc == 7) && std::strcmp(argv[1], "sine") == 0) {
        const double hz = std::atof(argv[2]), seconds = std::atof(argv[3]), fastAt = std::atof(argv[4]);
        // Negated ranges turn away NaN too, for which these comparisons are false. Text that is no
        // number reads as 0, which fails for HZ and SECONDS but is a valid FAST_AT_SECONDS.
        if (!(hz > 0.0 && hz < 24000.0) || !(seconds > 0.0 && seconds <= 600.0) || !(fastAt >= 0.0))
            return usage();
        const long long frames = static_cast<long long>(seconds * 48000.0);
        const std::vector<float> x = rotary_render::sine(hz, 0.5, frames);
        rotary::Cabinet cabinet;
        cabinet.setParameter(rotary::kDrive, argc == 7 ? static_cast<float>(std::atof(argv[6])) : 0.0f);
        // A switch at 2 seconds falls on frame 96000, where render ends a block; at or past the
        // end of the input it changes nothing in the output.
        const auto out = rotary_render::render(
            cabinet, x, x,
            {rotary_render::setAt(static_cast<long long>(fastAt * 48000.0), rotary::kSpeed, 2.0f)});
        if (!writeWav(argv[5], out, 48000)) {
            std::fprintf(stderr, "rotary-render: cannot write %s\n", argv[5]);
            return 1;
        }
        return 0;
    }
    return usage();
}
