// The organ's internal state, for the tests that look inside.
#pragma once

#include "engine/organ.h"

class OrganInspector {
public:
    explicit OrganInspector(Organ& organ) : o(organ) {}

    EventQueue& eventQueue() { return o.midi.queue; }
    uint32_t eventHorizon() const { return o.midi.horizon; }
    const RampBank& ramps() const { return o.ramps; }
    const ToneWheelBank& wheels() const { return o.tones.wheels; }
    const KeySlot& keySlot(int key) const { return o.tones.keySlots[key - key::kLowest]; }
    // The voice pool, its lists by division kind and phase, the held counts.
    auto& voices() { return o.voices; }
    const fx::DelayLines& delayLines() const { return o.modulation.state.lines; }
    int32_t delayBits() const { return o.modulation.delayBits; }
    int32_t blockBufferSize() const { return o.buffers.size; }
    uint32_t lfoPhase() const { return o.modulation.state.lfoPhase; }
    uint32_t sampleCounter() const { return o.renderState.sampleCounter; }
    int32_t shortDelay() const { return o.rate.shortDelay; }
    const PercussionSetting& manualPercussion(int manual, int voice) const {
        return o.percussion.manual[manual][voice];
    }

private:
    Organ& o;
};
