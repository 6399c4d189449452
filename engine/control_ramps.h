// The bank of smoothed control values. A setter arms a ramp with a new
// target; every eighth sample a scan makes armed ramps active (five bank
// entries at a time), and every second sample the active ramps move one step
// and stop when they reach their targets. Inactive ramps cost nothing.
//
// A finished ramp stays armed, so the scan makes it active again, and the
// next tick moves it past its target and clamps it back: its value does not
// change, but while it is active, arming it makes it move at the very next
// tick. The bank keeps such idle visits as a bit mask of "members until the
// next tick" apart from the moving ramps, with the same outcome for every
// sequence of scans, ticks and arms. Membership is a bit per ramp, and each
// ramp's step is independent of the others', so the order in which a tick
// visits them does not matter.
#pragma once

#include <cstdint>

#include "engine/fixed_point.h"

struct ControlRamp {
    int32_t enabled = 0;  // set by arming, cleared only by a snap
    int32_t current = 0;  // what the audio path reads
    int32_t target = 0;
    int32_t step = 0;  // added per tick
};

// Index of each value in the bank. A division's registration is a run of
// consecutive ramps: nine drawbars, then (manuals) the two click levels.
namespace ramp {
constexpr int kUpperRegistration = 0;  // 0..8 drawbars, 9 key-down click, 10 key-up click
constexpr int kUpperClickDown = 9;
constexpr int kUpperClickUp = 10;
constexpr int kLowerRegistration = 11;  // 11..19 drawbars, 20 and 21 click levels
constexpr int kLowerClickDown = 20;
constexpr int kLowerClickUp = 21;
constexpr int kVibMix = 22;
constexpr int kVibSpeed = 23;
constexpr int kVibDepth = 24;
constexpr int kVibDelay = 25;
constexpr int kPedalRegistration = 26;  // 26..31 drawbars
constexpr int kExpression = 32;
constexpr int kVolume = 33;
constexpr int kPitchBend = 34;
constexpr int kCount = 35;
constexpr int kScanWidth = 5;  // entries visited per scan: the whole bank every 56 samples
// Offsets within a manual's registration.
constexpr int kClickDownOffset = 9;
constexpr int kClickUpOffset = 10;
}  // namespace ramp

class RampBank {
public:
    RampBank() = default;
    RampBank(const RampBank&) = delete;
    RampBank& operator=(const RampBank&) = delete;

    const ControlRamp& operator[](int index) const { return ramps[index]; }
    int32_t current(int index) const { return ramps[index].current; }
    // The current values sign-extended to 64 bits, for the voices' products.
    const int64_t* wideCurrents() const { return wide; }

    // Q30 fraction of the distance covered per tick, shared by all ramps.
    int32_t rateQ30 = 0;

    // New target, the step towards it, and armed for the next scan.
    void arm(int index, int32_t target);
    // Jumps without smoothing (the click levels are written this way).
    void set(int index, int32_t value);
    // A target for the next snap, without arming (construction).
    void setTarget(int index, int32_t target);

    // Every field zero and inactive.
    void clearAll();
    // current := target for every ramp, inactive, not armed; the
    // scan starts again at entry 0.
    void snapAll();
    void restartScan() { cursor = 0; }

    // Even samples: one step for each active ramp. True when a value may
    // have changed.
    bool tick() {
        // Idle members leave without a change.
        idleMembers = 0;
        if (moving == 0) return false;
        stepMoving();
        return true;
    }
    // Samples with counter % 8 == 1: the next five bank entries.
    void scan();

    bool anyActive() const { return (moving | idleMembers) != 0; }
    // Active (an idle visit counts until the next tick).
    bool isActive(int index) const { return ((moving | idleMembers) >> index & 1) != 0; }
    // No ramp moves and no scan would make one move: until something arms
    // or sets a ramp, ticks change no value and scans make idle visits only.
    bool settled() const { return (moving | (armed & unsettled)) == 0; }
    int scanCursor() const { return cursor; }
    // A ramp will move at the next tick (idle visits do not move).
    bool anyMoving() const { return moving != 0; }

private:
    static constexpr uint64_t bit(int index) { return uint64_t{1} << index; }
    void stepMoving();
    void setCurrent(int index, int32_t value) {
        ramps[index].current = value;
        wide[index] = value;
    }
    void noteDistance(int index) {
        const ControlRamp& r = ramps[index];
        unsettled = r.current != r.target ? unsettled | bit(index) : unsettled & ~bit(index);
    }

    ControlRamp ramps[ramp::kCount];
    int64_t wide[ramp::kCount] = {};
    // Bit i for ramp i in each mask.
    uint64_t moving = 0;       // active ramps the next tick steps
    uint64_t idleMembers = 0;  // idle ramps the last scan visited
    uint64_t armed = 0;        // ramps[i].enabled
    uint64_t unsettled = 0;    // current != target
    int cursor = 0;
};
