// The bank of 123 sine tonewheels shared by every key. A wheel is computed
// only while at least one voice holds it; its phase stands still otherwise.
// The state lives in parallel arrays indexed by wheel number, and the wheels
// in use are kept in a dense array, so the per-sample advance is a straight
// loop. (The order of that array only decides the order in which
// independent wheels are advanced; it has no effect on the output.)
#pragma once

#include <cstdint>

struct SineEntry {
    int32_t value;  // 8388606 * sin(2 pi k / 1024), rounded
    int32_t slope;  // 2 * (value of the next entry - value)
};
constexpr int kSineTableSize = 1024;

namespace wheel {
constexpr int kCount = 123;
constexpr uint8_t kLowBand = 0;
constexpr uint8_t kHighBand = 1;
}  // namespace wheel

class ToneWheelBank {
public:
    uint32_t increment[wheel::kCount];  // phase units per sample at unity pitch (a cycle is 2^42)
    uint64_t phase[wheel::kCount];
    int32_t level[wheel::kCount];   // Q28 output amplitude
    int32_t sample[wheel::kCount];  // output of the current sample, read by the voices
    uint8_t band[wheel::kCount];    // kLowBand or kHighBand: which side of the crossover it feeds
    int32_t users[wheel::kCount];   // voices holding the wheel minus one; -1 when idle

    ToneWheelBank() { releaseAll(); }

    // A voice takes a wheel once per drawbar that sounds it.
    void acquire(int w) {
        if (++users[w] == 0) {
            activeSlot[w] = static_cast<uint8_t>(activeCount);
            active[activeCount++] = static_cast<uint8_t>(w);
        }
    }
    void release(int w) {
        if (--users[w] == -1) {
            const int slot = activeSlot[w];
            const uint8_t moved = active[--activeCount];
            active[slot] = moved;
            activeSlot[moved] = static_cast<uint8_t>(slot);
        }
    }
    // Every wheel idle; phases kept.
    void releaseAll() {
        for (int w = 0; w < wheel::kCount; ++w) users[w] = -1;
        activeCount = 0;
    }

    bool anyActive() const { return activeCount != 0; }
    int activeWheels() const { return activeCount; }
    int activeWheel(int i) const { return active[i]; }

    // Wheels 0..crossover-1 feed the low band, the rest the high band.
    void assignBands(int crossover);

    // One sample of every wheel in use at pitch multiplier m (unity 2^17).
    void advance(uint32_t m, const SineEntry* sineTable);

private:
    uint8_t active[wheel::kCount];
    uint8_t activeSlot[wheel::kCount];
    int activeCount = 0;
};
