// The modulation effects over the two manual channels (low and high band):
// Off, the 8- and 12-stage phasers and the modulated delay line. Each runs
// once per block over plain arrays of integer samples, mixes the processed
// (wet) and the unprocessed (dry) signal and adds the percussion, which is
// never modulated. The results are written over the input samples.
#pragma once

#include <cstdint>

namespace fx {

// Phaser state of one channel: [0] is the last output (the feedback tap),
// [1..12] the allpass stages. The 8-stage phaser uses [1..8] of the same
// array, so switching between the two keeps the state.
constexpr int kPhaserTaps = 13;

struct PhaserState {
    int32_t low[kPhaserTaps];
    int32_t high[kPhaserTaps];
};

void clearPhaser(PhaserState& state);

// One delay-line entry: the sample and twice the step to the next older one,
// so that a read between two entries is one multiply.
struct DelayEntry {
    int32_t value;
    int32_t slope;
};

// The delay lines of the two channels: `size` entries each, a power of two.
// Positions descend, the newest sample at the lowest position; `writePos` is
// the position of the newest entry and moves for both lines together.
struct DelayLines {
    DelayEntry* low = nullptr;
    DelayEntry* high = nullptr;
    uint32_t size = 0;
    uint32_t mask = 0;
    uint32_t writePos = 0;
    // Zero samples written in a row up to the newest, at most size + 1:
    // beyond size every entry's value and slope is zero.
    uint32_t zeroWrites = 0;
};

// Everything an effect reads for one block. The control ramps and gains stand
// still while the block's end stage runs, so one copy serves every sample.
struct ModulationControls {
    uint32_t lfoIncrement = 0;  // phase per sample, 2^32 a cycle
    int32_t swing = 0;          // four times the peak delay swing, fraction of the line in 2^-32
    uint32_t delay = 0;         // delay, fraction of the line in 2^-32
    int32_t centreQ30 = 0;      // phaser centre
    int32_t depthQ30 = 0;       // phaser depth
    int32_t feedbackQ30 = 0;    // phaser feedback
    int32_t wetGainQ30 = 0;
    int32_t dryGainQ30 = 0;
};

// The channel arrays hold `count` samples (at least one) and are rewritten;
// the percussion arrays are only read.
struct ModulationBlock {
    int32_t* low;
    int32_t* high;
    const int32_t* lowPerc;
    const int32_t* highPerc;
    int32_t count;
    bool silent = false;  // every sample of all four arrays is zero
};

void modulateOff(const ModulationBlock& block);

// The phasers have a portable path and one on the processor's vector unit;
// both compute the same integers.
enum class PhaserPath { portable, vector };
// The vector path where the processor has the vector unit, else the portable one.
PhaserPath fastestPhaserPath();

template <int kStages>
void modulatePhaser(const ModulationBlock& block, const ModulationControls& controls, uint32_t& lfoPhase,
                    PhaserState& state, PhaserPath path);
extern template void modulatePhaser<8>(const ModulationBlock&, const ModulationControls&, uint32_t&,
                                       PhaserState&, PhaserPath);
extern template void modulatePhaser<12>(const ModulationBlock&, const ModulationControls&, uint32_t&,
                                        PhaserState&, PhaserPath);

// The delay line's LFO offsets take the same path as the phasers.
void modulateDelayLine(const ModulationBlock& block, const ModulationControls& controls, uint32_t& lfoPhase,
                       DelayLines& lines, PhaserPath path);

// What the effects keep from block to block: the LFO phase the three
// effects share (it stands still under Off), the phaser stages and the
// delay lines.
struct ModulationState {
    uint32_t lfoPhase = 0;
    PhaserState phaser = {};
    DelayLines lines;
};

// One effect over a block, by VibMode: Off, Phz8, Phz12, DlyLn.
using ModulationRoutine = void (*)(const ModulationBlock& block, const ModulationControls& controls,
                                   ModulationState& state);
// The same over `count` frames of silence (all four arrays zero) without the
// arrays: where the output is then provably all zero, advances the state
// exactly as the routine would and returns true; otherwise changes nothing
// and returns false, and the routine must run.
using SilenceRoutine = bool (*)(const ModulationControls& controls, ModulationState& state, int32_t count);
constexpr int kModulationModes = 4;
struct ModulationRoutines {
    ModulationRoutine byMode[kModulationModes];
    SilenceRoutine silenceByMode[kModulationModes];

    // The silence routine of `routine`, one of byMode.
    bool passSilence(ModulationRoutine routine, const ModulationControls& controls, ModulationState& state,
                     int32_t count) const {
        for (int m = 0; m < kModulationModes; ++m)
            if (routine == byMode[m]) return silenceByMode[m](controls, state, count);
        return false;
    }
};
// The table with the phasers on the given path, chosen once by the organ.
ModulationRoutines modulationRoutines(PhaserPath phaserPath);

}  // namespace fx
