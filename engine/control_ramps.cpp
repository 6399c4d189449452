#include "engine/control_ramps.h"

void RampBank::arm(int index, int32_t target) {
    ControlRamp& r = ramps[index];
    r.target = target;
    r.step = fx::mulQ30(fx::wrapSub(target, r.current), rateQ30);
    r.enabled = 1;
    const uint64_t bit = uint64_t{1} << index;
    if (idleMembers & bit) {
        // A member since the last scan: it moves at the next tick.
        idleMembers &= ~bit;
        active.pushBack(&r);
    }
}

void RampBank::set(int index, int32_t value) {
    ramps[index].target = value;
    setCurrent(index, value);
}

void RampBank::clearAll() {
    for (int i = 0; i < ramp::kCount; ++i) {
        ControlRamp& r = ramps[i];
        r.next = nullptr;
        r.prev = nullptr;
        r.enabled = 0;
        r.target = 0;
        r.step = 0;
        setCurrent(i, 0);
    }
    active.clear();
    idleMembers = 0;
    cursor = 0;
}

void RampBank::snapAll() {
    for (int i = 0; i < ramp::kCount; ++i) {
        ControlRamp& r = ramps[i];
        r.next = nullptr;
        r.prev = nullptr;
        r.enabled = 0;
        setCurrent(i, r.target);
    }
    active.clear();
    idleMembers = 0;
    cursor = 0;
}

bool RampBank::tick() {
    // Idle members leave without a change.
    idleMembers = 0;
    if (active.empty()) return false;
    for (ListLink* link = active.first(); link != active.end();) {
        ControlRamp* r = IntrusiveList<ControlRamp>::item(link);
        link = link->next;
        const int index = static_cast<int>(r - ramps);
        int32_t value = fx::wrapAdd(r->current, r->step);
        const bool finished = r->step < 0 ? value <= r->target : value >= r->target;
        if (finished) {
            value = r->target;
            IntrusiveList<ControlRamp>::remove(r);
        }
        setCurrent(index, value);
    }
    return true;
}

void RampBank::scan() {
    int index = cursor;
    for (int i = 0; i < ramp::kScanWidth; ++i) {
        ControlRamp& r = ramps[index];
        if (r.enabled != 0 && r.next == nullptr) {
            if (r.current == r.target)
                idleMembers |= uint64_t{1} << index;
            else
                active.pushBack(&r);
        }
        if (++index == ramp::kCount) index = 0;
    }
    cursor = index;
}
