// The coefficient calculators: a parameter's step (and the sample rate)
// turned into the engineering value its display shows and the engine words
// the render loop reads. Pure functions of their arguments, evaluated left to
// right as the formulas are written, in double precision, with the portable
// elementary functions so that both builds compute the same integers.
#pragma once

#include <cstdint>

namespace coeff {

// 0.016129031777381897 is the single-precision value of 1/62, as the
// continuous controls scale their steps.
constexpr double kStepScale = 0.016129031777381897;
constexpr int kContinuousMax = 62;

// ---- Sample-rate quantities ----
struct RateQuantities {
    double wheelScale;       // 2^25 / fs
    double phaserLow;        // 1332 / fs: the phaser centre's lowest value
    int32_t shortDelay;      // samples in 1.95 ms
    int32_t fastDampingQ31;  // a 60 dB fall in 12 ms
};
RateQuantities rateQuantities(double fs);
// Q30 reciprocal of the ramp ticks in the smoothing time (one tick every
// second sample); zipper in tenths of a millisecond.
int32_t rampRateQ30(int32_t zipperTenthsMs, double fs);
// A sample rate the engine accepts: positive, finite, at most 768 kHz.
bool isUsableSampleRate(double fs);

// ---- Envelopes and key click ----
int32_t manualAttackShown(int step);  // hundredths of a millisecond
int32_t pedalAttackShown(int step);   // hundredths of a millisecond
struct AttackRelease {
    double attackStep;  // fraction of the attack per sample
    int32_t envelopeStepQ28;
};
AttackRelease attackRelease(int32_t shownCentiMs, double fs);
// Key-click LFO increment: the sweep (cycles * 2^32) spread over the attack.
uint32_t clickLfoIncrement(double attackStep, double sweep);

int32_t clickFrequencyShown(int step);  // hundredths of a hertz
uint32_t clickBaseIncrement(int32_t shownCentiHz, double fs);
int32_t clickAuxShown(int step);  // percent
int32_t clickFmDepth(int32_t auxPercent, uint32_t baseIncrement);

// The rows of the key-click set: sweep over the attack (cycles * 2^32) and
// the LFO start phase.
struct ClickSet {
    double sweep;
    uint32_t startPhase;
};
ClickSet clickSet(int row);  // rows 0..6

// Key-click levels of a manual (key-down and key-up ramp values, Q28).
struct ClickLevels {
    int32_t downQ28;
    int32_t upQ28;
};
ClickLevels clickLevels(bool switchOn, int step, float normalisedValue, int32_t releasePercent);

// ---- Tuning ----
int32_t tuneShown(int step);  // cents
int32_t tuningFactorQ30(int32_t cents);

// ---- Percussion ----
int32_t percussionDecayShown(int step);  // milliseconds
int32_t percussionDecayQ31(int32_t shownMs, double fs);
// Peak gain (Q28) of a percussion level step: -24 dB .. +18 dB.
int32_t percussionGainQ28(int step);
// Per-sample rise of an enabled percussion voice.
int32_t percussionStep(int levelStep, int32_t footageScaleQ28, double attackStep);

// ---- Drawbars ----
int32_t drawbarTrimShown(int step);  // hundredths
int32_t footageScaleQ28(int drawbar, int32_t trimShown);
int32_t drawbarTargetQ30(int step, int32_t footageScaleQ28);
// Step 0..24 of a drawbar controller value 0..127.
int32_t drawbarControllerStep(int32_t controllerValue);

// ---- Modulation ----
int32_t vibMixShown(int step);
int32_t vibMixTargetQ30(int step);
int32_t vibSpeedShown(int step);  // hundredths of a hertz
int32_t vibSpeedIncrement(int32_t shownCentiHz, double fs);
int32_t vibDelayShown(int step);  // hundredths of a millisecond
int32_t vibDelayTarget(int32_t shownCentiMs, double delayScale, double fs);
int32_t phaserCentreQ30(int step, double phaserLow);
int32_t phaserSpanQ30(int32_t centreQ30);  // p: the centre's distance to the nearer bound, doubled
int32_t vibDepthShown(int step);           // percent
int32_t vibDepthTarget(int32_t shortDelay, double delayScale, int32_t shownPercent);
int32_t depthShapeQ30(int step);
int32_t phaserDepthQ30(int32_t spanQ30, int32_t depthShapeQ30);
int32_t phaserFeedbackQ30(int32_t feedbackPercent);

// ---- Crossover ----
int32_t crossoverShown(int step);  // tenths of a hertz
int32_t crossoverWheel(int32_t shownDeciHz);

// ---- Output ----
float outputGain(int32_t trimTenthsDb);

// ---- Controllers and velocity ----
// Gain of a volume or expression controller value: -1/3 dB per step below
// 127, silence at 0.
int32_t controllerGainQ30(int32_t value);
// Q30 gain of a velocity for a division's nominal velocity.
int32_t velocityGainQ30(int velocity, int nominal);

}  // namespace coeff
