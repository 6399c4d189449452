#include "rotary/preamp.h"

#include <cmath>

#include "rotary/rotary_math.h"

namespace rotary {
namespace {

// The shaper x / sqrt(1 + x^2): a smooth limit at +-1, odd, so that only an
// offset of its operating point (the bias) makes even harmonics. Its
// antiderivative is sqrt(1 + x^2), and the mean of the shaper between two
// inputs a and b, (F(a) - F(b)) / (a - b), equals (a + b) / (F(a) + F(b))
// without the cancellation of the difference.
constexpr double kOffsetPerBias = 0.8;
constexpr double kMakeUpPerDrive = 2.0;  // small-signal gain 1 + 2 drive
constexpr double kDcCorner = 3.0;        // Hz
constexpr double kFadeTime = 0.01;       // s, the driven path in or out
// Samples the driven path runs unheard from rest before it fades in: its
// filters' start has died away by 1e-12 by then.
constexpr int kWarmUp = 256;
constexpr double kGlideTime = 0.004;  // s, each of two steps

double shape(double x) { return x / std::sqrt(1.0 + x * x); }

}  // namespace

double Preamp::gainOf(double drive) { return 1e-6 + 10.0 * drive * drive; }

Preamp::Target Preamp::targetOf(double gain, double offset, double drive) {
    const double root = std::sqrt(1.0 + offset * offset);
    const double slope = 1.0 / (root * root * root);
    return Target{gain, offset, shape(offset), (1.0 + kMakeUpPerDrive * drive) / (gain * slope)};
}

void Preamp::setSampleRate(double rate) {
    dcPole_ = 1.0 - 2.0 * rmath::kPi * kDcCorner / rate;
    glide_ = 1.0 - rmath::exp(-1.0 / (kGlideTime * rate));
    fadeStep_ = 1.0 / (kFadeTime * rate);
    reset();
}

void Preamp::clearShaper() {
    up1_ = {};
    up2_ = {};
    up3_ = {};
    down1_ = {};
    down2_ = {};
    down3_ = {};
    lastX_ = 0.0;
    lastIn_ = now_.offset;
    lastRoot_ = std::sqrt(1.0 + lastIn_ * lastIn_);
}

void Preamp::reset() {
    driveNow_ = driveMiddle_ = drive_;
    biasNow_ = biasMiddle_ = bias_;
    now_ = targetOf(gainOf(drive_), kOffsetPerBias * bias_, drive_);
    gliding_ = false;
    clearShaper();
    fadeRamp_ = fadeMix_ = drive_ > 0.0 ? 1.0 : 0.0;
    live_ = drive_ > 0.0;
    warming_ = 0;
    dcIn_ = dcOut_ = 0.0;
}

void Preamp::setDrive(double drive) {
    drive_ = drive;
    gliding_ = true;
}

void Preamp::setBias(double bias) {
    bias_ = bias;
    gliding_ = true;
}

double Preamp::process(double x) {
    if (gliding_) {
        driveMiddle_ += (drive_ - driveMiddle_) * glide_;
        biasMiddle_ += (bias_ - biasMiddle_) * glide_;
        double drive = driveNow_ + (driveMiddle_ - driveNow_) * glide_;
        double bias = biasNow_ + (biasMiddle_ - biasNow_) * glide_;
        // Within 1e-9 of the targets the glide ends on them exactly.
        if (std::fabs(drive - drive_) <= 1e-9 && std::fabs(bias - bias_) <= 1e-9 &&
            std::fabs(driveMiddle_ - drive_) <= 1e-9 && std::fabs(biasMiddle_ - bias_) <= 1e-9) {
            drive = driveMiddle_ = drive_;
            bias = biasMiddle_ = bias_;
            gliding_ = false;
        }
        driveNow_ = drive;
        biasNow_ = bias;
        now_ = targetOf(gainOf(drive), kOffsetPerBias * bias, drive);
        // The previous input seen through the new gain and offset, so that
        // the mean of the shaper spans one curve.
        lastIn_ = now_.gain * lastX_ + now_.offset;
        lastRoot_ = std::sqrt(1.0 + lastIn_ * lastIn_);
    }

    const double fadeTarget = drive_ > 0.0 ? 1.0 : 0.0;
    if (fadeRamp_ == 0.0) {
        if (fadeTarget == 0.0) {
            live_ = false;
            warming_ = 0;
        } else if (!live_) {
            clearShaper();
            live_ = true;
            warming_ = kWarmUp;
        }
    }
    if (warming_ > 0) {
        shaped(x);
        --warming_;
    } else if (fadeRamp_ != fadeTarget) {
        const double d = fadeTarget - fadeRamp_;
        fadeRamp_ = d > fadeStep_    ? fadeRamp_ + fadeStep_
                    : d < -fadeStep_ ? fadeRamp_ - fadeStep_
                                     : fadeTarget;
        fadeMix_ = fadeRamp_ * fadeRamp_ * (3.0 - 2.0 * fadeRamp_);
    }
    double y = x;
    if (fadeMix_ == 1.0)
        y = shaped(x);
    else if (fadeMix_ > 0.0)
        y = x + (shaped(x) - x) * fadeMix_;

    const double out = y - dcIn_ + dcPole_ * dcOut_;
    dcIn_ = y;
    dcOut_ = out;
    return out;
}

double Preamp::shaped(double x) {
    double at2[2], at4[4], at8[8];
    up1_.run(kHalfband1, x, at2[0], at2[1]);
    for (int i = 0; i < 2; ++i) up2_.run(kHalfband2, at2[i], at4[2 * i], at4[2 * i + 1]);
    for (int i = 0; i < 4; ++i) up3_.run(kHalfband3, at4[i], at8[2 * i], at8[2 * i + 1]);
    for (int i = 0; i < 8; ++i) {
        const double in = now_.gain * at8[i] + now_.offset;
        const double root = std::sqrt(1.0 + in * in);
        const double mean = (in + lastIn_) / (root + lastRoot_);
        lastX_ = at8[i];
        lastIn_ = in;
        lastRoot_ = root;
        at8[i] = (mean - now_.shapedAtOffset) * now_.scale;
    }
    for (int i = 0; i < 4; ++i) at4[i] = down3_.run(kHalfband3, at8[2 * i], at8[2 * i + 1]);
    for (int i = 0; i < 2; ++i) at2[i] = down2_.run(kHalfband2, at4[2 * i], at4[2 * i + 1]);
    return down1_.run(kHalfband1, at2[0], at2[1]);
}

void Preamp::flushDenormals() {
    up1_.flush();
    up2_.flush();
    up3_.flush();
    down1_.flush();
    down2_.flush();
    down3_.flush();
    if (std::fabs(dcIn_) < 1e-25) dcIn_ = 0.0;
    if (std::fabs(lastX_) < 1e-25) lastX_ = 0.0;
    if (std::fabs(dcOut_) < 1e-25) dcOut_ = 0.0;
}

}  // namespace rotary
