// What reaches the organ of a file's events: channels moved, notes merged,
// program changes left out, held notes released at the end, and the counts
// of what the organ would not use.
#include "host/midi_delivery.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace host {

// For the comparisons of whole lists (found by argument lookup).
bool operator==(const TimedMidiEvent& a, const TimedMidiEvent& b) {
    return a.frame == b.frame && a.size == b.size && a.data[0] == b.data[0] && a.data[1] == b.data[1] &&
           (a.size < 3 || a.data[2] == b.data[2]);
}

std::ostream& operator<<(std::ostream& os, const TimedMidiEvent& e) {
    os << "{" << e.frame << ":";
    for (int b = 0; b < e.size; ++b) os << ' ' << std::hex << int(e.data[b]) << std::dec;
    return os << "}";
}

}  // namespace host

namespace {

using host::TimedMidiEvent;
using Events = std::vector<TimedMidiEvent>;

TimedMidiEvent event(std::uint64_t frame, std::uint8_t status, std::uint8_t d1, std::uint8_t d2 = 0) {
    const bool two = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0;
    return {frame, static_cast<std::uint8_t>(two ? 2 : 3), {status, d1, d2}};
}

TEST(MidiDelivery, MovesTheChosenChannelsAndLeavesOutTheRest) {
    host::DeliveryPlan plan;
    plan.organ = host::organ::settleChannels(1, 2, 3);
    plan.fileChannels = {10, 4, 16};
    plan.ignoreProgramChanges = true;
    plan.endFrame = 50;
    const Events in = {event(0, 0x99, 36, 100), event(0, 0x93, 48, 90), event(0, 0x90, 60, 90),
                       event(5, 0xC9, 3),       event(7, 0xBF, 91, 20), event(9, 0xBF, 7, 100),
                       event(20, 0x89, 36),     event(20, 0x80, 60)};
    host::DeliveryCounts counts;
    const Events out = host::deliverEvents(in, plan, counts);
    // Channel 10 plays the upper manual, 4 the lower, 16 the pedals.
    const Events expected = {event(0, 0x90, 36, 100), event(0, 0x91, 48, 90), event(7, 0xB2, 91, 20),
                             event(9, 0xB2, 7, 100),  event(20, 0x80, 36),    event(50, 0x81, 48)};
    EXPECT_EQ(out, expected);
    EXPECT_EQ(counts.unroutedNotes, 1u);
    EXPECT_EQ(counts.unroutedChannels.to_ulong(), 1u);  // channel 1
    EXPECT_EQ(counts.programsIgnored, 1u);
    EXPECT_EQ(counts.unusedControllers, 1u);  // 91 on the pedals; 7 is the organ's volume
    EXPECT_EQ(counts.releasedAtEnd, 1u);
}

TEST(MidiDelivery, MergedChannelsReleaseAKeyWithItsLastNoteOff) {
    host::DeliveryPlan plan;
    plan.mergeDivision = host::organ::kLower;
    plan.endFrame = 100;
    const Events in = {event(0, 0x90, 60, 90), event(1, 0x95, 60, 90), event(2, 0xB0, 64, 127),
                       event(3, 0x80, 60),     event(4, 0x85, 60),     event(5, 0x9C, 62, 80)};
    host::DeliveryCounts counts;
    const Events out = host::deliverEvents(in, plan, counts);
    const Events expected = {event(0, 0x91, 60, 90), event(1, 0x91, 60, 90), event(2, 0xB0, 64, 127),
                             event(4, 0x81, 60),     event(5, 0x91, 62, 80), event(100, 0x81, 62),
                             event(100, 0xB0, 64, 0)};
    EXPECT_EQ(out, expected);
    EXPECT_EQ(counts.unroutedNotes, 0u);
    EXPECT_EQ(counts.releasedAtEnd, 1u);
    EXPECT_EQ(counts.sustainsLifted, 1u);

    // Held to the end, nothing is added, and the held note is counted.
    plan.releaseAtEnd = false;
    host::DeliveryCounts held;
    EXPECT_EQ(host::deliverEvents(in, plan, held).size(), 5u);
    EXPECT_EQ(held.cutAtEnd, 1u);
}

TEST(MidiDelivery, TheLiveFilterMovesAndLeavesOutAsTheRender) {
    host::DeliveryPlan plan;
    plan.organ = host::organ::settleChannels(5, 5, 5);  // settles on 5, 6, 7
    plan.fileChannels = {1, 2, 3};
    plan.ignoreProgramChanges = true;
    const host::ChannelFilter filter = host::channelFilter(plan);
    struct Case {
        std::vector<std::uint8_t> in;
        bool passes;
        std::uint8_t status;
    } cases[] = {{{0x90, 60, 1}, true, 0x94}, {{0x82, 36, 0}, true, 0x86}, {{0xB1, 7, 9}, true, 0xB5},
                 {{0x93, 60, 1}, false, 0},   {{0xC0, 4}, false, 0},       {{0xF8}, true, 0xF8}};
    for (Case& c : cases) {
        EXPECT_EQ(filter.apply(c.in.data(), c.in.size()), c.passes) << int(c.in[0]);
        if (c.passes) EXPECT_EQ(c.in[0], c.status);
    }
    // Without a channel choice everything passes unchanged.
    const host::ChannelFilter identity = host::channelFilter(host::DeliveryPlan{});
    std::uint8_t note[3] = {0x9F, 60, 1};
    EXPECT_TRUE(identity.apply(note, 3));
    EXPECT_EQ(note[0], 0x9F);
}

}  // namespace
