#include "engine/modulation.h"

#include "engine/fixed_point.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/vector_unit.h"

namespace {

using fx::DelayEntry;
using fx::DelayLines;
using fx::ModulationBlock;
using fx::ModulationControls;
using fx::PhaserState;

constexpr int32_t kUnity = 1 << 30;

enum class Routine { Off, Phz8, Phz12, DlyLn };

const char* nameOf(Routine r) {
    switch (r) {
        case Routine::Off: return "Off";
        case Routine::Phz8: return "Phz8";
        case Routine::Phz12: return "Phz12";
        case Routine::DlyLn: return "DlyLn";
    }
    return "?";
}

// The state one instance keeps between blocks, over lines of `lineSize` entries.
struct Effects {
    explicit Effects(uint32_t lineSize = 4096) : lowLine(lineSize), highLine(lineSize) {
        fx::clearPhaser(phaser);
        lines.low = lowLine.data();
        lines.high = highLine.data();
        lines.size = lineSize;
        lines.mask = lineSize - 1;
        lines.writePos = 0;
    }

    // Runs `routine` over the samples [from, from + count) of the vectors.
    void run(Routine routine, std::vector<int32_t>& low, std::vector<int32_t>& high, const std::vector<int32_t>& lowPerc,
             const std::vector<int32_t>& highPerc, size_t from, int32_t count) {
        const ModulationBlock block{low.data() + from, high.data() + from, lowPerc.data() + from,
                                    highPerc.data() + from, count};
        switch (routine) {
            case Routine::Off: fx::modulateOff(block); break;
            case Routine::Phz8: fx::modulatePhaser<8>(block, controls, lfoPhase, phaser, fx::fastestPhaserPath()); break;
            case Routine::Phz12: fx::modulatePhaser<12>(block, controls, lfoPhase, phaser, fx::fastestPhaserPath()); break;
            case Routine::DlyLn: fx::modulateDelayLine(block, controls, lfoPhase, lines, fx::fastestPhaserPath()); break;
        }
    }

    std::vector<DelayEntry> lowLine, highLine;
    DelayLines lines;
    PhaserState phaser;
    uint32_t lfoPhase = 0;
    ModulationControls controls;
};

// Controls as the engine sets them at 44100 Hz for program 0's modulation
// (about 5 Hz, a 4.4 ms delay on a 4096-entry line, a mid-range phaser).
ModulationControls typicalControls() {
    ModulationControls c;
    c.lfoIncrement = 489676;
    c.swing = 126000000;
    c.delay = 203000000;
    c.centreQ30 = 64000000;
    c.depthQ30 = 30000000;
    c.feedbackQ30 = 21474836;  // 2 %
    c.wetGainQ30 = 805306368;  // VibMix 0.5
    c.dryGainQ30 = 805306368;
    return c;
}

std::vector<int32_t> sine(size_t n, double cyclesPerSample, double amplitude, double phase = 0.0) {
    std::vector<int32_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<int32_t>(std::lround(amplitude * std::sin(6.283185307179586 * cyclesPerSample * i + phase)));
    return v;
}

const Routine kAllRoutines[] = {Routine::Off, Routine::Phz8, Routine::Phz12, Routine::DlyLn};

TEST(Modulation, DryMixPassesInputPlusPercussionExactly) {
    const size_t n = 3000;
    const std::vector<int32_t> lowIn = sine(n, 0.013, 300000), highIn = sine(n, 0.051, 200000, 1.0);
    const std::vector<int32_t> lowPerc = sine(n, 0.021, 90000), highPerc = sine(n, 0.07, 70000);
    for (Routine routine : kAllRoutines) {
        Effects fxs;
        fxs.controls = typicalControls();
        fxs.controls.wetGainQ30 = 0;  // VibMix 0
        fxs.controls.dryGainQ30 = kUnity;
        std::vector<int32_t> low = lowIn, high = highIn;
        for (size_t from = 0; from < n; from += 500) fxs.run(routine, low, high, lowPerc, highPerc, from, 500);
        for (size_t i = 0; i < n; ++i) {
            ASSERT_EQ(low[i], lowIn[i] + lowPerc[i]) << nameOf(routine) << " low sample " << i;
            ASSERT_EQ(high[i], highIn[i] + highPerc[i]) << nameOf(routine) << " high sample " << i;
        }
    }
}

TEST(Modulation, OnlyTheEffectsMoveTheLfo) {
    for (Routine routine : kAllRoutines) {
        Effects fxs;
        fxs.controls = typicalControls();
        fxs.lfoPhase = 12345;
        std::vector<int32_t> low(100, 1000), high(100, -1000), perc(100, 7);
        fxs.run(routine, low, high, perc, perc, 0, 100);
        const uint32_t expected = routine == Routine::Off ? 12345u : 12345u + 100u * fxs.controls.lfoIncrement;
        EXPECT_EQ(fxs.lfoPhase, expected) << nameOf(routine);
    }
}

TEST(Modulation, BlockSizeDoesNotChangeTheResult) {
    // State carried between blocks: the phaser stages, the LFO, the delay
    // lines' write position and the slope of the first entry of a block.
    const size_t n = 2400;
    const std::vector<int32_t> lowIn = sine(n, 0.011, 400000), highIn = sine(n, 0.043, 250000, 0.5);
    const std::vector<int32_t> lowPerc = sine(n, 0.02, 5000), highPerc = sine(n, 0.09, 3000);
    for (Routine routine : kAllRoutines) {
        Effects whole, pieces;
        whole.controls = pieces.controls = typicalControls();
        std::vector<int32_t> lowA = lowIn, highA = highIn, lowB = lowIn, highB = highIn;
        whole.run(routine, lowA, highA, lowPerc, highPerc, 0, static_cast<int32_t>(n));
        const int32_t sizes[] = {1, 7, 100, 255, 1, 64};
        size_t from = 0;
        for (int i = 0; from < n; ++i) {
            const int32_t count = std::min<int32_t>(sizes[i % 6], static_cast<int32_t>(n - from));
            pieces.run(routine, lowB, highB, lowPerc, highPerc, from, count);
            from += count;
        }
        EXPECT_EQ(lowA, lowB) << nameOf(routine);
        EXPECT_EQ(highA, highB) << nameOf(routine);
        EXPECT_EQ(whole.lfoPhase, pieces.lfoPhase) << nameOf(routine);
    }
}

// Peak of |v| over [from, v.size()).
int32_t peak(const std::vector<int32_t>& v, size_t from) {
    int32_t p = 0;
    for (size_t i = from; i < v.size(); ++i) p = std::max(p, std::abs(v[i]));
    return p;
}

TEST(Modulation, PhasersKeepTheAmplitudeOfASteadySine) {
    // Fully wet, no feedback: a chain of allpasses changes only the phase.
    const size_t n = 44100;
    const double amplitude = 500000;
    for (Routine routine : {Routine::Phz8, Routine::Phz12}) {
        for (double frequency : {0.005, 0.02, 0.1}) {
            Effects fxs;
            fxs.controls = typicalControls();
            fxs.controls.feedbackQ30 = 0;
            fxs.controls.wetGainQ30 = kUnity;  // VibMix 1.0
            fxs.controls.dryGainQ30 = 0;
            const std::vector<int32_t> in = sine(n, frequency, amplitude);
            std::vector<int32_t> low = in, high = in, perc(n, 0);
            for (size_t from = 0; from < n; from += 441) fxs.run(routine, low, high, perc, perc, from, 441);
            // After the chain has settled, over many LFO cycles.
            const double p = peak(low, 4410);
            EXPECT_NEAR(p / amplitude, 1.0, 0.02) << nameOf(routine) << " at " << frequency;
            EXPECT_EQ(low, high) << nameOf(routine);
            // And the phase does move: the output is not the input.
            size_t differing = 0;
            for (size_t i = 4410; i < n; ++i) differing += std::abs(low[i] - in[i]) > amplitude / 10;
            EXPECT_GT(differing, n / 10) << nameOf(routine) << " at " << frequency;
        }
    }
}

TEST(Modulation, PhasersMatchAllpassChainsWithFeedback) {
    // With the depth at 0 the coefficient stands still, so the integer
    // phaser must follow a floating-point model of the same filter: K
    // allpasses (z^-1 - g) / (1 - g z^-1) behind the feedback of the last output.
    const size_t n = 4000;
    const std::vector<int32_t> in = sine(n, 0.031, 600000);
    for (const auto& [routine, stages] : {std::pair{Routine::Phz8, 8}, std::pair{Routine::Phz12, 12}}) {
        Effects fxs;
        fxs.controls = typicalControls();
        fxs.controls.depthQ30 = 0;
        fxs.controls.feedbackQ30 = 429496730;  // 40 %
        const double u = (kUnity - fxs.controls.centreQ30) / double(kUnity);
        const double g = u * u, feedback = 0.4, wet = 0.75, dry = 0.75;
        std::vector<int32_t> low = in, high = in, perc(n, 0);
        for (size_t from = 0; from < n; from += 200) fxs.run(routine, low, high, perc, perc, from, 200);

        double state[13] = {};
        double worst = 0;
        for (size_t i = 0; i < n; ++i) {
            double x = in[i] + state[0] * feedback;
            for (int k = stages; k >= 1; --k) {
                const double y = state[k] - g * x;
                state[k] = g * y + x;
                x = y;
            }
            state[0] = x;
            worst = std::max(worst, std::abs(low[i] - (wet * x + dry * in[i])));
        }
        EXPECT_LT(worst, 50.0) << nameOf(routine);
        EXPECT_EQ(low, high) << nameOf(routine);
    }
}

TEST(Modulation, PhaserPathsComputeTheSameIntegers) {
    // Any words at all, the wrapping ones included: the vector path must
    // give what the portable one gives, sample for sample.
#ifdef VARNOXEL_VECTOR_PATH
    // The processor itself, not the engines' switch, which tests may turn off.
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no vector unit on this processor";
#else
    GTEST_SKIP() << "no vector path on this processor";
#endif
    std::mt19937 random(20261218);
    const auto any = [&] { return static_cast<int32_t>(random()); };
    const auto small = [&] { return static_cast<int32_t>(random() % 2000001) - 1000000; };
    for (int trial = 0; trial < 40; ++trial) {
        const bool wild = trial % 2 == 0;
        const auto word = [&] { return wild ? any() : small(); };
        ModulationControls c;
        c.lfoIncrement = random();
        // Every fourth trial steps through the quadrant edges of the LFO
        // exactly, every other such trial one below them.
        uint32_t lfoStart = 12345;
        if (trial % 4 == 1) {
            c.lfoIncrement = 1u << 28;
            lfoStart = trial % 8 == 1 ? 0u : 0xFFFFFFFFu;
        }
        c.centreQ30 = wild ? any() : 64000000 + small();
        c.depthQ30 = wild ? any() : 30000000 + small();
        c.feedbackQ30 = wild ? any() : small() * 100;
        c.wetGainQ30 = wild ? any() : 805306368;
        c.dryGainQ30 = wild ? any() : 805306368;
        PhaserState start;
        for (int k = 0; k < fx::kPhaserTaps; ++k) {
            start.low[k] = word();
            start.high[k] = word();
        }
        const int32_t n = 1 + static_cast<int32_t>(random() % 300);
        std::vector<int32_t> lowIn(n), highIn(n), lowPerc(n), highPerc(n);
        for (int32_t i = 0; i < n; ++i) {
            lowIn[i] = word();
            highIn[i] = word();
            lowPerc[i] = word();
            highPerc[i] = word();
        }
        for (const bool twelve : {false, true}) {
            std::vector<int32_t> low[2] = {lowIn, lowIn}, high[2] = {highIn, highIn};
            PhaserState state[2] = {start, start};
            uint32_t lfo[2] = {lfoStart, lfoStart};
            const fx::PhaserPath paths[2] = {fx::PhaserPath::portable, fx::PhaserPath::vector};
            for (int p = 0; p < 2; ++p) {
                const ModulationBlock block{low[p].data(), high[p].data(), lowPerc.data(), highPerc.data(), n};
                if (twelve)
                    fx::modulatePhaser<12>(block, c, lfo[p], state[p], paths[p]);
                else
                    fx::modulatePhaser<8>(block, c, lfo[p], state[p], paths[p]);
            }
            ASSERT_EQ(low[0], low[1]) << "trial " << trial << (twelve ? " Phz12" : " Phz8");
            ASSERT_EQ(high[0], high[1]) << "trial " << trial << (twelve ? " Phz12" : " Phz8");
            for (int k = 0; k < fx::kPhaserTaps; ++k) {
                ASSERT_EQ(state[0].low[k], state[1].low[k]) << "trial " << trial << " tap " << k;
                ASSERT_EQ(state[0].high[k], state[1].high[k]) << "trial " << trial << " tap " << k;
            }
            ASSERT_EQ(lfo[0], lfo[1]);
        }
    }
}

TEST(Modulation, DelayLinePathsComputeTheSameIntegers) {
    // The LFO offsets on the vector unit against the portable ones, over any
    // controls (delays past the line's end and wrapping sums included) and a
    // line that fills over several blocks.
#ifdef VARNOXEL_VECTOR_PATH
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no vector unit on this processor";
#else
    GTEST_SKIP() << "no vector path on this processor";
#endif
    std::mt19937 random(1812);
    for (int trial = 0; trial < 24; ++trial) {
        const bool wild = trial % 2 == 0;
        Effects paths[2] = {Effects(1024), Effects(1024)};
        ModulationControls c = typicalControls();
        c.lfoIncrement = random();
        c.swing = wild ? static_cast<int32_t>(random()) : c.swing;
        c.delay = wild ? random() : c.delay;
        c.wetGainQ30 = wild ? static_cast<int32_t>(random()) : c.wetGainQ30;
        c.dryGainQ30 = wild ? static_cast<int32_t>(random()) : kUnity - c.dryGainQ30 / 2;
        uint32_t lfoStart = random();
        if (trial % 4 == 1) {
            c.lfoIncrement = 1u << 28;  // through the LFO's quadrant edges, or one below them
            lfoStart = trial % 8 == 1 ? 0u : 0xFFFFFFFFu;
        }
        for (Effects& e : paths) {
            e.controls = c;
            e.lfoPhase = lfoStart;
        }
        for (int block = 0; block < 6; ++block) {
            const int32_t n = 1 + static_cast<int32_t>(random() % 300);
            std::vector<int32_t> lowIn(n), highIn(n), lowPerc(n), highPerc(n);
            for (int32_t i = 0; i < n; ++i) {
                lowIn[i] = static_cast<int32_t>(random());
                highIn[i] = static_cast<int32_t>(random());
                lowPerc[i] = static_cast<int32_t>(random() % 1000);
                highPerc[i] = static_cast<int32_t>(random() % 1000);
            }
            std::vector<int32_t> low[2] = {lowIn, lowIn}, high[2] = {highIn, highIn};
            const fx::PhaserPath kinds[2] = {fx::PhaserPath::portable, fx::PhaserPath::vector};
            for (int p = 0; p < 2; ++p)
                fx::modulateDelayLine({low[p].data(), high[p].data(), lowPerc.data(), highPerc.data(), n},
                                      paths[p].controls, paths[p].lfoPhase, paths[p].lines, kinds[p]);
            ASSERT_EQ(low[0], low[1]) << "trial " << trial << " block " << block;
            ASSERT_EQ(high[0], high[1]) << "trial " << trial << " block " << block;
            ASSERT_EQ(paths[0].lfoPhase, paths[1].lfoPhase);
            ASSERT_EQ(paths[0].lines.writePos, paths[1].lines.writePos);
        }
    }
}

// Fully wet delay line with the swing at 0.
Effects stillDelay(uint32_t delaySamples, uint32_t fraction) {
    Effects fxs;
    fxs.controls = typicalControls();
    fxs.controls.swing = 0;
    fxs.controls.wetGainQ30 = kUnity;
    fxs.controls.dryGainQ30 = 0;
    // 4096 entries: one sample is 2^20 of the line's 2^32.
    fxs.controls.delay = (delaySamples << 20) | (fraction >> 12);
    return fxs;
}

TEST(Modulation, DelayLineWithoutSwingDelaysByTheSetDelay) {
    const size_t n = 1500;
    const std::vector<int32_t> in = sine(n, 0.013, 300000), perc(n, 0);
    {
        Effects fxs = stillDelay(177, 0);
        std::vector<int32_t> low = in, high = in;
        for (size_t from = 0; from < n; from += 300) fxs.run(Routine::DlyLn, low, high, perc, perc, from, 300);
        for (size_t i = 0; i < n; ++i) ASSERT_EQ(low[i], i >= 177 ? in[i - 177] : 0) << "sample " << i;
    }
    {
        // Half a sample more: halfway between the two neighbours, rounded down.
        Effects fxs = stillDelay(177, 1u << 31);
        std::vector<int32_t> low = in, high = in;
        for (size_t from = 0; from < n; from += 300) fxs.run(Routine::DlyLn, low, high, perc, perc, from, 300);
        for (size_t i = 179; i < n; ++i) {
            const int32_t step = in[i - 178] - in[i - 177];
            ASSERT_EQ(low[i], in[i - 177] + static_cast<int32_t>(std::floor(step / 2.0))) << "sample " << i;
        }
    }
}

TEST(Modulation, DelaySwingsAroundTheSetDelay) {
    // A ramp input turns the delay into a level: in - out = slope x delay.
    const size_t n = 20000;
    std::vector<int32_t> in(n);
    for (size_t i = 0; i < n; ++i) in[i] = static_cast<int32_t>(i * 64);
    Effects fxs;
    fxs.controls = typicalControls();
    fxs.controls.wetGainQ30 = kUnity;
    fxs.controls.dryGainQ30 = 0;
    fxs.controls.lfoIncrement = 1u << 21;  // 2048 samples a cycle
    std::vector<int32_t> low = in, high = in, perc(n, 0);
    for (size_t from = 0; from < n; from += 500) fxs.run(Routine::DlyLn, low, high, perc, perc, from, 500);
    // Delay and swing in samples of the 4096-entry line; the LFO reaches a
    // quarter of the swing word either way.
    const double centre = fxs.controls.delay / 1048576.0;
    const double swing = fxs.controls.swing / 4.0 / 1048576.0;
    double least = 1e9, most = 0;
    for (size_t i = 1000; i < n; ++i) {
        const double delay = (in[i] - low[i]) / 64.0;
        least = std::min(least, delay);
        most = std::max(most, delay);
    }
    EXPECT_NEAR(least, centre - swing, 0.05);
    EXPECT_NEAR(most, centre + swing, 0.05);
}

TEST(Modulation, FirstBlockAfterAllocationReadsZeros) {
    Effects fxs = stillDelay(300, 0);
    std::vector<int32_t> low(256, 123456), high(256, -654321), perc(256, 0);
    fxs.run(Routine::DlyLn, low, high, perc, perc, 0, 256);
    EXPECT_EQ(low, std::vector<int32_t>(256, 0));
    EXPECT_EQ(high, std::vector<int32_t>(256, 0));
}

TEST(Modulation, OneSampleBlockWritesAndReadsBackOneEntry) {
    Effects fxs = stillDelay(0, 0);
    fxs.controls.wetGainQ30 = 0;
    fxs.controls.dryGainQ30 = kUnity;
    std::vector<int32_t> low{4242}, high{-77}, lowPerc{5}, highPerc{-3};
    fxs.run(Routine::DlyLn, low, high, lowPerc, highPerc, 0, 1);
    EXPECT_EQ(low[0], 4242 + 5);
    EXPECT_EQ(high[0], -77 - 3);
    // Written one below the start, wrapping to the last entry.
    EXPECT_EQ(fxs.lines.writePos, 4095u);
    EXPECT_EQ(fxs.lowLine[4095].value, 4242);
    EXPECT_EQ(fxs.lowLine[4095].slope, 2 * (0 - 4242));
    EXPECT_EQ(fxs.highLine[4095].value, -77);
}

TEST(Modulation, BlockLongerThanTheLineFitsStillReadsTheRightSamples) {
    // A 1024-entry line and a block of 3000: written at once, the block would
    // overwrite samples that its own reads still need.
    const size_t n = 3000;
    const std::vector<int32_t> in = sine(n, 0.007, 300000), perc(n, 0);
    Effects fxs(1024);
    fxs.controls = typicalControls();
    fxs.controls.swing = 0;
    fxs.controls.wetGainQ30 = kUnity;
    fxs.controls.dryGainQ30 = 0;
    fxs.controls.delay = 600u << 22;  // 600 of 1024 entries
    std::vector<int32_t> low = in, high = in;
    fxs.run(Routine::DlyLn, low, high, perc, perc, 0, static_cast<int32_t>(n));
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(low[i], i >= 600 ? in[i - 600] : 0) << "sample " << i;
}

TEST(Modulation, NoDelayLinesYetGiveASilentWetSignal) {
    Effects fxs;
    fxs.lines = DelayLines{};
    fxs.controls = typicalControls();
    std::vector<int32_t> low(64, 1 << 20), high(64, -(1 << 20)), perc(64, 9);
    fxs.run(Routine::DlyLn, low, high, perc, perc, 0, 64);
    EXPECT_EQ(low[63], 9 + fx::mulQ30(1 << 20, fxs.controls.dryGainQ30));
    EXPECT_EQ(high[63], 9 + fx::mulQ30(-(1 << 20), fxs.controls.dryGainQ30));
    EXPECT_EQ(fxs.lfoPhase, 64u * fxs.controls.lfoIncrement);
}

}  // namespace

namespace {

// A ModulationState with lines of its own, comparable as a whole.
struct OwnState {
    explicit OwnState(uint32_t lineSize) : lowLine(lineSize), highLine(lineSize) {
        state.lines.low = lowLine.data();
        state.lines.high = highLine.data();
        state.lines.size = lineSize;
        state.lines.mask = lineSize - 1;
    }
    OwnState(const OwnState& other) { *this = other; }
    OwnState& operator=(const OwnState& other) {
        lowLine = other.lowLine;
        highLine = other.highLine;
        state = other.state;
        state.lines.low = lowLine.data();
        state.lines.high = highLine.data();
        return *this;
    }
    bool operator==(const OwnState& o) const {
        auto same = [](const std::vector<DelayEntry>& a, const std::vector<DelayEntry>& b) {
            return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                              [](const DelayEntry& x, const DelayEntry& y) {
                                  return x.value == y.value && x.slope == y.slope;
                              });
        };
        return state.lfoPhase == o.state.lfoPhase && state.lines.writePos == o.state.lines.writePos &&
               std::equal(std::begin(state.phaser.low), std::end(state.phaser.low),
                          std::begin(o.state.phaser.low)) &&
               std::equal(std::begin(state.phaser.high), std::end(state.phaser.high),
                          std::begin(o.state.phaser.high)) &&
               same(lowLine, o.lowLine) && same(highLine, o.highLine);
    }
    std::vector<DelayEntry> lowLine, highLine;
    fx::ModulationState state;
};

// Where a silence routine takes a silent block on its own, the routine over
// the zeros must give zeros and the very same state; where it declines, it
// must leave the state alone.
TEST(Modulation, SilenceRoutinesAdvanceTheStateAsTheRoutinesWould) {
    for (fx::PhaserPath path : {fx::PhaserPath::portable, fx::fastestPhaserPath()}) {
        const fx::ModulationRoutines routines = fx::modulationRoutines(path);
        for (int mode = 0; mode < fx::kModulationModes; ++mode) {
            // From rest; after a burst longer than the line; with only the
            // phaser's feedback tap away from zero.
            for (int start = 0; start < 3; ++start) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << " start " << start);
                OwnState kept(512);
                const ModulationControls controls = typicalControls();
                std::mt19937 random(static_cast<uint32_t>(mode * 3 + start));
                std::vector<int32_t> low(900), high(900), lowPerc(900), highPerc(900);
                if (start == 1) {
                    for (size_t i = 0; i < low.size(); ++i) {
                        low[i] = static_cast<int32_t>(random() % 200000000) - 100000000;
                        high[i] = static_cast<int32_t>(random() % 200000000) - 100000000;
                    }
                    routines.byMode[mode]({low.data(), high.data(), lowPerc.data(), highPerc.data(), 900},
                                          controls, kept.state);
                }
                if (start == 2) kept.state.phaser.high[0] = 1 << 20;
                int taken = 0;
                // Blocks of one frame until the burst has left the line one
                // entry at a time, then longer ones.
                for (int block = 0; block < 560; ++block) {
                    const int32_t n = block < 520 ? 1 : 1 + static_cast<int32_t>(random() % 300);
                    std::fill(low.begin(), low.end(), 0);
                    std::fill(high.begin(), high.end(), 0);
                    OwnState full(kept);
                    routines.byMode[mode]({low.data(), high.data(), lowPerc.data(), highPerc.data(), n, true},
                                          controls, full.state);
                    const OwnState before(kept);
                    if (routines.passSilence(routines.byMode[mode], controls, kept.state, n)) {
                        ++taken;
                        for (int32_t i = 0; i < n; ++i) {
                            ASSERT_EQ(low[i], 0) << i;
                            ASSERT_EQ(high[i], 0) << i;
                        }
                        ASSERT_TRUE(kept == full) << "block " << block;
                        continue;
                    }
                    ASSERT_TRUE(kept == before) << "declined, yet changed the state, block " << block;
                    kept = full;
                }
                // Every effect takes silence from rest on its own, and the
                // delay line also once the burst has left its line.
                if (start == 0 || mode == 0 || mode == 3) {
                    EXPECT_GT(taken, 30);
                }
            }
        }
    }
}

}  // namespace
