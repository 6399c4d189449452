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
constexpr double kGlideTime = 0.005;     // s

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
    reset();
}

void Preamp::reset() {
    up1_ = {};
    up2_ = {};
    up3_ = {};
    down1_ = {};
    down2_ = {};
    down3_ = {};
    gainTarget_ = gainOf(drive_);
    offsetTarget_ = kOffsetPerBias * bias_;
    driveNow_ = drive_;
    now_ = targetOf(gainTarget_, offsetTarget_, drive_);
    gliding_ = false;
    lastIn_ = now_.offset;
    lastRoot_ = std::sqrt(1.0 + lastIn_ * lastIn_);
    dcIn_ = dcOut_ = 0.0;
}

void Preamp::setDrive(double drive) {
    drive_ = drive;
    gainTarget_ = gainOf(drive);
    gliding_ = true;
}

void Preamp::setBias(double bias) {
    bias_ = bias;
    offsetTarget_ = kOffsetPerBias * bias;
    gliding_ = true;
}

double Preamp::process(double x) {
    if (gliding_) {
        double gain = now_.gain + (gainTarget_ - now_.gain) * glide_;
        double offset = now_.offset + (offsetTarget_ - now_.offset) * glide_;
        double drive = driveNow_ + (drive_ - driveNow_) * glide_;
        // Within a part in 1e9 of the targets the glide ends on them exactly.
        if (std::fabs(gain - gainTarget_) <= 1e-9 * gainTarget_ && std::fabs(offset - offsetTarget_) <= 1e-9 &&
            std::fabs(drive - drive_) <= 1e-9) {
            gain = gainTarget_;
            offset = offsetTarget_;
            drive = drive_;
            gliding_ = false;
        }
        driveNow_ = drive;
        now_ = targetOf(gain, offset, drive);
    }

    double at2[2], at4[4], at8[8];
    up1_.run(kHalfband1, x, at2[0], at2[1]);
    for (int i = 0; i < 2; ++i) up2_.run(kHalfband2, at2[i], at4[2 * i], at4[2 * i + 1]);
    for (int i = 0; i < 4; ++i) up3_.run(kHalfband3, at4[i], at8[2 * i], at8[2 * i + 1]);
    for (int i = 0; i < 8; ++i) {
        const double in = now_.gain * at8[i] + now_.offset;
        const double root = std::sqrt(1.0 + in * in);
        const double mean = (in + lastIn_) / (root + lastRoot_);
        lastIn_ = in;
        lastRoot_ = root;
        at8[i] = (mean - now_.shapedAtOffset) * now_.scale;
    }
    for (int i = 0; i < 4; ++i) at4[i] = down3_.run(kHalfband3, at8[2 * i], at8[2 * i + 1]);
    for (int i = 0; i < 2; ++i) at2[i] = down2_.run(kHalfband2, at4[2 * i], at4[2 * i + 1]);
    const double y = down1_.run(kHalfband1, at2[0], at2[1]);

    const double out = y - dcIn_ + dcPole_ * dcOut_;
    dcIn_ = y;
    dcOut_ = out;
    return out;
}

void Preamp::flushDenormals() {
    up1_.flush();
    up2_.flush();
    up3_.flush();
    down1_.flush();
    down2_.flush();
    down3_.flush();
    if (std::fabs(dcIn_) < 1e-25) dcIn_ = 0.0;
    if (std::fabs(dcOut_) < 1e-25) dcOut_ = 0.0;
}

}  // namespace rotary
