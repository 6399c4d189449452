/*
 * Turns the bytes of a Standard MIDI File, plain or wrapped in RIFF, into a MidiSequence. Control
 * runs from readMidiFile, directly or by way of parseRmid, to parse, which checks the header and
 * hands the body of each MTrk chunk to readTrack. They fetch bytes through a Reader, whose
 * position moves only forward and stops at its limit. A malformed byte or length is thrown as a
 * ParseError, which readMidiFile turns into an error text and an emptied sequence, so a half-read
 * file does not reach the caller.
 */
#include "host/midi_file.h"

#include <new>

namespace host {
namespace {

// Caught only in readMidiFile, so the helpers need not pass failures back. The offset counts from
// the start of the whole input even inside an RMID chunk, because each Reader keeps the full span
// and absolute positions.
struct ParseError {
    std::size_t offset;
    std::string message;
};

// A window from begin to end on the whole span. Whoever builds one must ensure begin <= end <=
// bytes.size(); chunk lengths are therefore compared with left() first. As pos_ never passes end_,
// left() cannot wrap around.
class Reader {
public:
    // limit names what ends at end, for the truncation messages.
    Reader(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end, const char* limit)
        : bytes_(bytes), pos_(begin), end_(end), limit_(limit) {}

    std::size_t pos() const { return pos_; }
    bool atEnd() const { return pos_ >= end_; }
    std::size_t left() const { return end_ - pos_; }

    std::uint8_t byte(const char* what) {
        if (pos_ >= end_) throw truncated(what);
        return bytes_[pos_++];
    }

    // The first byte is the most significant: 00 00 01 E0 gives 480. A count above 4 would push
    // the leading bytes out of the result.
    std::uint32_t bigEndian(int count, const char* what) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) value = value << 8 | byte(what);
        return value;
    }

    // Variable-length quantity: at most four bytes, 28 bits.
    std::uint32_t variable(const char* what) {
        std::size_t start = pos_;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint8_t b = byte(what);
            // Seven bits per byte, the high bit meaning that more follow: 81 48 gives 1, then 1 *
            // 128 + 72 = 200.
            value = value << 7 | (b & 0x7F);
            if ((b & 0x80) == 0) return value;
        }
        throw ParseError{start, std::string(what) + " is longer than four bytes"};
    }

    void skip(std::uint32_t count, const char* what) {
        // Compared with what is left, not by adding to pos_, so a huge length cannot overflow the
        // sum.
        if (count > left()) throw truncated(what);
        pos_ += count;
    }

    // Has no bounds check: use it only for bytes that skip() has already passed over.
    std::uint8_t byteAt(std::size_t at) const { return bytes_[at]; }

private:
    ParseError truncated(const char* what) const {
        return ParseError{pos_, std::string("truncated: ") + what + " runs past the end of " + limit_};
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_;
    std::size_t end_;
    const char* limit_;
};

std::string hexByte(std::uint8_t value) {
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[value >> 4] + digits[value & 0xF];
}

// Meant for channel statuses 0x80 to 0xEF only; readTrack deals with 0xF0 and above before it gets
// here. Example: 0xC3 has the kind 0xC0 and takes one data byte.
int dataBytesOf(std::uint8_t status) {
    std::uint8_t kind = status & 0xF0;
    return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
}

// The track's end: its end-of-track event, or its last event.
void noteTrackEnd(MidiSequence& out, std::uint64_t tick, std::size_t offset) {
    // An equal tick goes on to overwrite the offset, so of several tracks that end together the
    // last one read is named.
    if (tick < out.endTick) return;
    out.endTick = tick;
    out.endOffset = static_cast<std::uint32_t>(offset);
}

// Ticks start again at 0 for each track, so the messages of a file with several tracks are not in
// time order in out; the scheduler sorts them.
void readTrack(Reader& in, std::uint16_t track, MidiSequence& out) {
    std::uint64_t tick = 0;
    // Starts at the chunk's first byte so that a track without events still has an offset to
    // report.
    std::size_t lastEvent = in.pos();
    // Running status continues across meta and system-exclusive events, as
    // common readers allow, though the format cancels it there.
    std::uint8_t runningStatus = 0;
    bool inSystemExclusive = false;  // a message continued in F7 packets
    while (!in.atEnd()) {
        tick += in.variable("delta time");
        std::size_t eventStart = in.pos();
        lastEvent = eventStart;
        std::uint8_t first = in.byte("event");
        if (first == 0xFF) {
            std::uint8_t type = in.byte("meta event type");
            std::uint32_t length = in.variable("meta event length");
            // Kept because skip() moves past the data, which is then looked at again through
            // byteAt().
            std::size_t dataStart = in.pos();
            in.skip(length, "meta event");
            if (type == 0x2F) {  // anything after the end of track is ignored
                noteTrackEnd(out, tick, eventStart);
                return;
            }
            if (type == 0x51) {
                if (length != 3)
                    throw ParseError{dataStart,
                                     "tempo event with " + std::to_string(length) + " bytes, not 3"};
                // Example: 07 A1 20 gives 500000 microseconds per quarter note, which is 120 beats
                // per minute.
                std::uint32_t micros = 0;
                // The three bytes lie inside the chunk; skip() has checked them.
                for (std::size_t i = 0; i < 3; ++i) micros = micros << 8 | in.byteAt(dataStart + i);
                // Must be refused here, since the scheduler divides by the tempo.
                if (micros == 0) throw ParseError{dataStart, "tempo of 0 microseconds per quarter note"};
                out.tempo.push_back(TempoChange{tick, micros});
            }
            continue;
        }
        if (first == 0xF0 || first == 0xF7) {
            std::uint32_t length = in.variable("system-exclusive length");
            std::size_t dataStart = in.pos();
            in.skip(length, "system-exclusive event");
            // F0 opens a message and counts; F7 counts only when none is open. An F0 packet
            // without a closing F7, followed by an F7 packet that ends in F7, thus adds 1, not 2.
            if (first == 0xF0 || !inSystemExclusive) ++out.systemExclusive;
            // A packet that does not end in F7 continues in the next F7 event.
            const bool ended = length > 0 && in.byteAt(dataStart + length - 1) == 0xF7;
            // An F7 event outside a message leaves the flag alone, so an escape never opens a
            // message, whatever its last byte is.
            if (first == 0xF0)
                inSystemExclusive = !ended;
            else if (inSystemExclusive)
                inSystemExclusive = !ended;
            continue;
        }
        // F0, F7 and FF have been handled above, so this catches F1 to F6 and F8 to FE. Channel
        // statuses and data bytes go on below.
        if (first > 0xF0)
            throw ParseError{eventStart, "system message status " + hexByte(first) + " inside a track"};

        MidiMessage message{};
        message.tick = tick;
        message.offset = static_cast<std::uint32_t>(eventStart);
        message.track = track;
        int dataIndex = 1;
        if (first & 0x80) {
            runningStatus = first;
        } else {
            if (runningStatus == 0)
                throw ParseError{eventStart, "data byte without a status (no running status)"};
            // Under running status the byte just read is already the first data byte. After 90 3C
            // 40, an event written as 3E 40 becomes 90 3E 40.
            message.data[1] = first;
            dataIndex = 2;
        }
        message.data[0] = runningStatus;
        int size = 1 + dataBytesOf(runningStatus);
        // Does not run at all for a one-data-byte message under running status: size and dataIndex
        // are both 2. The unused data[2] then keeps its 0 from the initialisation.
        for (; dataIndex < size; ++dataIndex) {
            std::size_t at = in.pos();
            std::uint8_t d = in.byte("channel message");
            if (d & 0x80) throw ParseError{at, "status byte where a data byte was expected"};
            message.data[dataIndex] = d;
        }
        message.size = static_cast<std::uint8_t>(size);
        out.messages.push_back(message);
    }
    // Reached only by a track without an end-of-track event; its last event then marks the end.
    noteTrackEnd(out, tick, lastEvent);
}

// The Standard MIDI File in [begin, end) of bytes; limit names where it ends.
void parse(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end, const char* limit,
           MidiSequence& out) {
    Reader in(bytes, begin, end, limit);
    static const char kHeaderTag[] = "MThd";
    for (int i = 0; i < 4; ++i)
        if (in.byte("header tag") != static_cast<std::uint8_t>(kHeaderTag[i]))
            throw ParseError{begin, "not a Standard MIDI File (no MThd header)"};
    std::uint32_t headerLength = in.bigEndian(4, "header length");
    if (headerLength < 6)
        throw ParseError{begin + 4, "header length " + std::to_string(headerLength) + " is below 6"};
    if (headerLength > in.left())
        throw ParseError{begin + 4,
                         "header length " + std::to_string(headerLength) + " runs past the end of " + limit};
    // The header may be longer than the six bytes read here; the rest is skipped below, so the
    // first chunk is found where the header's own length puts it.
    std::size_t headerEnd = in.pos() + headerLength;
    out.format = static_cast<int>(in.bigEndian(2, "header"));
    out.trackCount = static_cast<int>(in.bigEndian(2, "header"));
    out.division = static_cast<std::uint16_t>(in.bigEndian(2, "header"));
    if (out.format == 2) throw ParseError{begin + 8, "format 2 (independent sequences) is not supported"};
    if (out.format > 2) throw ParseError{begin + 8, "unknown format " + std::to_string(out.format)};
    if (out.division & 0x8000) {
        // Example: 0xE728 has the high byte 0xE7, which is -25 as a signed byte, so 25 frames per
        // second, with 0x28 = 40 ticks per frame.
        int fps = -static_cast<int>(static_cast<std::int8_t>(out.division >> 8));
        if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || (out.division & 0xFF) == 0)
            throw ParseError{begin + 12, "SMPTE division with " + std::to_string(fps) +
                                             " frames per second and " + std::to_string(out.division & 0xFF) +
                                             " ticks per frame"};
    } else if (out.division == 0) {
        throw ParseError{begin + 12, "division of 0 ticks per quarter note"};
    }
    in.skip(static_cast<std::uint32_t>(headerEnd - in.pos()), "header");

    int tracksRead = 0;
    // Only MTrk chunks count towards the announced number. Whatever follows the last announced
    // track is not looked at.
    while (tracksRead < out.trackCount) {
        if (in.atEnd())
            throw ParseError{in.pos(), "truncated: the header announces " + std::to_string(out.trackCount) +
                                           " tracks, the file holds " + std::to_string(tracksRead)};
        std::size_t chunkStart = in.pos();
        char tag[4];
        for (char& c : tag) c = static_cast<char>(in.byte("chunk header"));
        std::uint32_t length = in.bigEndian(4, "chunk header");
        if (length > in.left())
            throw ParseError{chunkStart + 4, "chunk length " + std::to_string(length) +
                                                 " runs past the end of " + limit + " (" +
                                                 std::to_string(in.left()) + " bytes left)"};
        std::size_t chunkEnd = in.pos() + length;
        if (tag[0] == 'M' && tag[1] == 'T' && tag[2] == 'r' && tag[3] == 'k') {
            // The track gets its own Reader, ending with the chunk, so a damaged track cannot read
            // on into the next one. The outer Reader stays at the chunk's start and skips the full
            // length afterwards, however early readTrack stopped.
            Reader track(bytes, in.pos(), chunkEnd, "the track chunk");
            readTrack(track, static_cast<std::uint16_t>(tracksRead), out);
            ++tracksRead;
        }
        // Chunks of other kinds are skipped, as the format asks.
        in.skip(length, "chunk");
    }
}

bool hasTag(std::span<const std::uint8_t> bytes, std::size_t at, const char* tag) {
    // Input too short for the tag is simply no match, so an empty file goes on to parse, which
    // reports it as truncated.
    if (bytes.size() < at + 4) return false;
    for (int i = 0; i < 4; ++i)
        if (bytes[at + i] != static_cast<std::uint8_t>(tag[i])) return false;
    return true;
}

// A RIFF RMID file: the Standard MIDI File is its "data" chunk. RIFF
// lengths are little-endian and chunks are padded to even lengths.
void parseRmid(std::span<const std::uint8_t> bytes, MidiSequence& out) {
    if (!hasTag(bytes, 8, "RMID")) throw ParseError{0, "not a Standard MIDI File (no MThd header)"};
    // The tag check above has shown that at least 12 bytes exist: RIFF, a length that is not
    // consulted, and RMID.
    Reader in(bytes, 12, bytes.size(), "the file");
    while (!in.atEnd()) {
        std::size_t chunkStart = in.pos();
        char tag[4];
        for (char& c : tag) c = static_cast<char>(in.byte("RIFF chunk header"));
        std::uint32_t length = 0;
        for (int i = 0; i < 4; ++i)
            length |= static_cast<std::uint32_t>(in.byte("RIFF chunk header")) << (8 * i);
        if (length > in.left())
            throw ParseError{chunkStart + 4, "RIFF chunk length " + std::to_string(length) +
                                                 " runs past the end of the file (" +
                                                 std::to_string(in.left()) + " bytes left)"};
        if (tag[0] == 'd' && tag[1] == 'a' && tag[2] == 't' && tag[3] == 'a')
            return parse(bytes, in.pos(), in.pos() + length, "the RMID data chunk", out);
        in.skip(length, "RIFF chunk");
        // A chunk of length 5 takes up 6 bytes. The padding byte may be absent at the very end of
        // the file.
        if (length % 2 != 0 && !in.atEnd()) in.skip(1, "RIFF chunk");
    }
    throw ParseError{bytes.size(), "an RMID file without a data chunk"};
}

}  // namespace

// Because of noexcept, a further exception type thrown by the parser would end the program unless
// it gets a handler here.
MidiReadResult readMidiFile(std::span<const std::uint8_t> bytes) noexcept {
    MidiReadResult result;
    try {
        if (hasTag(bytes, 0, "RIFF"))
            parseRmid(bytes, result.sequence);
        else
            parse(bytes, 0, bytes.size(), "the file", result.sequence);
        result.ok = true;
    } catch (const ParseError& e) {
        result.errorOffset = e.offset;
        result.error = "offset " + std::to_string(e.offset) + ": " + e.message;
        // The parser fills the sequence in place, so what it stored before the failure has to be
        // cleared.
        result.sequence = MidiSequence{};
    } catch (const std::bad_alloc&) {
        result.error = "out of memory while reading the file";
        result.sequence = MidiSequence{};
    }
    return result;
}

}  // namespace host
