// The bank of smoothed control values. A setter arms a ramp with a new
// target; every eighth sample a scan puts armed ramps into the active list
// (five bank entries at a time), and every second sample the active ramps
// move one step and leave the list when they reach their targets. Ramps
// outside the list cost nothing.
//
// A finished ramp stays armed, so the scan puts it back into the list, where
// the next tick moves it past its target and clamps it back: its value does
// not change, but while it is a member, arming it makes it move at the very
// next tick. The bank keeps such idle visits as a bit mask of "members until
// the next tick" instead of linking and unlinking them, with the same
// outcome for every sequence of scans, ticks and arms.
#pragma once

#include <cstdint>

#include "engine/fixed_point.h"
#include "engine/intrusive_list.h"

struct ControlRamp : ListLink {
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
    void setTarget(int index, int32_t target) { ramps[index].target = target; }

    // Every field zero and out of the list.
    void clearAll();
    // current := target for every ramp, out of the list, not armed; the
    // scan starts again at entry 0.
    void snapAll();
    void restartScan() { cursor = 0; }

    // Even samples: one step for each active ramp. True when a value may
    // have changed.
    bool tick();
    // Samples with counter % 8 == 1: the next five bank entries.
    void scan();

    bool anyActive() const { return !active.empty() || idleMembers != 0; }
    // In the active list (an idle visit counts until the next tick).
    bool isActive(int index) const {
        return ramps[index].next != nullptr || (idleMembers & (uint64_t{1} << index)) != 0;
    }
    int scanCursor() const { return cursor; }
    // A ramp will move at the next tick (idle visits do not move).
    bool anyMoving() const { return !active.empty(); }

private:
    void setCurrent(int index, int32_t value) {
        ramps[index].current = value;
        wide[index] = value;
    }

    ControlRamp ramps[ramp::kCount];
    int64_t wide[ramp::kCount] = {};
    IntrusiveList<ControlRamp> active;
    uint64_t idleMembers = 0;  // idle ramps the last scan visited
    int cursor = 0;
};
