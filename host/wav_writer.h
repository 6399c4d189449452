// Streams interleaved 32-bit float samples into a WAV file or a raw file of
// little-endian floats. The frame count is known before the first sample, so
// the header is written once and never patched.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

// The largest frame count a WAV file of this channel count can hold.
std::uint64_t maxWavFrames(int channels);

class SampleFileWriter {
public:
    enum class Kind { kWav, kRaw };

    ~SampleFileWriter();

    // Creates the file; for a WAV file also writes its header.
    bool open(const std::string& path, Kind kind, int channels, std::uint32_t sampleRate,
              std::uint64_t frames, std::string& error);
    // channels[c][i] for i < frames.
    bool write(const float* const* channels, int frames);
    // Checks that every announced frame was written and closes the file.
    bool finish(std::string& error);

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    int channels_ = 0;
    std::uint64_t announced_ = 0;
    std::uint64_t written_ = 0;
    bool failed_ = false;
    unsigned char buffer_[1 << 15];
    std::size_t used_ = 0;
    bool flush();
};

}  // namespace host
