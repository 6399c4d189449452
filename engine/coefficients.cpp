/*
 * Turns parameter steps into display values and the fixed-point words the engine reads. The
 * functions keep no state and work in chains: a "Shown" function cuts its result to an integer,
 * and the next function often starts from that integer, so the sound follows the displayed value
 * and not the finer step. The attack step feeds the envelope, the click LFO and the percussion
 * rise. The phaser's centre gives its span, and the span gives its depth.
 */
#include "engine/coefficients.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/fixed_point.h"
#include "engine/portable_math.h"
#include "engine/setup_tables.h"

namespace coeff {
namespace {

constexpr double kTwo28 = 268435456.0;
constexpr double kTwo30 = 1073741824.0;
constexpr double kTwo31 = 2147483648.0;
constexpr double kTwo32 = 4294967296.0;

}  // namespace

RateQuantities rateQuantities(double fs) {
    RateQuantities q{};
    q.wheelScale = 33554432.0 / fs;
    q.phaserLow = 1332 / fs;
    // Whole samples only: at 48000 Hz, 93.6 becomes 93.
    q.shortDelay = fx::truncToInt32(std::floor(fs * 0.001 * 1.95));
    // 83.33 is 1 / 0.012 s, so multiplying by this factor once per sample for 12 ms leaves 0.001.
    q.fastDampingQ31 = fx::roundToInt32(pmath::pow(0.001, 83.33333333333333 / fs) * kTwo31);
    return q;
}

int32_t rampRateQ30(int32_t zipperTenthsMs, double fs) {
    // 100 tenths (10 ms) at 48000 Hz make 240 ticks, hence a rate of 4473924. Both arguments are
    // divisors and must not be zero.
    return fx::roundToInt32(kTwo30 / (zipperTenthsMs * (fs * 0.5) * 0.0001));
}

bool isUsableSampleRate(double fs) { return std::isfinite(fs) && fs > 0 && fs <= 768000; }

// kStepScale is slightly below 1/62, so the top step falls just short of 1500 and truncation shows
// 1499. Step 0 shows 75.
int32_t manualAttackShown(int step) { return fx::truncToInt32(pmath::pow(20, step * kStepScale) * 75); }

int32_t pedalAttackShown(int step) { return fx::truncToInt32(pmath::pow(5, step * kStepScale) * 600); }

AttackRelease attackRelease(int32_t shownCentiMs, double fs) {
    AttackRelease r{};
    // 100000 converts hundredths of a millisecond to seconds: 1500 at 48000 Hz is an attack of 720
    // samples, a step of 1/720 and a Q28 step of 372827.
    r.attackStep = 100000 / (fs * shownCentiMs);
    r.envelopeStepQ28 = fx::truncToInt32(r.attackStep * kTwo28);
    return r;
}

uint32_t clickLfoIncrement(double attackStep, double sweep) { return fx::truncToUint32(attackStep * sweep); }

int32_t clickFrequencyShown(int step) {
    return fx::truncToInt32(pmath::pow(10.666666666666666, step * kStepScale) * 6000);
}

uint32_t clickBaseIncrement(int32_t shownCentiHz, double fs) {
    // A full 32-bit wrap is one cycle, so 6000 (60 Hz) at 48000 Hz gives 5368709.
    return fx::truncToUint32(shownCentiHz * 0.01 / fs * kTwo32);
}

int32_t clickAuxShown(int step) { return fx::truncToInt32(step * 1.6129032258064515); }

int32_t clickFmDepth(int32_t auxPercent, uint32_t baseIncrement) {
    return fx::truncToInt32(auxPercent * 0.01 * baseIncrement * 16);
}

// Start phase plus sweep ends at about three quarters of a cycle in rows 0 to 3. Rows 3 to 6 all
// start at one quarter and sweep less and less. Rows outside the table are clamped to its ends.
ClickSet clickSet(int row) {
    static constexpr ClickSet kRows[7] = {{1073741824.0, 2147483648u}, {1610612736.0, 1610612736u},
                                          {1789569705.0, 1431655765u}, {2147483648.0, 1073741824u},
                                          {1789569705.0, 1073741824u}, {1610612736.0, 1073741824u},
                                          {1073741824.0, 1073741824u}};
    return kRows[row < 0 ? 0 : row > 6 ? 6 : row];
}

ClickLevels clickLevels(bool switchOn, int step, float normalisedValue, int32_t releasePercent) {
    if (!switchOn || step == 0) return {0, 0};
    // The level runs from -36 dB at value 0 to -16 dB at 1; step serves only as the test for
    // silence.
    const double c = pmath::pow(10, (static_cast<double>(normalisedValue) * 20 - 36) * 0.05);
    // 2684354.56 is 2^28 / 100, which takes the release percentage straight to Q28.
    return {fx::roundToInt32(c * kTwo28), fx::roundToInt32(releasePercent * c * 2684354.56)};
}

int32_t tuneShown(int step) { return 2 * step - kContinuousMax; }

int32_t tuningFactorQ30(int32_t cents) {
    return fx::truncToInt32(pmath::pow(2, cents * 0.0008333333333333334) * kTwo30);
}

int32_t percussionDecayShown(int step) {
    return fx::truncToInt32(59.99999865889549 *
                            pmath::pow(100.00000223517424, step / static_cast<double>(kContinuousMax)));
}

int32_t percussionDecayQ31(int32_t shownMs, double fs) {
    // The voice falls by 40 dB in shownMs: the exponent is one sample's share of that time.
    return fx::roundToInt32(pmath::pow(0.01, (1000 / fs) / shownMs) * kTwo31);
}

int32_t percussionGainQ28(int step) {
    // Step 62 gives a gain of about 7.94, just inside the limit of 8 that a signed Q28 word can
    // hold.
    return fx::roundToInt32(pmath::pow(10, ((42 * step - 1488) / 62.0) * 0.05) * kTwo28);
}

int32_t percussionStep(int levelStep, int32_t footageScaleQ28, double attackStep) {
    // The peak level at +18 dB on a footage scaled above unity (a raised
    // drawbar trim) lies beyond Q28's range: it stops at the top instead of
    // wrapping to a negative level, which would silence the percussion.
    const int64_t peakQ28 = fx::product64(percussionGainQ28(levelStep), footageScaleQ28) >> 28;
    // Scaling the peak by the attack step makes the rise last as long as the key's attack.
    return fx::roundToInt32(static_cast<double>(std::min<int64_t>(peakQ28, INT32_MAX)) * attackStep);
}

int32_t drawbarTrimShown(int step) {
    return fx::truncToInt32(pmath::pow(3.696969696969697, step / static_cast<double>(kContinuousMax)) * 33);
}

int32_t footageScaleQ28(int drawbar, int32_t trimShown) {
    const tables::Footage& f = tables::kFootage[drawbar];
    // The trim is in hundredths: an offset of 12 with a trim of 100 raises the footage by 10^0.25,
    // or 5 dB, before the division by its harmonic.
    return fx::roundToInt32(pmath::pow(10, f.offset * trimShown * 0.00020833333333333335) *
                            (1.0 / f.harmonic) * kTwo28);
}

int32_t drawbarTargetQ30(int step, int32_t footageScaleQ28) {
    return fx::mulQ30(tables::kDrawbarLevelQ30[step], footageScaleQ28);
}

int32_t drawbarControllerStep(int32_t controllerValue) {
    // The multiplier is just under 25/127 of 2^32, so 127 stays below 25 and gives 24, while 64
    // gives 12. The cast needs a value that is not negative.
    return static_cast<int32_t>(fx::mulU64(static_cast<uint32_t>(controllerValue), 845466003u) >> 32);
}

int32_t vibMixShown(int step) { return fx::truncToInt32(step * 1.6129032258064515); }

// Works from the step, not the truncated percentage: step 1 shows 1 but mixes 1/62, or 17318416.
int32_t vibMixTargetQ30(int step) { return fx::truncToInt32(step * 1.6129032258064515 * 10737418.24); }

int32_t vibSpeedShown(int step) {
    return fx::truncToInt32(pmath::pow(17.186855483776114, step * kStepScale) * 45.8476531);
}

int32_t vibSpeedIncrement(int32_t shownCentiHz, double fs) {
    return fx::truncToInt32(shownCentiHz * 0.01 / fs * kTwo32);
}

int32_t vibDelayShown(int step) { return fx::truncToInt32(pmath::pow(12, step * kStepScale) * 200); }

int32_t vibDelayTarget(int32_t shownCentiMs, double delayScale, double fs) {
    return fx::truncToInt32(shownCentiMs * 0.01 * delayScale * fs * 0.001);
}

int32_t phaserCentreQ30(int step, double phaserLow) {
    // phaserLow already holds 1332 / fs, so the centre sweeps up to about 19998 / fs.
    return fx::truncToInt32(pmath::pow(19998.0 / 1332.0, step * kStepScale) * phaserLow * kTwo30);
}

int32_t phaserSpanQ30(int32_t centreQ30) {
    // The doubled distance is scaled by just under 2 into Q31, the format phaserDepthQ30
    // multiplies in. At the midpoint, 536870912, this gives 2147483647, where a plain shift would
    // overflow.
    if (centreQ30 <= 536870912) return fx::mulQ30(fx::wrapShl(centreQ30, 1), 2147483647);
    return fx::mulQ30(fx::wrapShl(fx::wrapSub(fx::kQ30One, centreQ30), 1), 2147483647);
}

int32_t vibDepthShown(int step) { return fx::truncToInt32(pmath::pow(100, step * kStepScale)); }

int32_t vibDepthTarget(int32_t shortDelay, double delayScale, int32_t shownPercent) {
    return fx::roundToInt32(shortDelay * delayScale * shownPercent * 0.01 * 4);
}

int32_t depthShapeQ30(int step) {
    // Squared below, this runs from 1/16 at step 0 to about 1 at step 62, so the lowest step still
    // leaves some depth.
    const int32_t q = fx::truncToInt32((step * 0.016129032258064516 * 3 + 1) * 0.25 * kTwo30);
    return fx::mulQ30(q, q);
}

int32_t phaserDepthQ30(int32_t spanQ30, int32_t depthShapeQ30) { return fx::mulQ31(spanQ30, depthShapeQ30); }

int32_t phaserFeedbackQ30(int32_t feedbackPercent) { return fx::truncToInt32(feedbackPercent * 10737418.24); }

int32_t crossoverShown(int step) {
    return fx::truncToInt32(pmath::pow(4, step / static_cast<double>(kContinuousMax)) * 4000);
}

int32_t crossoverWheel(int32_t shownDeciHz) {
    // Adding 0.5 before the floor picks the nearest semitone, counted so that 220 Hz is 36: 4000
    // (400 Hz) gives 46.35 and so 46. The frequency must be positive for the logarithm.
    return fx::truncToInt32(std::floor(12 * (pmath::log2(shownDeciHz * 0.1) - pmath::log2(220)) + 36 + 0.5));
}

float outputGain(int32_t trimTenthsDb) {
    return static_cast<float>(pmath::pow(10, (trimTenthsDb * 0.1) * 0.05) * 3.5762786865234374e-08);
}

int32_t controllerGainQ30(int32_t value) {
    if (value <= 0) return 0;
    if (value >= 127) return fx::kQ30One;
    // Factor of each bit of the distance below 127: 10^(-k/60) in Q30 for bit weight k.
    static constexpr int32_t kBitFactor[6] = {1033316117, 994412412, 920943959,
                                              789889856,  581076355, 314460816};
    // The distance below 127 is split into bits whose factors multiply up: value 100 gives 27 = 16
    // + 8 + 2 + 1, which is -9 dB. Integer products lose low bits, so another order could change
    // the last digits.
    const int32_t u = 127 - value;
    int32_t g = (u & 64) ? 92094396 : fx::kQ30One;
    for (int bit = 5; bit >= 0; --bit)
        if (u & (1 << bit)) g = fx::mulQ30(g, kBitFactor[bit]);
    return g;
}

int32_t velocityGainQ30(int velocity, int nominal) {
    // Above nominal the gain climbs to +2 dB at 127; below it falls to -40 dB at 0. With a nominal
    // of 72, velocity 36 gives -20 dB, a tenth of unity. Nominal is a divisor and must not be
    // zero.
    const int d = velocity - nominal;
    if (d > 0) return fx::truncToInt32(kTwo30 * pmath::pow(10, (2.0 * d / (127 - nominal)) / 20));
    return fx::truncToInt32(kTwo30 * pmath::pow(10, (40.0 * d / nominal) / 20));
}

}  // namespace coeff
