/*
 * Carries ramps from arming to rest by moving bits between four masks. arm marks a ramp, scan
 * sorts armed ramps into moving and idle ones by their unsettled bit, and stepMoving advances the
 * moving ones until they land. Whatever changes a current or target value must also update
 * unsettled, or scan sorts the ramp wrongly.
 */
#include "engine/control_ramps.h"

void RampBank::arm(int index, int32_t target) {
    ControlRamp& r = ramps[index];
    r.target = target;
    // The step is a share of the distance left from the present value, so arming again in
    // mid-course starts a new full-length ramp.
    r.step = fx::mulQ30(fx::wrapSub(target, r.current), rateQ30);
    r.enabled = 1;
    armed |= bit(index);
    noteDistance(index);
    if (idleMembers & bit(index)) {
        // A member since the last scan: it moves at the next tick.
        idleMembers &= ~bit(index);
        moving |= bit(index);
    }
}

// The moving bit may stay set: the next tick then oversteps the new target and is clamped back to
// it.
void RampBank::set(int index, int32_t value) {
    ramps[index].target = value;
    setCurrent(index, value);
    unsettled &= ~bit(index);
}

void RampBank::setTarget(int index, int32_t target) {
    ramps[index].target = target;
    noteDistance(index);
}

void RampBank::clearAll() {
    for (int i = 0; i < ramp::kCount; ++i) {
        ControlRamp& r = ramps[i];
        r.enabled = 0;
        r.target = 0;
        r.step = 0;
        setCurrent(i, 0);
    }
    moving = idleMembers = armed = unsettled = 0;
    cursor = 0;
}

void RampBank::snapAll() {
    for (int i = 0; i < ramp::kCount; ++i) {
        ControlRamp& r = ramps[i];
        r.enabled = 0;
        // The old step may remain, since no ramp moves again before arm has written a new one.
        setCurrent(i, r.target);
    }
    moving = idleMembers = armed = unsettled = 0;
    cursor = 0;
}

void RampBank::stepMoving() {
    // Loops over a copy of the mask, so that finished ramps can clear their bits in moving.
    for (uint64_t m = moving; m != 0; m &= m - 1) {
        const int index = __builtin_ctzll(m);
        ControlRamp& r = ramps[index];
        int32_t value = fx::wrapAdd(r.current, r.step);
        // Short of the target a value always differs from it.
        const bool finished = r.step < 0 ? value <= r.target : value >= r.target;
        // Truncated steps can fall short: 240 steps of 4473924 end 64 below 1073741824, and the
        // 241st is clamped.
        if (finished) {
            value = r.target;
            moving &= ~bit(index);
            unsettled &= ~bit(index);
        } else {
            unsettled |= bit(index);
        }
        setCurrent(index, value);
    }
}

void RampBank::scan() {
    // The window of five entries from the cursor, wrapped past the last one.
    constexpr uint64_t kAll = (uint64_t{1} << ramp::kCount) - 1;
    constexpr uint64_t kWidth = (uint64_t{1} << ramp::kScanWidth) - 1;
    static_assert(ramp::kCount + ramp::kScanWidth <= 64);
    uint64_t window = kWidth << cursor;
    // With 35 entries and a width of 5 the window ends exactly at the last entry; the fold matters
    // only for other counts.
    window = (window | window >> ramp::kCount) & kAll;
    const uint64_t visited = window & armed & ~moving;
    moving |= visited & unsettled;
    idleMembers |= visited & ~unsettled;
    cursor += ramp::kScanWidth;
    if (cursor >= ramp::kCount) cursor -= ramp::kCount;
}
