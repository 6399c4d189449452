// The fixed data of the engine and the tables built from the sample rate and
// the configuration: sine table, tonewheel increments, key map, tonewheel
// level curve and per-key click levels.
#pragma once

#include <cstdint>

#include "engine/tonewheels.h"
#include "engine/voices.h"

namespace tables {

// Drawbar level by drawbar step 0..24, Q30: step s >= 1 lies
// (0.87 n + 0.03 n^2) dB below unity, n = 24 - s.
inline constexpr int32_t kDrawbarLevelQ30[25] = {
    0,         17254400,  22279214,  28569318,  36383114,  46015047,  57796278,  72094124,  89309955,
    109875248, 134245541, 162892043, 196290766, 234909116, 279190007, 329533727, 386277907, 449676166,
    519876121, 596897651, 680612420, 770725752, 866762014, 968054638, 1073741824};

// Drawbars S1 S3 H1 H2 H3 H4 H5 H6 H8: harmonic number and semitone offset.
struct Footage {
    int harmonic;
    int offset;
};
inline constexpr Footage kFootage[voice::kManualDrawbars] = {{1, 0},  {3, 19},  {2, 12},  {4, 24}, {6, 31},
                                                             {8, 36}, {10, 40}, {12, 43}, {16, 48}};
// The drawbars in order of rising offset (S1 H1 S3 H2 ...); the pedal's six
// come first.
inline constexpr int kDrawbarsByOffset[voice::kManualDrawbars] = {0, 2, 1, 3, 4, 5, 6, 7, 8};

// Tunings of the wheel bank.
enum Tuning : int32_t { kGearRatios = 0, kEqualTemperament = 1, kTritaveSteps = 2 };

// The tonewheel level curve: four grid points per wheel, ten band gains at
// fixed points between which the curve is geometric.
constexpr int kLevelGridPoints = 492;
constexpr int kBands = 10;
inline constexpr int kBandGridPoint[kBands] = {0, 111, 223, 286, 362, 382, 410, 430, 446, 491};

void buildSineTable(SineEntry (&table)[kSineTableSize]);

// increment = round(a * R[i] * 440 * wheelScale), wheelScale = 2^25 / fs.
void buildWheelIncrements(Tuning tuning, double wheelScale, uint32_t (&increment)[wheel::kCount]);

// The nine wheels of every key; keys above note 77 fold down by octaves
// until they use no wheel above foldLimit.
void buildKeyMap(int foldLimit, KeySlot (&keys)[key::kCount]);

// Band gains (Q28) from the configuration's half decibels.
int32_t bandGainQ28(int32_t halfDecibels);
void buildLevelCurve(const int32_t (&bandGainsQ28)[kBands], int32_t (&grid)[kLevelGridPoints]);
// Wheel w takes grid point 2 + 4w.
void wheelLevels(const int32_t (&grid)[kLevelGridPoints], int32_t (&level)[wheel::kCount]);

// Q30 attenuation per semitone for a click tracking of hundredths of a dB per octave.
int32_t clickAttenuationQ30(int32_t trackingCentiDb);
// Note 98 at 2^28, each lower note one attenuation step quieter.
void buildClickLevels(int32_t trackingCentiDb, KeySlot (&keys)[key::kCount]);

}  // namespace tables
