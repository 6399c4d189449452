/*
 * Routes MIDI channel messages from a file's channels to the organ's divisions. Two paths share
 * one channel lookup: a small table that rewrites single messages in place, and a pass over a
 * whole event list that also counts what is dropped, ignored or left sounding. The list pass can
 * merge all notes onto one division and add releases at the end, for which it tracks the held keys
 * and dampers of each delivered channel.
 */
#include "host/midi_delivery.h"

namespace host {
namespace {

// A first entry of 0 means that the plan gives no channel map of its own.
bool remaps(const DeliveryPlan& plan) { return plan.fileChannels[0] != 0; }

// The division that plays a message of the file's 0-based channel, or -1.
int divisionFor(const DeliveryPlan& plan, int channel0, bool note) {
    // Merging concerns notes only; controllers and other messages still follow their channel.
    if (note && plan.mergeDivision >= 0) return plan.mergeDivision;
    if (!remaps(plan)) return plan.organ.divisionOf(channel0);
    // The map holds 1-based channels, hence the + 1. If two divisions name the same channel, the
    // first one gets it.
    for (int d = 0; d < organ::kDivisions; ++d)
        if (plan.fileChannels[d] == channel0 + 1) return d;
    return -1;
}

}  // namespace

bool ChannelFilter::apply(std::uint8_t* bytes, std::size_t size) const noexcept {
    // Only channel messages, status 0x80 to 0xEF, are filtered. Empty input, stray data bytes and
    // system messages pass unchanged.
    if (size == 0 || bytes[0] < 0x80 || bytes[0] >= 0xF0) return true;
    if (dropProgramChanges && (bytes[0] & 0xF0) == 0xC0) return false;
    const int to = target[bytes[0] & 0x0F];
    if (to < 0) return false;
    // The high nibble keeps the message kind: 0x93 with target[3] = 0 becomes 0x90.
    bytes[0] = static_cast<std::uint8_t>((bytes[0] & 0xF0) | to);
    return true;
}

ChannelFilter channelFilter(const DeliveryPlan& plan) {
    ChannelFilter filter;
    filter.dropProgramChanges = plan.ignoreProgramChanges;
    for (int c = 0; c < 16; ++c) {
        // -2 stands for no remapping and keeps the channel as it is. With a map, an unassigned
        // channel gives division -1, organ channel 0 and so target -1, which apply drops.
        const int division = remaps(plan) ? divisionFor(plan, c, false) : -2;
        const int organChannel = division >= 0 ? plan.organ.channel[division] : 0;
        filter.target[c] = static_cast<std::int8_t>(division == -2 ? c : organChannel - 1);
    }
    return filter;
}

std::vector<TimedMidiEvent> deliverEvents(const std::vector<TimedMidiEvent>& events, const DeliveryPlan& plan,
                                          DeliveryCounts& counts) {
    std::vector<TimedMidiEvent> out;
    out.reserve(events.size());
    // Per delivered channel and key: how many note-ons sound. Merged
    // channels may hold one key several times; it is released with the last.
    std::array<std::array<std::uint16_t, 128>, 16> sounding{};
    std::array<bool, 16> damperDown{};
    const bool merging = plan.mergeDivision >= 0;

    for (const TimedMidiEvent& e : events) {
        const int kind = e.data[0] & 0xF0;
        const int channel0 = e.data[0] & 0x0F;
        // A note-on with velocity 0 is a note-off in MIDI and is handled as one below.
        const bool noteOn = kind == 0x90 && e.data[2] != 0;
        const bool note = kind == 0x80 || kind == 0x90;
        const int division = divisionFor(plan, channel0, note);
        // Organ channels are 1-based here, and 0 means that the message has no destination.
        const int target = division < 0 ? 0 : plan.organ.channel[division];
        if (target == 0) {
            // Only the note-on is counted, so a note that goes nowhere counts once and not again
            // at its release.
            if (noteOn) {
                ++counts.unroutedNotes;
                counts.unroutedChannels.set(static_cast<std::size_t>(channel0));
            } else if (!note) {
                ++counts.unroutedOther;
            }
            // Without remapping the message goes on unchanged, and the organ
            // passes it over itself; remapped, it could land on a division.
            if (!remaps(plan)) out.push_back(e);
            continue;
        }
        TimedMidiEvent d = e;
        d.data[0] = static_cast<std::uint8_t>(kind | (target - 1));
        const int to = target - 1;
        if (kind == 0xC0) {
            if (plan.ignoreProgramChanges) {
                ++counts.programsIgnored;
                continue;
            }
            // Counted only: the program change is still delivered.
            if (e.data[1] >= plan.programs) ++counts.programsMissing;
        } else if (kind == 0xB0) {
            if (!organ::takesController(division, e.data[1])) {
                ++counts.unusedControllers;
                counts.unusedControllerNumbers.set(e.data[1]);
            }
            if (e.data[1] == 64) damperDown[to] = e.data[2] >= 64;
            // The organ's resets silence every division.
            if (e.data[1] >= 120 && e.data[1] <= 122)
                for (auto& keys : sounding) keys.fill(0);
        } else if (kind == 0xA0 || kind == 0xD0) {
            ++counts.pressure;
        } else if (note) {
            // With merging, two channels holding key 60 make n = 2; the first release lowers it to
            // 1 and is dropped, the second sets it to 0 and goes out. Without merging, one release
            // ends the key however often it was struck.
            std::uint16_t& n = sounding[to][e.data[1]];
            if (noteOn) {
                ++n;
            } else if (merging && n > 1) {
                --n;
                continue;  // another channel still holds the key
            } else {
                n = 0;
            }
        }
        out.push_back(d);
    }

    // A key still held gets one note-off, whatever its count. These are appended at endFrame, so
    // the list stays in frame order only if no event lies after that frame.
    for (int c = 0; c < 16; ++c) {
        for (int key = 0; key < 128; ++key) {
            if (sounding[c][key] == 0) continue;
            if (!plan.releaseAtEnd) {
                ++counts.cutAtEnd;
                continue;
            }
            ++counts.releasedAtEnd;
            out.push_back(
                {plan.endFrame, 3, {static_cast<std::uint8_t>(0x80 | c), static_cast<std::uint8_t>(key), 0}});
        }
    }
    // The keys first, then the dampers.
    for (int c = 0; c < 16; ++c) {
        if (damperDown[c] && plan.releaseAtEnd) {
            ++counts.sustainsLifted;
            out.push_back({plan.endFrame, 3, {static_cast<std::uint8_t>(0xB0 | c), 64, 0}});
        }
    }
    return out;
}

}  // namespace host
