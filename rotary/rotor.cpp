#include "rotary/rotor.h"

#include "rotary/rotary_math.h"

namespace rotary {
namespace {

// The last part of a turn to the stop angle is covered with this time
// constant, so that the rotor comes to rest without a jolt.
constexpr double kSettleTime = 0.05;
constexpr double kAtStop = 1e-7;  // turns

double coefficient(double time, double rate) { return 1.0 - rmath::exp(-1.0 / (time * rate)); }

}  // namespace

void Rotor::setSampleRate(double rate) {
    const double ratio = rate / rate_;
    rate_ = rate;
    perSampleToRpm_ = 60.0 * rate;
    speed_ /= ratio;
    target_ /= ratio;
    setTimes(upTime_, downTime_);
}

void Rotor::setTimes(double up, double down) {
    upTime_ = up;
    downTime_ = down;
    up_ = coefficient(up, rate_);
    down_ = coefficient(down, rate_);
}

void Rotor::setTarget(double rpm) {
    target_ = rpm / perSampleToRpm_;
    braking_ = false;
}

void Rotor::brake(double stopTurn) {
    stopTurn_ = stopTurn >= 1.0 ? stopTurn - 1.0 : stopTurn;
    target_ = 0.0;
    braking_ = true;
}

void Rotor::rest(double turn) {
    turn_ = turn >= 1.0 ? turn - 1.0 : turn;
    speed_ = 0.0;
}

void Rotor::setCrawl(double rpm) { crawlRpm_ = rpm; }

void Rotor::stepBraking() {
    double remaining = stopTurn_ - turn_;
    if (remaining < 0.0) remaining += 1.0;
    if (speed_ == 0.0 && (remaining < kAtStop || remaining > 1.0 - kAtStop)) return;
    const double crawl = crawlRpm_ / perSampleToRpm_;
    double s = speed_ - speed_ * down_;
    if (s <= crawl) {
        // At a crawl: the speed that closes the remaining angle with the
        // settling time constant, at most the crawl.
        const double settle = remaining / (kSettleTime * rate_);
        s = settle < crawl ? settle : crawl;
        if (remaining < kAtStop || s >= remaining) {
            turn_ = stopTurn_;
            speed_ = 0.0;
            return;
        }
    }
    speed_ = s;
    advance();
}

}  // namespace rotary
