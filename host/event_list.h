// The VstEvents list a host hands to effProcessEvents, in storage of its
// own, and the list of one period of a live host, which is filled and handed
// over without allocating.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vst/aeffect.h"

namespace host {

// VstMidiEvent flag: played live, not from a sequence.
constexpr VstInt32 kMidiEventIsRealtime = 1;

// A MIDI message of up to three bytes as the plug-in takes it.
VstMidiEvent makeMidiEvent(const std::uint8_t* bytes, std::size_t size, VstInt32 deltaFrames,
                           VstInt32 flags) noexcept;

// Room for a VstEvents record with up to capacity event pointers: the record
// declares two and is allocated with as many as needed.
class EventListStorage {
public:
    // Allocates: not for the audio thread.
    void reserve(std::size_t capacity);
    // The list of the given events, which must outlive its use; at most the
    // capacity reserved.
    VstEvents* fill(VstMidiEvent* const* events, std::size_t count) noexcept;

private:
    std::vector<VstIntPtr> words_;
};

// The events of one period, at their frame offsets, in storage allocated by
// the constructor: add and slice allocate nothing.
class LiveEvents {
public:
    explicit LiveEvents(std::size_t capacity);

    void clear() noexcept { count_ = 0; }
    // A message of one to three bytes that starts with a status byte, at
    // frame. False, and nothing kept, for a system-exclusive or longer
    // message, a message without a status byte, or a full list.
    bool add(std::uint32_t frame, const std::uint8_t* bytes, std::size_t size) noexcept;
    // The events with from <= frame < to, in the order added, each with its
    // frame counted from `from`.
    VstEvents* slice(std::uint32_t from, std::uint32_t to) noexcept;

    std::size_t size() const { return count_; }
    std::size_t capacity() const { return events_.size(); }

private:
    std::vector<VstMidiEvent> events_;
    std::vector<std::uint32_t> frames_;
    std::vector<VstMidiEvent*> chosen_;
    std::size_t count_ = 0;
    EventListStorage storage_;
};

}  // namespace host
