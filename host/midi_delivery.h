// What the tool hands the organ of a scheduled file: the file's channels
// moved onto the channels the organ takes (from the command line, without a
// configuration file), every channel's notes merged onto one division on
// request, program changes left out on request, and the notes still
// sounding at the file's end released there. Counts on the way what the
// organ would not use.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/midi_schedule.h"
#include "host/organ_midi.h"

namespace host {

struct DeliveryPlan {
    organ::Routing organ;  // the channels the plug-in takes
    // The file's 1-based channel for each division; all 0: the organ's own
    // routing applies to the file's channels as they are.
    std::array<int, organ::kDivisions> fileChannels = {0, 0, 0};
    int mergeDivision = -1;  // a division: every channel's notes play there
    bool ignoreProgramChanges = false;
    int programs = 32;           // program changes from this number up are lost
    bool releaseAtEnd = true;    // else the notes sound on into the tail and are cut
    std::uint64_t endFrame = 0;  // the frame of the file's end
};

struct DeliveryCounts {
    std::uint64_t unroutedNotes = 0;   // notes (note-ons) on channels no division takes
    std::uint64_t unroutedOther = 0;   // messages there other than notes
    std::bitset<16> unroutedChannels;  // 0-based
    std::uint64_t unusedControllers = 0;
    std::bitset<128> unusedControllerNumbers;
    std::uint64_t pressure = 0;  // key and channel pressure, which the organ does not use
    std::uint64_t programsIgnored = 0;
    std::uint64_t programsMissing = 0;  // program numbers the plug-in lacks
    std::uint64_t releasedAtEnd = 0;    // notes held at the end and released there
    std::uint64_t sustainsLifted = 0;   // channels whose damper was down at the end, lifted there
    std::uint64_t cutAtEnd = 0;         // notes held at the end, left to sound (hold-to-end)
};

// The same channel choice for live MIDI: a fixed map, real-time safe.
struct ChannelFilter {
    std::array<std::int8_t, 16> target{};  // the organ's 0-based channel for each, or -1
    bool dropProgramChanges = false;

    // Moves a channel message onto its channel in place; false for one to
    // leave out. Other messages pass unchanged.
    bool apply(std::uint8_t* bytes, std::size_t size) const noexcept;
};

// Of a plan's fileChannels (the keyboard's channels) and program choice;
// passes every channel unchanged when the plan does not remap.
ChannelFilter channelFilter(const DeliveryPlan& plan);

// events ordered by frame; the result too, the end's releases last.
std::vector<TimedMidiEvent> deliverEvents(const std::vector<TimedMidiEvent>& events, const DeliveryPlan& plan,
                                          DeliveryCounts& counts);

}  // namespace host
