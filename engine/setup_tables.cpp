/*
 * Computes the engine's tables into arrays the caller owns; nothing is kept here between calls.
 * Pitches come from walking a short ratio table, levels from geometric steps between or down from
 * fixed points. Floating-point results are rounded to integers, with powers and sines taken from
 * pmath so that the integers agree across platforms.
 */
#include "engine/setup_tables.h"

#include "engine/fixed_point.h"
#include "engine/portable_math.h"

namespace tables {
namespace {

// Entry 8 is 1.0, the pitch that the 440 in buildWheelIncrements stands on; the equal-tempered
// table has its 1.0 at the same index.
constexpr double kGearRatio[12] = {0.6297117516629712, 0.6674968866749689, 0.7070707070707071,
                                   0.7489823609226595, 0.7933884297520662, 0.8409090909090909,
                                   0.890909090909091,  0.9434889434889434, 1.0,
                                   1.059288537549407,  1.122077922077922,  1.188811188811189};

// Walks the wheels through a ratio table of `steps` entries per period; when
// the index passes the last entry it wraps and the multiplier grows by
// `period`. The gear-ratio tuning restarts the walk for the top wheels.
struct WheelWalk {
    const double* ratio;
    int steps;
    double period;
    int index;
    double multiplier;

    double next() {
        const double r = multiplier * ratio[index];
        if (++index == steps) {
            index = 0;
            multiplier *= period;
        }
        return r;
    }
};

}  // namespace

// Only the first quarter is computed; the other three mirror it, so the symmetry is exact. Zeros
// and peaks are set directly, outside the loop.
void buildSineTable(SineEntry (&table)[kSineTableSize]) {
    constexpr int32_t kPeak = 8388606;
    table[0].value = 0;
    table[256].value = kPeak;
    table[512].value = 0;
    table[768].value = -kPeak;
    for (int i = 1; i < 256; ++i) {
        const int32_t v = fx::roundToInt32(pmath::sin(i * 0.006135923151542565) * kPeak);
        table[i].value = v;
        table[512 - i].value = v;
        table[512 + i].value = -v;
        table[1024 - i].value = -v;
    }
    // Needs every value in place first. The modulo lets the last entry slope towards entry 0.
    for (int i = 0; i < kSineTableSize; ++i)
        table[i].slope = 2 * (table[(i + 1) % kSineTableSize].value - table[i].value);
}

void buildWheelIncrements(Tuning tuning, double wheelScale, uint32_t (&increment)[wheel::kCount]) {
    double equal[12];
    double tritave[19];
    WheelWalk walk{};
    if (tuning == kGearRatios) {
        walk = {kGearRatio, 12, 2.0, 11, 0.03125};
    } else if (tuning == kTritaveSteps) {
        for (int i = 0; i < 19; ++i) tritave[i] = pmath::pow(3.0, (i - 10) / 19.0);
        // The walk starts at entry 10, where the ratio is 3^0 = 1, so wheel 0 gets 440 / 27, about
        // 16.3.
        walk = {tritave, 19, 3.0, 10, 0.037037037037037035};
    } else {
        for (int i = 0; i < 12; ++i) equal[i] = pmath::pow(2.0, (i - 8) / 12.0);
        walk = {equal, 12, 2.0, 11, 0.03125};
    }
    for (int w = 0; w < wheel::kCount; ++w) {
        // Here the walk stands at index 11 with multiplier 8, which would give 8 * 1.18881 =
        // 9.5105; the restart gives 12 * 0.79339 = 9.5207 instead.
        if (tuning == kGearRatios && w == 96) {
            // The top wheels of the gear set run from 1.5 times the octave multiplier.
            walk.multiplier *= 1.5;
            walk.index = 4;
        }
        increment[w] = fx::roundToUint32(walk.next() * 440 * wheelScale);
    }
}

void buildKeyMap(int foldLimit, KeySlot (&keys)[key::kCount]) {
    for (int i = 0; i < key::kCount; ++i) {
        for (int j = 0; j < voice::kManualDrawbars; ++j) {
            int d = i + kFootage[j].offset;
            // Adding 11 rounds the octave count up, so a folded wheel lands in foldLimit -
            // 11..foldLimit. With a limit of 90, 95 drops one octave to 83 and 103 drops two to
            // 79.
            if (i >= 54 && d > foldLimit) d -= 12 * ((d - foldLimit + 11) / 12);
            keys[i].wheels[j] = static_cast<uint8_t>(d);
        }
    }
}

int32_t bandGainQ28(int32_t halfDecibels) {
    return fx::roundToInt32(pmath::pow(10.0, (halfDecibels * 0.5) * 0.05) * fx::kQ28One);
}

// Gains must be positive, since each ratio divides by g0 and takes a root. Both ends of a segment
// are stored straight from their gains, so rounding built up by the repeated multiplication stays
// inside it.
void buildLevelCurve(const int32_t (&bandGainsQ28)[kBands], int32_t (&grid)[kLevelGridPoints]) {
    for (int b = 0; b + 1 < kBands; ++b) {
        const int p0 = kBandGridPoint[b];
        const int p1 = kBandGridPoint[b + 1];
        const int32_t g0 = bandGainsQ28[b];
        const int32_t g1 = bandGainsQ28[b + 1];
        grid[p0] = g0;
        grid[p1] = g1;
        const int32_t ratio =
            fx::roundToInt32(pmath::pow(static_cast<double>(g1) / g0, 1.0 / (p1 - p0)) * fx::kQ30One);
        int32_t g = g0;
        for (int p = p0 + 1; p < p1; ++p) {
            g = fx::mulQ30(g, ratio);
            grid[p] = g;
        }
    }
}

void wheelLevels(const int32_t (&grid)[kLevelGridPoints], int32_t (&level)[wheel::kCount]) {
    for (int w = 0; w < wheel::kCount; ++w) level[w] = grid[2 + 4 * w];
}

int32_t clickAttenuationQ30(int32_t trackingCentiDb) {
    const double perOctave = pmath::pow(10.0, trackingCentiDb * 0.01 * 0.05);
    // The twelfth root spreads the octave's loss over its semitones: 300 is 3 dB per octave, so
    // 0.25 dB per semitone, a factor of about 0.9716.
    return fx::roundToInt32(pmath::pow(1.0 / perOctave, 0.08333333333333333) * fx::kQ30One);
}

void buildClickLevels(int32_t trackingCentiDb, KeySlot (&keys)[key::kCount]) {
    const int32_t r = clickAttenuationQ30(trackingCentiDb);
    keys[key::kCount - 1].clickLevel = fx::kQ28One;
    // Must run downwards, as each key is derived from the one above it.
    for (int i = key::kCount - 2; i >= 0; --i) keys[i].clickLevel = fx::mulQ30(keys[i + 1].clickLevel, r);
}

}  // namespace tables
