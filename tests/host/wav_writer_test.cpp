// WAV headers for every channel count the tool writes.
#include "host/wav_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Writes small sample files through host::SampleFileWriter, reads them back as one byte string and
// checks header fields and a sample at offsets computed from the channel count. The numbers are
// put together from the highest byte down, so bytes 44 AC at an offset read as 0xAC44, or 44100. A
// second test takes the two failures: a length refused when opening, and a render that ends before
// its announced length.
std::uint32_t le(const std::string& s, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(s[at + i]);
    return v;
}

TEST(WavWriter, WritesPlainOrExtensibleFloatHeaders) {
    const struct {
        int channels;
        std::uint32_t formatTag;
        std::uint32_t fmtBytes;
        std::uint32_t channelMask;  // extensible only
    } cases[] = {{1, 3, 18, 0}, {2, 3, 18, 0}, {4, 0xFFFE, 40, 0x33}, {6, 0xFFFE, 40, 0}};
    char name[] = "/tmp/varnoxel-wav-test-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    // mkstemp has created the file; only its name is needed from here, since the writer opens it
    // by path.
    close(fd);
    for (const auto& c : cases) {
        const int frames = 3;
        std::vector<std::vector<float>> data(c.channels);
        std::vector<const float*> pointers;
        for (int ch = 0; ch < c.channels; ++ch) {
            // The value tells channel and frame apart: channel 3, frame 1 holds 31.
            for (int i = 0; i < frames; ++i) data[ch].push_back(static_cast<float>(ch * 10 + i));
            pointers.push_back(data[ch].data());
        }
        host::SampleFileWriter writer;
        std::string error;
        ASSERT_TRUE(writer.open(name, host::SampleFileWriter::Kind::kWav, c.channels, 44100, frames, error))
            << error;
        ASSERT_TRUE(writer.write(pointers.data(), frames));
        ASSERT_TRUE(writer.finish(error)) << error;

        std::ifstream in(name, std::ios::binary);
        const std::string wav(std::istreambuf_iterator<char>(in), {});
        const std::size_t fmtEnd = 20 + c.fmtBytes;
        // After the format chunk come a fact chunk of 12 bytes and the 8-byte data header. With
        // two channels fmtEnd is 38 and dataStart 58, so the file has 58 + 3 * 2 * 4 = 82 bytes.
        const std::size_t dataStart = fmtEnd + 12 + 8;
        ASSERT_EQ(wav.size(), dataStart + frames * c.channels * 4u) << c.channels;
        // The RIFF size leaves out its own field and the tag before it, 8 bytes together.
        EXPECT_EQ(le(wav, 4, 4), wav.size() - 8);
        EXPECT_EQ(le(wav, 16, 4), c.fmtBytes);
        EXPECT_EQ(le(wav, 20, 2), c.formatTag);
        EXPECT_EQ(le(wav, 22, 2), static_cast<std::uint32_t>(c.channels));
        EXPECT_EQ(le(wav, 28, 4), 44100u * c.channels * 4);  // bytes per second
        EXPECT_EQ(le(wav, 32, 2), c.channels * 4u);          // block align
        EXPECT_EQ(le(wav, 34, 2), 32u);
        if (c.formatTag == 0xFFFE) {
            EXPECT_EQ(le(wav, 36, 2), 22u);
            EXPECT_EQ(le(wav, 40, 4), c.channelMask);
            EXPECT_EQ(le(wav, 44, 4), 3u);  // the float sub-format
        }
        EXPECT_EQ(wav.substr(fmtEnd, 4), "fact");
        EXPECT_EQ(le(wav, fmtEnd + 8, 4), static_cast<std::uint32_t>(frames));
        EXPECT_EQ(wav.substr(fmtEnd + 12, 4), "data");
        // Interleaved: frame 1 of the last channel.
        float x;
        // With four channels this is sample 7, at byte 28 of the data.
        std::memcpy(&x, wav.data() + dataStart + (1 * c.channels + c.channels - 1) * 4, 4);
        EXPECT_EQ(x, static_cast<float>((c.channels - 1) * 10 + 1));
    }
    std::remove(name);
}

TEST(WavWriter, ReportsAShortRenderAndATooLongOne) {
    char name[] = "/tmp/varnoxel-wav-test-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    std::string error;
    host::SampleFileWriter tooLong;
    // One frame past the limit has to fail in open, before any sample is written.
    EXPECT_FALSE(
        tooLong.open(name, host::SampleFileWriter::Kind::kWav, 4, 48000, host::maxWavFrames(4) + 1, error));
    EXPECT_EQ(error, "the render is too long for a WAV file");

    host::SampleFileWriter shortWriter;
    ASSERT_TRUE(shortWriter.open(name, host::SampleFileWriter::Kind::kRaw, 1, 48000, 10, error));
    const float samples[4] = {};
    const float* pointers[1] = {samples};
    ASSERT_TRUE(shortWriter.write(pointers, 4));
    // A short write is no error in itself; the count is compared with the announced 10 only at the
    // end.
    EXPECT_FALSE(shortWriter.finish(error));
    EXPECT_NE(error.find("4 frames written, 10 announced"), std::string::npos) << error;
    std::remove(name);
}

}  // namespace
