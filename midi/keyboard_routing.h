// Which MIDI channel plays which division, and how a split and a link spread
// one channel's notes over the divisions. Built once at construction from
// the configuration; read on the audio thread only afterwards.
#pragma once

#include <cstdint>

class EventQueue;

class KeyboardRouting {
public:
    static constexpr int kChannels = 16;
    static constexpr int kLowestSplit = 45;

    // The configuration values the routing is built from (1-based channels,
    // split key, link).
    struct Settings {
        int32_t upperChannel;
        int32_t lowerChannel;
        int32_t pedalChannel;
        int32_t split;
        int32_t link;
    };

    KeyboardRouting() { clear(); }

    // Makes the three channels distinct and raises a split below 45 to 45;
    // adjusted() tells the values it settled on.
    void build(Settings settings);
    const Settings& adjusted() const { return settled; }

    // The event-code base (evcode::kUpperBase, kLowerBase, kPedalBase) of the
    // division a 1-based channel plays, or -1 when no division uses it.
    int32_t eventBaseOf(int channel) const {
        return channel >= 1 && channel <= kChannels ? baseTable[channel] : -1;
    }

    // Queue the key events of a note on (or off) arriving on a 0-based
    // channel. False when the channel has no handler (the caller reports);
    // an event the full pool cannot take is counted in `dropped`.
    bool keyDown(EventQueue& queue, int channel, uint32_t time, int32_t base, int32_t value,
                 int& dropped) const;
    bool keyUp(EventQueue& queue, int channel, uint32_t time, int32_t base, int32_t value,
               int& dropped) const;

    int32_t split() const { return splitKey; }

private:
    enum class Pair : uint8_t { report, direct, lowerAndPedal, split, splitLinked };

    void clear();
    bool route(EventQueue& queue, int channel, uint32_t time, int32_t base, int32_t value, bool down,
               int& dropped) const;

    int32_t baseTable[kChannels + 1];  // indexed by the 1-based channel; entry 0 unused
    Pair handlers[kChannels];          // indexed by the 0-based channel
    int32_t splitKey = 0;
    Settings settled = {};
};
