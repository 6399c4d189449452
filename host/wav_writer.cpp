/*
 * Writes float samples to disk through a fixed buffer, behind a complete header if the file is a
 * WAV. The order of calls is open, then write as often as needed, then finish, with one file per
 * object. The frame count given to open goes into the header, and finish compares it with what was
 * written. A failed disk write sets failed_, which stays set, so an early error still shows in
 * finish.
 */
#include "host/wav_writer.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace host {
namespace {

constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// The IEEE-float sub-format of an extensible header.
constexpr unsigned char kFloatSubFormat[16] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                               0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// RIFF sizes are 32-bit; this leaves room for the header.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - 128;

// Low byte first, as RIFF requires, whatever the byte order of the machine. Bits above the lower
// 16 are dropped.
void put16(std::vector<unsigned char>& out, std::uint32_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}
void put32(std::vector<unsigned char>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void putTag(std::vector<unsigned char>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// Front pair for two channels, centre for one; four are taken as a front and
// a back pair (the organ's manuals and pedals), other counts get no speakers.
std::uint32_t channelMask(int channels) {
    switch (channels) {
        case 1:
            return 0x4;
        case 2:
            return 0x3;
        case 4:
            return 0x33;
        default:
            return 0;
    }
}

// The caller must have held frames to maxWavFrames, or the 32-bit sizes would wrap. More than two
// channels need the extensible format with its speaker mask.
std::vector<unsigned char> wavHeader(int channels, std::uint32_t rate, std::uint64_t frames) {
    const bool extensible = channels > 2;
    const std::uint32_t blockAlign = static_cast<std::uint32_t>(channels) * 4;
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames * blockAlign);
    const std::uint32_t fmtBytes = extensible ? 40 : 18;
    std::vector<unsigned char> h;
    h.reserve(80);  // the whole header; also spares GCC a false overflow warning under the sanitizers
    putTag(h, "RIFF");
    // Counts what follows this field: the WAVE tag and three chunks, each with 8 bytes of tag and
    // size. Stereo with 1000 frames has 8000 data bytes, so this is 4 + 26 + 12 + 8008 = 8050.
    put32(h, 4 + (8 + fmtBytes) + (8 + 4) + (8 + dataBytes));
    putTag(h, "WAVE");
    putTag(h, "fmt ");
    put32(h, fmtBytes);
    put16(h, extensible ? kFormatExtensible : kFormatFloat);
    put16(h, static_cast<std::uint32_t>(channels));
    put32(h, rate);
    put32(h, rate * blockAlign);
    put16(h, blockAlign);
    put16(h, 32);
    if (extensible) {
        // The size of the extension that follows: 2 bytes of valid bits, 4 of mask and 16 of
        // sub-format. With the 18 bytes before it that makes the 40 of fmtBytes.
        put16(h, 22);
        put16(h, 32);  // valid bits
        put32(h, channelMask(channels));
        h.insert(h.end(), kFloatSubFormat, kFloatSubFormat + 16);
    } else {
        put16(h, 0);
    }
    // Files that are not PCM carry their length in frames.
    putTag(h, "fact");
    put32(h, 4);
    put32(h, static_cast<std::uint32_t>(frames));
    putTag(h, "data");
    put32(h, dataBytes);
    return h;
}

}  // namespace

std::uint64_t maxWavFrames(int channels) {
    // For stereo 4294967167 / 8 gives 536870895 whole frames. No channels gives 0 instead of a
    // division by zero.
    return channels > 0 ? kMaxDataBytes / (static_cast<std::uint64_t>(channels) * 4) : 0;
}

SampleFileWriter::~SampleFileWriter() {
    // Only closes a file that finish has not; samples still waiting in buffer_ are not written.
    if (file_ != nullptr) std::fclose(file_);
}

bool SampleFileWriter::open(const std::string& path, Kind kind, int channels, std::uint32_t sampleRate,
                            std::uint64_t frames, std::string& error) {
    if (kind == Kind::kWav && frames > maxWavFrames(channels)) {
        error = "the render is too long for a WAV file";
        return false;
    }
    path_ = path;
    channels_ = channels;
    announced_ = frames;
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    if (kind == Kind::kWav) {
        std::vector<unsigned char> header = wavHeader(channels, sampleRate, frames);
        // A header that cannot be written does not fail open; the next write or finish reports it.
        if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) failed_ = true;
    }
    return true;
}

bool SampleFileWriter::write(const float* const* channels, int frames) {
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels_; ++c) {
            std::uint32_t bits;
            std::memcpy(&bits, &channels[c][i], 4);
            // The buffer holds exactly 8192 samples of 4 bytes, so a flush falls between samples
            // and never splits one.
            if (used_ + 4 > sizeof buffer_ && !flush()) return false;
            buffer_[used_++] = static_cast<unsigned char>(bits);
            buffer_[used_++] = static_cast<unsigned char>(bits >> 8);
            buffer_[used_++] = static_cast<unsigned char>(bits >> 16);
            buffer_[used_++] = static_cast<unsigned char>(bits >> 24);
        }
    }
    written_ += static_cast<std::uint64_t>(frames);
    return !failed_;
}

bool SampleFileWriter::flush() {
    if (used_ > 0 && std::fwrite(buffer_, 1, used_, file_) != used_) failed_ = true;
    used_ = 0;
    return !failed_;
}

bool SampleFileWriter::finish(std::string& error) {
    if (file_ == nullptr) return false;
    flush();
    // fclose writes out what stdio still holds, so a full disk may show only here. Clearing file_
    // afterwards keeps the destructor from closing it again.
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    if (failed_) {
        error = "cannot write " + path_;
        return false;
    }
    if (written_ != announced_) {
        error = path_ + ": " + std::to_string(written_) + " frames written, " + std::to_string(announced_) +
                " announced";
        return false;
    }
    return true;
}

}  // namespace host
