// The tube-style preamp: a soft, biased saturation run at eight times the
// sample rate with a first-order antiderivative step (which filters what
// the shaper makes above the high rate before it folds back), then a DC
// blocker. At drive 0 the input passes around it (the oversampling's filters
// shift the phase), with a short cross-fade when the drive leaves or
// reaches 0.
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
    void clearShaper();
    double shaped(double x);

    double drive_ = 0.25, bias_ = 0.3;
    // The drive and bias glide; the shaper's constants follow them and are
    // worked out again only while they move.
    double driveNow_ = 0.0, biasNow_ = 0.0, driveMiddle_ = 0.0, biasMiddle_ = 0.0;  // two steps, no kink
    Target now_{};
    double glide_ = 0.0;
    bool gliding_ = false;
    Upsampler2 up1_, up2_, up3_;
    Downsampler2 down1_, down2_, down3_;
    double lastX_ = 0.0;  // the previous input at the high rate
    double lastIn_ = 0.0, lastRoot_ = 1.0;
    double dcIn_ = 0.0, dcOut_ = 0.0, dcPole_ = 0.0;
    double fadeStep_ = 0.0, fadeRamp_ = 0.0, fadeMix_ = 0.0;  // of the driven path against the input
    bool live_ = false;                                       // the driven path's state follows the input
    int warming_ = 0;  // samples the driven path still runs unheard after a start from rest
};

}  // namespace rotary
