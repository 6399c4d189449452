// The cabinet as an LV2 effect: the one class that knows the format for it.
// Control ports carry plain values (rotary/parameters.h); MIDI comes from
// the atom sequence, and each block is split at its events' frames, as the
// VST 2 adapter splits the host's blocks.
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include "lv2/rotary_ports.h"
#include "rotary/cabinet.h"

class RotaryLv2 {
public:
    RotaryLv2(double rate, const LV2_URID_Map& map);

    void connectPort(std::uint32_t port, void* data);
    void activate();
    // Audio thread: no allocation, no lock, no system call.
    void run(std::uint32_t frames);

    const rotary::Cabinet& core() const { return cabinet; }

private:
    // A control port's value goes to the cabinet when it differs from the
    // value seen there last, so that a speed the MIDI switch chose stays
    // until the port itself moves.
    void readControls();

    rotary::Cabinet cabinet;
    LV2_URID midiEvent;
    const LV2_Atom_Sequence* midiIn = nullptr;
    const float* inLeft = nullptr;
    const float* inRight = nullptr;
    float* outLeft = nullptr;
    float* outRight = nullptr;
    float* latency = nullptr;
    const float* controls[rotary::kNumParams] = {};
    float seen[rotary::kNumParams] = {};
    bool seenAny[rotary::kNumParams] = {};
};
