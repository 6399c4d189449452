/*
 * Builds the event lists that a plug-in takes, in memory set aside beforehand. LiveEvents gathers
 * short messages with their frames through add; slice picks those of one stretch and has
 * EventListStorage lay out the record that points at them. Space must be reserved before fill,
 * which does not check it.
 */
#include "host/event_list.h"

#include <new>

namespace host {

VstMidiEvent makeMidiEvent(const std::uint8_t* bytes, std::size_t size, VstInt32 deltaFrames,
                           VstInt32 flags) noexcept {
    VstMidiEvent m{};
    m.type = kVstMidiType;
    m.byteSize = sizeof(VstMidiEvent);
    m.deltaFrames = deltaFrames;
    m.flags = flags;
    for (std::size_t i = 0; i < size && i < 3; ++i) m.midiData[i] = static_cast<char>(bytes[i]);
    // A note-off's third byte is its release velocity, which the record also holds in a field of
    // its own.
    if (size == 3 && (bytes[0] & 0xF0) == 0x80) m.noteOffVelocity = static_cast<char>(bytes[2]);
    return m;
}

void EventListStorage::reserve(std::size_t capacity) {
    const std::size_t pointers = capacity < 2 ? 2 : capacity;
    const std::size_t bytes = offsetof(VstEvents, events) + pointers * sizeof(VstEvent*);
    // Rounds up to whole words, which also align the record: 52 bytes take 7 words of 8.
    const std::size_t words = (bytes + sizeof(VstIntPtr) - 1) / sizeof(VstIntPtr);
    if (words > words_.size()) words_.assign(words, 0);
}

VstEvents* EventListStorage::fill(VstMidiEvent* const* events, std::size_t count) noexcept {
    auto* list = new (words_.data()) VstEvents{};
    list->numEvents = static_cast<VstInt32>(count);
    list->reserved = 0;
    auto** slots = reinterpret_cast<VstEvent**>(reinterpret_cast<char*>(list) + offsetof(VstEvents, events));
    for (std::size_t i = 0; i < count; ++i) slots[i] = reinterpret_cast<VstEvent*>(events[i]);
    return list;
}

LiveEvents::LiveEvents(std::size_t capacity) : events_(capacity), frames_(capacity), chosen_(capacity) {
    storage_.reserve(capacity);
}

bool LiveEvents::add(std::uint32_t frame, const std::uint8_t* bytes, std::size_t size) noexcept {
    if (size < 1 || size > 3 || bytes[0] < 0x80 || bytes[0] == 0xF0 || count_ == events_.size()) return false;
    events_[count_] = makeMidiEvent(bytes, size, 0, kMidiEventIsRealtime);
    frames_[count_] = frame;
    ++count_;
    return true;
}

VstEvents* LiveEvents::slice(std::uint32_t from, std::uint32_t to) noexcept {
    std::size_t n = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        if (frames_[i] < from || frames_[i] >= to) continue;
        // Counted from the kept frame, so an event can be sliced again: frame 300 in the slice 256
        // to 512 gets 44. The next slice overwrites the list returned.
        events_[i].deltaFrames = static_cast<VstInt32>(frames_[i] - from);
        chosen_[n++] = &events_[i];
    }
    return storage_.fill(chosen_.data(), n);
}

}  // namespace host
