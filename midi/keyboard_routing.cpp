/*
 * Turns the configured channels, split key and link into two per-channel tables, then uses them to
 * spread key events over the divisions' event codes. build must run before key events can be
 * queued, because clear leaves every channel on Pair::report, for which route returns false.
 * keyDown and keyUp differ only in the code that route adds to the division base.
 */
#include "midi/keyboard_routing.h"

#include "midi/event_queue.h"

void KeyboardRouting::clear() {
    for (int32_t& entry : baseTable) entry = -1;
    for (Pair& pair : handlers) pair = Pair::report;
}

void KeyboardRouting::build(Settings s) {
    clear();
    // Distinct channels, in this order; a second pass catches a pedal
    // channel pushed onto the lower one by the first.
    if (s.lowerChannel == s.upperChannel) ++s.lowerChannel;
    // Channels 1, 1, 1 settle as 1, 2, 3: lower has moved to 2, pedal follows to 2 here and goes
    // on to 3 below.
    if (s.pedalChannel == s.upperChannel) ++s.pedalChannel;
    if (s.pedalChannel == s.lowerChannel) ++s.pedalChannel;
    if (s.pedalChannel == s.lowerChannel) ++s.pedalChannel;
    // 0 means no split and stays 0; a split at 30 becomes 45.
    if (s.split != 0 && s.split < kLowestSplit) s.split = kLowestSplit;
    splitKey = s.split;
    settled = s;

    const bool split = s.split != 0;
    const bool linked = s.link != 0;
    const Pair upperPair = split ? (linked ? Pair::splitLinked : Pair::split) : Pair::direct;
    const Pair otherPair =
        split ? (linked ? Pair::splitLinked : Pair::direct) : (linked ? Pair::lowerAndPedal : Pair::direct);
    // A channel pushed past 16 leaves its division without a channel. Where
    // two divisions share one, the later assignment owns it.
    const struct {
        int32_t channel;
        int32_t base;
        Pair pair;
    } assignments[3] = {{s.upperChannel, evcode::kUpperBase, upperPair},
                        {s.lowerChannel, evcode::kLowerBase, otherPair},
                        {s.pedalChannel, evcode::kPedalBase, otherPair}};
    for (const auto& a : assignments) {
        // Channel 16 fills baseTable[16] and handlers[15]; 17 would write past the end of both.
        if (a.channel < 1 || a.channel > kChannels) continue;
        baseTable[a.channel] = a.base;
        handlers[a.channel - 1] = a.pair;
    }
}

bool KeyboardRouting::keyDown(EventQueue& queue, int channel, uint32_t time, int32_t base, int32_t value,
                              int& dropped) const {
    return route(queue, channel, time, base, value, true, dropped);
}

bool KeyboardRouting::keyUp(EventQueue& queue, int channel, uint32_t time, int32_t base, int32_t value,
                            int& dropped) const {
    return route(queue, channel, time, base, value, false, dropped);
}

// channel must be 0 to 15, as it is not checked here. base counts only for Pair::direct; the other
// kinds choose their divisions themselves. A linked key can take two nodes: with one left, the
// first event is queued, the second is counted in dropped, and the result is still true.
bool KeyboardRouting::route(EventQueue& queue, int channel, uint32_t time, int32_t base, int32_t value,
                            bool down, int& dropped) const {
    const int32_t keyCode = down ? evcode::kKeyDown : evcode::kKeyUp;
    auto add = [&](int32_t divisionBase) {
        if (!queue.add(time, divisionBase + keyCode, value)) ++dropped;
    };
    const int note = value & 0xFF;
    switch (handlers[channel]) {
        case Pair::report:
            return false;
        case Pair::direct:
            add(base);
            break;
        case Pair::lowerAndPedal:
            add(evcode::kLowerBase);
            add(evcode::kPedalBase);
            break;
        case Pair::split:
            add(note < splitKey ? evcode::kPedalBase : evcode::kUpperBase);
            break;
        case Pair::splitLinked:
            if (note < splitKey) {
                add(evcode::kLowerBase);
                add(evcode::kPedalBase);
            } else {
                add(evcode::kUpperBase);
            }
            break;
    }
    return true;
}
