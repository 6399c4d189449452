// The set-up values the engine derives from the sample rate, the
// configuration and the parameter steps, checked against worked figures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/coefficients.h"
#include "engine/fixed_point.h"
#include "engine/portable_math.h"
#include "engine/setup_tables.h"
#include "engine/pitch_wheel.h"

namespace {

// Runs the engine's set-up calculations and compares the results with figures worked out
// beforehand. Single values go through a table of rows, widened to 64 bits so that signed factors
// and unsigned wheel increments share one comparison. The builders fill arrays the caller owns, so
// the tests chain them: rate quantities give the wheel scale, that scale and a tuning table give
// the increments, and band gains give a grid from which wheel levels are read. Other tests check
// relations instead of figures, such as ratios between neighbouring wheels, symmetry and folding
// by octaves.
struct Case {
    const char* what;
    int64_t actual;
    int64_t expected;
};

// The static array is rebuilt on each call and the top slot is returned by value, so a result
// taken under one limit is untouched by the next call.
KeySlot keysWithFold(int foldLimit) {
    static KeySlot keys[key::kCount];
    tables::buildKeyMap(foldLimit, keys);
    return keys[key::kCount - 1];  // note 98
}

// A fresh wheel for each call keeps one mode from influencing the next. The factor is Q17, so
// 131072 stands for 1.0, an unbent pitch.
int32_t pitchFactor(int32_t mode, int32_t position) {
    PitchWheel wheel;
    wheel.setup(mode);
    return wheel.factorQ17(position);
}

TEST(SetupValues, WorkedFiguresOfTheRateTablesAndCalculators) {
    const coeff::RateQuantities q = coeff::rateQuantities(44100.0);
    uint32_t gear[wheel::kCount];
    tables::buildWheelIncrements(tables::kGearRatios, q.wheelScale, gear);
    KeySlot keys[key::kCount];
    tables::buildClickLevels(200, keys);
    const int32_t trim0 = coeff::drawbarTrimShown(0);
    const int32_t trim62 = coeff::drawbarTrimShown(62);

    // Some rows traced: 44100 * 0.048 + 1024 is 3140.8, which needs 12 bits because 2^11 is 2048.
    // Under fold 123, H8 of note 98 lands on wheel 122; limits 111 and 102 bring it down one
    // octave (110) and two (98). PWhlRng 0 bends two semitones each way, 131072 * 2^(2/12) being
    // 147123. Controller gain multiplies one factor per set bit of u = 127 - value, so 124 (u = 3)
    // uses two; controller 0 is the exception and gives silence.
    const std::vector<Case> cases = {
        {"delay-line bits at 44100 Hz, block 1024", pmath::ceilLog2(44100.0 * 0.048 + 1024), 12},
        {"delay-line bits for exactly 4096 entries", pmath::ceilLog2(4096.0), 12},
        {"delay-line bits just above 4096", pmath::ceilLog2(4096.5), 13},
        {"short delay", q.shortDelay, 85},
        {"fast damping", q.fastDampingQ31, 2119634264},
        {"ramp rate, ZipperMS 100", coeff::rampRateQ30(100, 44100.0), 4869577},
        {"click attenuation per semitone, KClkTrk 200", tables::clickAttenuationQ30(200), 1053335052},
        {"click level of note 98", keys[74].clickLevel, 268435456},
        {"click level of note 97", keys[73].clickLevel, fx::mulQ30(268435456, 1053335052)},
        {"Tune step 31 shows", coeff::tuneShown(31), 0},
        {"Tune step 31 factor", coeff::tuningFactorQ30(coeff::tuneShown(31)), 1073741824},
        {"gear-ratio wheel 0 increment", gear[0], 12437},
        {"note 98 H8 under fold 102", keysWithFold(102).wheels[8], 98},
        {"note 98 H8 under fold 111", keysWithFold(111).wheels[8], 110},
        {"note 98 H8 under fold 123", keysWithFold(123).wheels[8], 122},
        {"DBHFTrm step 0 shows", trim0, 33},
        {"DBHFTrm step 62 shows", trim62, 122},
        {"XOvrFreq step 0 shows", coeff::crossoverShown(0), 4000},
        {"XOvrFreq step 62 shows", coeff::crossoverShown(62), 16000},
        {"crossover wheel at step 0", coeff::crossoverWheel(coeff::crossoverShown(0)), 46},
        {"crossover wheel at step 62", coeff::crossoverWheel(coeff::crossoverShown(62)), 70},
        {"PWhlRng -1 at 0", pitchFactor(-1, 0), 131072},
        {"PWhlRng -1 at 16383", pitchFactor(-1, 16383), 131072},
        {"PWhlRng 0 at centre", pitchFactor(0, 8192), 131072},
        {"PWhlRng 0 at 0", pitchFactor(0, 0), 116770},
        {"PWhlRng 0 at 16383", pitchFactor(0, 16383), 147123},
        {"PWhlRng 1 at 0", pitchFactor(1, 0), 65535},
        {"PWhlRng 1 at 16383", pitchFactor(1, 16383), 157285},
        {"drawbar controller 5", coeff::drawbarControllerStep(5), 0},
        {"drawbar controller 6", coeff::drawbarControllerStep(6), 1},
        {"drawbar controller 64", coeff::drawbarControllerStep(64), 12},
        {"drawbar controller 126", coeff::drawbarControllerStep(126), 24},
        {"drawbar controller 127", coeff::drawbarControllerStep(127), 24},
        {"controller gain 0", coeff::controllerGainQ30(0), 0},
        {"controller gain 127", coeff::controllerGainQ30(127), 1073741824},
        {"controller gain 124", coeff::controllerGainQ30(124),
         fx::mulQ30(fx::mulQ30(1 << 30, 994412412), 1033316117)},
        {"controller gain 1 (u = 126: bits 6..1)", coeff::controllerGainQ30(1),
         fx::mulQ30(fx::mulQ30(fx::mulQ30(fx::mulQ30(fx::mulQ30(92094396, 314460816), 581076355), 789889856),
                               920943959),
                    994412412)},
        {"percussion decay step 0 shows", coeff::percussionDecayShown(0), 59},
        {"percussion decay step 62 shows", coeff::percussionDecayShown(62), 6000},
        {"velocity at nominal 72", coeff::velocityGainQ30(72, 72), 1073741824},
        {"velocity 0 at nominal 72 (-40 dB)", coeff::velocityGainQ30(0, 72), 10737418},
        {"VibMix step 31 shows (rounding edge)", coeff::vibMixShown(31), 50},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
    // The row for controller 1 repeats a chain of products; this checks their total independently,
    // as 126 steps of a third of a decibel.
    EXPECT_NEAR(20 * std::log10(coeff::controllerGainQ30(1) / 1073741824.0), -42.0, 0.01);

    // Q28 scales, 268435456 being 1.0. Drawbar 0 stays at 1.0 at both ends of the trim, while the
    // others drop to between 0.13 and 0.61 at step 0 and rise by about one to four percent at step
    // 62.
    const int32_t scales0[9] = {268435456, 120876986, 162296772, 98125049, 73082539,
                                59326659,  50563820,  44185893,  35869052};
    const int32_t scales62[9] = {268435456, 272041581, 270900548, 273388277, 274539789,
                                 275898851, 278937269, 277060937, 278432480};
    for (int j = 0; j < 9; ++j) {
        EXPECT_EQ(coeff::footageScaleQ28(j, trim0), scales0[j]) << "footage scale at step 0, drawbar " << j;
        EXPECT_EQ(coeff::footageScaleQ28(j, trim62), scales62[j])
            << "footage scale at step 62, drawbar " << j;
    }
}

// An increment of 2^25 would be one full cycle per sample, so 12437 at 44100 Hz gives 12437 *
// 44100 / 33554432 = 16.346 Hz.
double frequency(uint32_t increment, double fs) { return increment * fs / 33554432.0; }

TEST(SetupValues, TuningsPutTheWheelsWhereTheyBelong) {
    constexpr double fs = 44100.0;
    const double scale = coeff::rateQuantities(fs).wheelScale;
    const double rounding = fs / 33554432.0;  // one increment step in hertz
    uint32_t equal[wheel::kCount];
    uint32_t gear[wheel::kCount];
    uint32_t tritave[wheel::kCount];
    tables::buildWheelIncrements(tables::kEqualTemperament, scale, equal);
    tables::buildWheelIncrements(tables::kGearRatios, scale, gear);
    tables::buildWheelIncrements(tables::kTritaveSteps, scale, tritave);

    EXPECT_NEAR(frequency(equal[0], fs), 440.0 / 32 * std::pow(2.0, 3.0 / 12), rounding);
    EXPECT_NEAR(frequency(equal[9], fs), 27.5, rounding);
    EXPECT_NEAR(frequency(equal[21], fs), 55.0, rounding);
    EXPECT_NEAR(frequency(equal[57], fs), 440.0, rounding);
    EXPECT_NEAR(frequency(equal[12], fs), 2 * frequency(equal[0], fs), 2 * rounding);
    // The tolerance is one increment step as a share of the lower wheel: about 0.00008 at wheel 0,
    // and tighter as the increments grow.
    for (int w = 1; w < wheel::kCount; ++w)
        EXPECT_NEAR(static_cast<double>(equal[w]) / equal[w - 1], std::pow(2.0, 1.0 / 12), 1.0 / equal[w - 1])
            << "semitone above wheel " << w - 1;

    // The gear ratios only approximate semitones: wheel 0 comes out slightly below the
    // equal-tempered 16.352 Hz and wheel 96 above its counterpart, so a constant detune of the
    // other table could not pass both checks.
    EXPECT_NEAR(frequency(gear[0], fs), 16.346, 0.001);
    EXPECT_NEAR(frequency(gear[96], fs), 4189.1, 0.05);  // a little above the equal-tempered 4186.0
    EXPECT_GT(frequency(gear[96], fs), frequency(equal[96], fs));

    for (int w = 1; w < wheel::kCount; ++w)
        EXPECT_NEAR(static_cast<double>(tritave[w]) / tritave[w - 1], std::pow(3.0, 1.0 / 19),
                    1.0 / tritave[w - 1])
            << "tritave step above wheel " << w - 1;
    // Nineteen steps make a factor of three. Starting wheel 0 at 440 / 27 therefore puts wheel 57,
    // three such factors up, on 440 Hz, the same wheel as in equal temperament.
    EXPECT_NEAR(static_cast<double>(tritave[19]) / tritave[0], 3.0, 1.0 / tritave[0]);
    EXPECT_NEAR(frequency(tritave[0], fs), 440.0 / 27, rounding);
}

TEST(SetupValues, LevelCurveIsFlatWithFlatBandsAndMeetsEveryBandGain) {
    int32_t flat[tables::kBands];
    for (int32_t& g : flat) g = tables::bandGainQ28(0);
    int32_t grid[tables::kLevelGridPoints];
    tables::buildLevelCurve(flat, grid);
    int32_t levels[wheel::kCount];
    tables::wheelLevels(grid, levels);
    for (int w = 0; w < wheel::kCount; ++w) EXPECT_EQ(levels[w], 268435456) << "wheel " << w;

    // The default bands: the curve passes through every band gain and moves
    // monotonically between neighbouring ones.
    const int32_t halfDb[tables::kBands] = {24, 15, 3, 0, -15, -16, -5, 6, 5, 8};
    int32_t gains[tables::kBands];
    for (int b = 0; b < tables::kBands; ++b) gains[b] = tables::bandGainQ28(halfDb[b]);
    // The settings are half decibels: 24 means 12 dB, a gain of 10^(12/20) = 3.98, which in Q28
    // still fits an int32_t because that format ends just below 8.
    EXPECT_EQ(gains[0], fx::roundToInt32(std::pow(10.0, 0.6) * 268435456));
    tables::buildLevelCurve(gains, grid);
    for (int b = 0; b < tables::kBands; ++b)
        EXPECT_EQ(grid[tables::kBandGridPoint[b]], gains[b]) << "band " << b;
    for (int b = 0; b + 1 < tables::kBands; ++b) {
        // Equal neighbours take the rising branch, which accepts a level stretch. Comparing
        // adjacent points catches an overshoot between bands that the equality check above cannot
        // see.
        const bool falling = gains[b + 1] < gains[b];
        for (int p = tables::kBandGridPoint[b]; p < tables::kBandGridPoint[b + 1]; ++p)
            EXPECT_TRUE(falling ? grid[p + 1] <= grid[p] : grid[p + 1] >= grid[p]) << "grid point " << p;
    }
}

TEST(SetupValues, SineTableIsSymmetricWithSlopesToTheNextEntry) {
    SineEntry table[kSineTableSize];
    tables::buildSineTable(table);
    EXPECT_EQ(table[0].value, 0);
    EXPECT_EQ(table[256].value, 8388606);
    EXPECT_EQ(table[512].value, 0);
    EXPECT_EQ(table[768].value, -8388606);
    EXPECT_EQ(table[1].value, fx::roundToInt32(std::sin(0.006135923151542565) * 8388606));
    for (int i = 1; i < 256; ++i) {
        EXPECT_EQ(table[512 - i].value, table[i].value);
        EXPECT_EQ(table[512 + i].value, -table[i].value);
        EXPECT_EQ(table[1024 - i].value, -table[i].value);
    }
    // The slope is twice the difference to the next entry, and the modulo makes the last entry
    // slope back to entry 0, closing the cycle.
    for (int i = 0; i < kSineTableSize; ++i)
        EXPECT_EQ(table[i].slope, 2 * (table[(i + 1) % kSineTableSize].value - table[i].value));
}

TEST(SetupValues, KeyMapFoldsOnlyTheTopKeysAndOnlyAboveTheLimit) {
    for (int limit : {102, 111, 123}) {
        KeySlot keys[key::kCount];
        tables::buildKeyMap(limit, keys);
        for (int i = 0; i < key::kCount; ++i) {
            for (int j = 0; j < 9; ++j) {
                const int unfolded = i + tables::kFootage[j].offset;
                const int w = keys[i].wheels[j];
                // Keys below index 54 (note 78) may exceed the limit, so their bound widens to the
                // unfolded wheel; from 54 on the limit alone holds.
                EXPECT_LE(w, std::max(limit, i < 54 ? unfolded : 0));
                EXPECT_EQ((unfolded - w) % 12, 0);
                // A folded wheel must pass the limit again if raised by one octave. With limit
                // 111, an unfolded 122 gives 110, and 110 + 12 is above 111; 98 would satisfy the
                // octave check but fail here.
                if (i < 54 || unfolded <= limit)
                    EXPECT_EQ(w, unfolded);
                else
                    EXPECT_GT(w + 12, limit) << "folded by whole octaves only as far as needed";
            }
        }
    }
}

}  // namespace
