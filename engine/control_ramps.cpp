#include "engine/control_ramps.h"

void RampBank::clearAll() {
    for (ControlRamp& r : ramps) {
        r.next = nullptr;
        r.prev = nullptr;
        r.enabled = 0;
        r.current = 0;
        r.target = 0;
        r.step = 0;
    }
    active.clear();
    cursor = 0;
}

void RampBank::snapAll() {
    for (ControlRamp& r : ramps) {
        r.next = nullptr;
        r.prev = nullptr;
        r.enabled = 0;
        r.current = r.target;
    }
    active.clear();
    cursor = 0;
}

void RampBank::tick() {
    for (ListLink* link = active.first(); link != active.end();) {
        ControlRamp* r = IntrusiveList<ControlRamp>::item(link);
        link = link->next;
        r->current = fx::wrapAdd(r->current, r->step);
        const bool finished = r->step < 0 ? r->current <= r->target : r->current >= r->target;
        if (finished) {
            r->current = r->target;
            IntrusiveList<ControlRamp>::remove(r);
        }
    }
}

void RampBank::scan() {
    int index = cursor;
    for (int i = 0; i < ramp::kScanWidth; ++i) {
        ControlRamp& r = ramps[index];
        if (r.enabled != 0 && r.next == nullptr) active.pushBack(&r);
        if (++index == ramp::kCount) index = 0;
    }
    cursor = index;
}
