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

    // The configuration values the routing reads and adjusts (distinct
    // channels, split raised to 45); the adjusted values are written back.
    struct Settings {
        int32_t& upperChannel;
        int32_t& lowerChannel;
        int32_t& pedalChannel;
        int32_t& split;
        int32_t link;
    };

    KeyboardRouting() { clear(); }

    void build(Settings settings);

    // Division base of a 1-based channel, or -1 when no division uses it.
    int32_t divisionOf(int channel) const {
        return channel >= 1 && channel <= kChannels ? divisionTable[channel] : -1;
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

    int32_t divisionTable[kChannels + 1];  // indexed by the 1-based channel; entry 0 unused
    Pair handlers[kChannels];              // indexed by the 0-based channel
    int32_t splitKey = 0;
};

// The pitch wheel: a Q17 factor from the 14-bit wheel position.
class PitchWheel {
public:
    // Coefficients by wheel mode -1..2 (no effect, +-2 semitones, 1.2 up and
    // an octave down, 2 semitones up and 37203/131072 down).
    void setup(int32_t mode);
    int32_t factorQ17(int32_t position) const;

    int32_t up = 5462;
    int32_t down = 5462;
};
