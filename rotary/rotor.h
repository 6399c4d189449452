// A rotor: its angle (in turns) and speed, stepped once per sample. The
// speed follows its target to first order, with one time constant for
// speeding up and one for slowing down. The brake lets the rotor run down
// with the slowing time constant to a crawl, then brings it to rest exactly
// at the stop angle.
#pragma once

namespace rotary {

class Rotor {
public:
    void setSampleRate(double rate);
    void setTimes(double up, double down);  // time constants, s
    void setTarget(double rpm);             // leaves a brake
    void brake(double stopTurn);            // stop at this angle, in turns 0..1
    void rest(double turn);                 // at rest at an angle now
    void setCrawl(double rpm);              // the brake's last speed before it settles on the stop angle

    void step() {
        if (braking_) {
            stepBraking();
            return;
        }
        const double rate = target_ > speed_ ? up_ : down_;
        double s = speed_ + (target_ - speed_) * rate;
        if (s - target_ < 1e-16 && target_ - s < 1e-16) s = target_;
        speed_ = s;
        advance();
    }

    double turn() const { return turn_; }
    double rpm() const { return speed_ * perSampleToRpm_; }
    bool atRest() const { return speed_ == 0.0; }

private:
    void stepBraking();
    void advance() {
        double t = turn_ + speed_;
        if (t >= 1.0) t -= 1.0;
        turn_ = t;
    }

    double rate_ = 48000.0, perSampleToRpm_ = 60.0 * 48000.0;
    double up_ = 0.0, down_ = 0.0;  // per-sample coefficients
    double upTime_ = 1.0, downTime_ = 1.0;
    double target_ = 0.0, speed_ = 0.0;  // turns per sample
    double turn_ = 0.0;
    bool braking_ = false;
    double stopTurn_ = 0.0;
    double crawlRpm_ = 12.0;
};

}  // namespace rotary
