// The bank of 123 sine tonewheels shared by every key. A wheel is computed
// only while at least one voice holds it; its phase stands still otherwise.
//
// The wheels in use live in dense slots (phase, phase step at the current
// pitch, level), so the per-sample advance is one straight pass that a
// vector unit can take four wheels at a time; a wheel's slot state goes back
// to its own record when its last user lets it go. The order of the slots
// only decides the order in which independent wheels are computed, which has
// no effect on any sample.
#pragma once

#include <cstdint>

#include "engine/vector_unit.h"

struct SineEntry {
    int32_t value;  // 8388606 * sin(2 pi k / 1024), rounded
    int32_t slope;  // 2 * (value of the next entry - value)
};
constexpr int kSineTableSize = 1024;

namespace wheel {
constexpr int kCount = 123;
constexpr uint8_t kLowBand = 0;
constexpr uint8_t kHighBand = 1;
// A run: up to this many consecutive samples in which the pitch, the levels
// and the voices' phases stay as they were at its start (see renderSamples).
constexpr int kRun = 8;
}  // namespace wheel

class ToneWheelBank {
public:
    ToneWheelBank();

    // Per wheel.
    int32_t sample[wheel::kCount + 1];  // output of the current sample (the last entry is scratch)
    uint8_t band[wheel::kCount];        // which side of the crossover the wheel feeds
    int32_t users[wheel::kCount];       // voices holding the wheel minus one; -1 when idle
    // Outputs of a run, wheel by wheel: a wheel's samples lie side by side,
    // so that a voice reads each of its wheels' run with one load. Lanes at
    // and after the run's length hold values no sample uses.
    int32_t runSample[wheel::kCount + 1][wheel::kRun];

    uint32_t increment(int w) const { return increments[w]; }
    int32_t level(int w) const { return levels[w]; }
    uint64_t phase(int w) const { return users[w] >= 0 ? slotPhase[slotOf[w]] : phases[w]; }

    // New frequency words (one cycle is 2^42 phase units at unity pitch):
    // every phase and sample starts again from 0.
    void setIncrements(const uint32_t (&increment)[wheel::kCount]);
    // Q28 output levels.
    void setLevels(const int32_t (&level)[wheel::kCount]);
    // Wheels 0..crossover-1 feed the low band, the rest the high band.
    void assignBands(int crossover);

    // A voice takes a wheel once per drawbar that sounds it.
    void acquire(int w);
    void release(int w);
    // Every wheel idle; phases kept.
    void releaseAll();

    bool anyActive() const { return activeCount != 0; }
    int activeWheels() const { return activeCount; }

    // One sample of every wheel in use at pitch multiplier m (unity 2^17).
    void advance(uint32_t m, const SineEntry* sineTable) {
        if (m != pitch) setPitch(m);
#ifdef VARNOXEL_VECTOR_PATH
        if (vectorUnit) return advanceVector(sineTable);
#endif
        advancePortable(m, sineTable);
    }
    // The same with the portable loop whatever the processor offers (tests
    // compare the two).
    void advancePortable(uint32_t m, const SineEntry* sineTable);

    // `length` (1..kRun) samples of every wheel in use at one pitch, into
    // runSample; the same phases and samples as that many advance() calls.
    void advanceRun(uint32_t m, const SineEntry* sineTable, int length) {
        if (m != pitch) setPitch(m);
#ifdef VARNOXEL_VECTOR_PATH
        if (vectorUnit) return advanceRunVector(sineTable, length);
#endif
        advanceRunPortable(m, sineTable, length);
    }
    void advanceRunPortable(uint32_t m, const SineEntry* sineTable, int length);
    // Whether the bank takes the vector paths (the voice mix follows it).
    bool usesVectorUnit() const { return vectorUnit; }

private:
    static constexpr int kScratch = wheel::kCount;  // where padding slots write
    static constexpr int kSlots = 128;              // a multiple of the vector width above 123

    void setPitch(uint32_t m);
    void advanceVector(const SineEntry* sineTable);
    void advanceRunVector(const SineEntry* sineTable, int length);
    void clearSlot(int slot);
    void setStep(int slot, uint64_t step);

    uint32_t increments[wheel::kCount];
    int32_t levels[wheel::kCount];
    uint64_t phases[wheel::kCount];  // of the idle wheels
    uint8_t slotOf[wheel::kCount];

    // Dense state of the wheels in use; slots from activeCount up are padding
    // (no step, no level, writing to the scratch sample).
    uint64_t slotPhase[kSlots];
    uint64_t slotStep[kSlots];  // increment * pitch
    uint64_t slotOddSteps[kSlots][4];  // 1, 3, 5 and 7 steps, for the runs
    int64_t slotLevel[kSlots];
    int32_t slotWheel[kSlots];
    int activeCount = 0;
    uint32_t pitch = 0;  // the multiplier the steps were made for
    bool vectorUnit = false;
};
