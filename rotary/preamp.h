// The tube-style preamp: a soft, biased saturation run at eight times the
// sample rate with a first-order antiderivative step (which filters what
// the shaper makes above the high rate before it folds back), then a DC
// blocker. Drive 0 is linear.
#pragma once

#include "rotary/halfband.h"

namespace rotary {

class Preamp {
public:
    void setSampleRate(double rate);
    void reset();
    // Targets; the preamp glides to them within a few milliseconds.
    void setDrive(double drive);  // 0..1
    void setBias(double bias);    // -1..1
    double process(double x);
    void flushDenormals();

    // The shaper's gain for a drive (its input is gain * x + offset).
    static double gainOf(double drive);

private:
    struct Target {
        double gain, offset, shapedAtOffset, scale;
    };

    static Target targetOf(double gain, double offset, double drive);

    double drive_ = 0.25, bias_ = 0.3;
    // The drive's gain, the bias's offset and the drive glide; the shaper's
    // constants follow them and are worked out again only while they move.
    double gainTarget_ = 0.0, offsetTarget_ = 0.0, driveNow_ = 0.0;
    Target now_{};
    double glide_ = 0.0;
    bool gliding_ = false;
    Upsampler2 up1_, up2_, up3_;
    Downsampler2 down1_, down2_, down3_;
    double lastIn_ = 0.0, lastRoot_ = 1.0;
    double dcIn_ = 0.0, dcOut_ = 0.0, dcPole_ = 0.0;
};

}  // namespace rotary
