#include "rotary/cabinet.h"

#include <cmath>

#include "rotary/cabinet_probe.h"
#include "rotary/fractional_delay.h"
#include "rotary/parameters.h"
#include "rotary/preamp.h"
#include "rotary/rotary_math.h"
#include "rotary/rotor.h"

namespace rotary {
namespace {

// The cabinet's geometry, in metres, seen from above: the rotors turn about
// the origin, the microphones stand on a circle about it at the distance
// and at plus and minus half the angle from the front (+x), and the back
// wall is behind the rotors.
constexpr double kSoundSpeed = 343.0;
constexpr double kHornRadius = 0.19;
// The drum's baffle throws the sound from closer to the axis: a smaller
// Doppler shift than the horn's.
constexpr double kDrumRadius = 0.06;
constexpr double kBackWall = 0.30;
constexpr double kWallReflection = 0.45;
constexpr double kMaxMicDistance = 1.0;
// The brake's last speeds (rpm) before the rotors settle on the stop angle.
constexpr double kHornCrawl = 30.0;
constexpr double kDrumCrawl = 12.0;

constexpr double kCrossover = 800.0;  // Hz
// The horn's sound splits at this frequency into a band whose level falls
// little away from the mouth and one that falls fast.
constexpr double kHornSplit = 2000.0;
constexpr double kHornLowBackDb = -2.0;
constexpr double kHornHighBackDb = -13.0;
constexpr double kDrumBackDb = -3.5;
// The microphones' level, under the output level. Through the rotors and
// the microphones a sound loses about 1.5 dB (what the horn loses pointing
// away outweighs its reflection and the nearer microphone), and the preamp's
// make-up adds 3.3 dB at its default drive: without this the cabinet at its
// default settings would play 2 dB louder than its input, a jump in level
// where it is inserted or bypassed.
constexpr double kMicTrimDb = -2.0;

constexpr double kGlideTime = 0.01;     // s, levels (each of two steps)
constexpr double kGeometryTime = 0.03;  // s, microphone distance and angle (each of two steps)
constexpr double kBypassTime = 0.02;    // s, the bypass cross-fade
constexpr double kInputLimit = 64.0;

// Gains over the cosine of the angle between a source's facing and the
// direction to the microphone, in 128 steps from -1 (away) to +1 (facing).
constexpr int kDirectivitySteps = 128;
struct Directivity {
    double low[kDirectivitySteps + 2], high[kDirectivitySteps + 2], drum[kDirectivitySteps + 2];
    Directivity() {
        for (int i = 0; i <= kDirectivitySteps + 1; ++i) {
            const double c = -1.0 + 2.0 * i / kDirectivitySteps;
            const double away = c > 1.0 ? 0.0 : 0.5 * (1.0 - c);  // sin^2 of half the angle
            low[i] = rmath::gainFromDb(kHornLowBackDb * away * away);
            high[i] = rmath::gainFromDb(kHornHighBackDb * away);
            drum[i] = rmath::gainFromDb(kDrumBackDb * away);
        }
    }
};

struct Lookup {
    int index;
    double fraction;
};
inline Lookup lookupOf(double c) {
    double x = (c + 1.0) * (0.5 * kDirectivitySteps);
    if (!(x > 0.0)) x = 0.0;
    if (x > kDirectivitySteps) x = kDirectivitySteps;
    const int i = static_cast<int>(x);
    return {i, x - i};
}
inline double at(const double* table, Lookup l) {
    return table[l.index] + l.fraction * (table[l.index + 1] - table[l.index]);
}

// A second-order section, direct form I, in double.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double run(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
    void clear() { x1 = x2 = y1 = y2 = 0.0; }
    void flush() {
        for (double* s : {&x1, &x2, &y1, &y2})
            if (std::fabs(*s) < 1e-25) *s = 0.0;
    }
};

// Butterworth sections (Q = 1/sqrt 2) for a fourth-order Linkwitz-Riley
// crossover: two of each in series, whose sum passes every frequency.
void butterworth(Biquad& low, Biquad& high, double hz, double rate) {
    const double k = rmath::tanRad(rmath::kPi * hz / rate);
    const double q = 0.70710678118654752440;
    const double norm = 1.0 / (1.0 + k / q + k * k);
    low.b0 = k * k * norm;
    low.b1 = 2.0 * low.b0;
    low.b2 = low.b0;
    high.b0 = norm;
    high.b1 = -2.0 * norm;
    high.b2 = norm;
    low.a1 = high.a1 = 2.0 * (k * k - 1.0) * norm;
    low.a2 = high.a2 = (1.0 - k / q + k * k) * norm;
}

// A value that glides to its target through two one-pole steps per sample
// (so that it leaves and reaches its target without a kink) and ends on it
// exactly.
struct Glide {
    double now = 0.0, middle = 0.0, target = 0.0;
    bool step(double rate) {
        if (now == target && middle == target) return false;
        middle += (target - middle) * rate;
        double v = now + (middle - now) * rate;
        if (std::fabs(v - target) <= 1e-7 && std::fabs(middle - target) <= 1e-7) v = middle = target;
        now = v;
        return true;
    }
    void jump(double v) { now = middle = target = v; }
};

inline float sanitize(float x) {
    // Not-a-number and infinities count as silence; the rest is held to a
    // range the filters stay finite in.
    if (!(x == x) || x - x != 0.0f) return 0.0f;
    return x > kInputLimit    ? static_cast<float>(kInputLimit)
           : x < -kInputLimit ? static_cast<float>(-kInputLimit)
                              : x;
}

const SincTable& sincTable() {
    static const SincTable table;
    return table;
}

const Directivity& directivity() {
    static const Directivity d;
    return d;
}

}  // namespace

struct Cabinet::State {
    float values[kNumParams];
    double rate = 48000.0;

    // Per-sample coefficients.
    double glideRate = 0.0, geometryRate = 0.0, bypassStep = 0.0, splitRate = 0.0;
    double samplesPerMetre = 0.0;

    Preamp preamp;
    Biquad lowA, lowB, highA, highB;
    double hornLow = 0.0;  // the horn's split
    PairDelayLine hornLine, drumLine;
    Rotor horn, drum;

    Glide hornLevel, drumLevel, outputLevel, micDistance, micAngle;
    double bypassTarget = 0.0, bypassRamp = 0.0, bypassMix = 0.0;
    double micCos = 1.0, micSin = 0.0;  // of half the angle
    double reflection = kWallReflection;

    // MIDI: the switch's last state, for a press in toggle mode.
    bool switchDown = false;
    std::uint64_t sample = 0;  // since reset: the denormal sweeps run at fixed sample counts

    const SincTable& sinc = sincTable();
    const Directivity& shape = directivity();

    void applyRotorTargets();
    void apply(int index);
    void setSpeed(int speed);
    void updateMicAngle() {
        const double half = micAngle.now * 0.5 / 360.0;
        micCos = rmath::cosTurns(half);
        micSin = rmath::sinTurns(half);
    }
    void flushDenormals();
    void clear();
    void frame(float inLeft, float inRight, float& outLeft, float& outRight);
};

void Cabinet::State::applyRotorTargets() {
    const int speed = static_cast<int>(values[kSpeed]);
    const double stop = values[kBrakeAngle] / 360.0;
    if (speed == kStop) {
        horn.brake(stop);
        drum.brake(stop);
    } else {
        horn.setTarget(values[speed == kFast ? kHornFast : kHornSlow]);
        drum.setTarget(values[speed == kFast ? kDrumFast : kDrumSlow]);
    }
}

void Cabinet::State::apply(int index) {
    const float v = values[index];
    switch (index) {
        case kSpeed:
        case kHornSlow:
        case kHornFast:
        case kDrumSlow:
        case kDrumFast:
        case kBrakeAngle:
            applyRotorTargets();
            break;
        case kHornAccel:
        case kHornDecel:
            horn.setTimes(values[kHornAccel], values[kHornDecel]);
            break;
        case kDrumAccel:
        case kDrumDecel:
            drum.setTimes(values[kDrumAccel], values[kDrumDecel]);
            break;
        case kHornLevel:
            hornLevel.target = rmath::gainFromDb(v);
            break;
        case kDrumLevel:
            drumLevel.target = rmath::gainFromDb(v);
            break;
        case kOutputLevel:
            outputLevel.target = rmath::gainFromDb(v + kMicTrimDb);
            break;
        case kMicDistance:
            micDistance.target = v * 0.01;
            break;
        case kMicAngle:
            micAngle.target = v;
            break;
        case kDrive:
            preamp.setDrive(v);
            break;
        case kBias:
            preamp.setBias(v);
            break;
        case kBypass:
            bypassTarget = v;
            break;
        default:
            break;
    }
}

void Cabinet::State::setSpeed(int speed) {
    values[kSpeed] = static_cast<float>(speed);
    applyRotorTargets();
}

void Cabinet::State::clear() {
    preamp.reset();
    for (Biquad* b : {&lowA, &lowB, &highA, &highB}) b->clear();
    hornLow = 0.0;
    hornLine.clear();
    drumLine.clear();
    const double start = values[kBrakeAngle] / 360.0;
    horn.rest(start);
    drum.rest(start);
    applyRotorTargets();
    hornLevel.jump(hornLevel.target);
    drumLevel.jump(drumLevel.target);
    outputLevel.jump(outputLevel.target);
    micDistance.jump(micDistance.target);
    micAngle.jump(micAngle.target);
    bypassRamp = bypassMix = bypassTarget;
    updateMicAngle();
    sample = 0;
}

void Cabinet::State::flushDenormals() {
    preamp.flushDenormals();
    for (Biquad* b : {&lowA, &lowB, &highA, &highB}) b->flush();
    if (std::fabs(hornLow) < 1e-25) hornLow = 0.0;
}

void Cabinet::State::frame(float inLeft, float inRight, float& outLeft, float& outRight) {
    if ((sample & 63) == 0) flushDenormals();
    ++sample;

    const float dryLeft = sanitize(inLeft), dryRight = sanitize(inRight);
    const double mono = 0.5 * (static_cast<double>(dryLeft) + dryRight);
    const double driven = preamp.process(mono);
    const double low = lowB.run(lowA.run(driven));
    const double high = highB.run(highA.run(driven));
    hornLow += (high - hornLow) * splitRate;
    hornLine.write(static_cast<float>(hornLow), static_cast<float>(high - hornLow));
    drumLine.write(static_cast<float>(low), 0.0f);

    horn.step();
    drum.step();
    hornLevel.step(glideRate);
    drumLevel.step(glideRate);
    outputLevel.step(glideRate);
    micDistance.step(geometryRate);
    if (micAngle.step(geometryRate)) updateMicAngle();
    if (bypassRamp != bypassTarget) {
        const double d = bypassTarget - bypassRamp;
        bypassRamp = d > bypassStep    ? bypassRamp + bypassStep
                     : d < -bypassStep ? bypassRamp - bypassStep
                                       : bypassTarget;
        // An S-curve over the ramp: the fade starts and ends without a kink.
        bypassMix = bypassRamp * bypassRamp * (3.0 - 2.0 * bypassRamp);
    }

    const double distance = micDistance.now;
    const double hc = rmath::cosTurns(horn.turn()), hs = rmath::sinTurns(horn.turn());
    const double dc = rmath::cosTurns(drum.turn()), ds = rmath::sinTurns(drum.turn());
    const double hx = kHornRadius * hc, hy = kHornRadius * hs;
    const double rx = -2.0 * kBackWall - hx;  // the horn's image behind the back wall, facing mirrored
    const double dx = kDrumRadius * dc, dy = kDrumRadius * ds;
    const double micX = distance * micCos;
    double out[2];
    for (int m = 0; m < 2; ++m) {
        const double micY = m == 0 ? distance * micSin : -(distance * micSin);
        double sum = 0.0;
        {
            // The horn itself.
            const double ex = micX - hx, ey = micY - hy;
            const double d = std::sqrt(ex * ex + ey * ey);
            const Lookup l = lookupOf((ex * hc + ey * hs) / d);
            float a, b;
            hornLine.read(sinc, d * samplesPerMetre + SincTable::kMinimumDelay, a, b);
            const double near = distance / d;
            sum += near * (at(shape.low, l) * a + at(shape.high, l) * b);
        }
        if (reflection != 0.0) {
            const double ex = micX - rx, ey = micY - hy;
            const double d = std::sqrt(ex * ex + ey * ey);
            const Lookup l = lookupOf((-ex * hc + ey * hs) / d);
            float a, b;
            hornLine.read(sinc, d * samplesPerMetre + SincTable::kMinimumDelay, a, b);
            const double near = reflection * distance / d;
            sum += near * (at(shape.low, l) * a + at(shape.high, l) * b);
        }
        double drumPart;
        {
            const double ex = micX - dx, ey = micY - dy;
            const double d = std::sqrt(ex * ex + ey * ey);
            const Lookup l = lookupOf((ex * dc + ey * ds) / d);
            float a, b;
            drumLine.read(sinc, d * samplesPerMetre + SincTable::kMinimumDelay, a, b);
            drumPart = (distance / d) * at(shape.drum, l) * a;
        }
        const double wet = (hornLevel.now * sum + drumLevel.now * drumPart) * outputLevel.now;
        const double dry = m == 0 ? dryLeft : dryRight;
        double y = wet + (dry - wet) * bypassMix;
        if (std::fabs(y) < 1e-30) y = 0.0;
        out[m] = y;
    }
    outLeft = static_cast<float>(out[0]);
    outRight = static_cast<float>(out[1]);
}

Cabinet::Cabinet() : state_(new State) {
    State& s = *state_;
    for (int i = 0; i < kNumParams; ++i) s.values[i] = paramInfo(i).defaultValue;
    setSampleRate(48000.0);
}

Cabinet::~Cabinet() = default;

void Cabinet::setSampleRate(double rate) {
    State& s = *state_;
    if (!(rate >= 8000.0)) rate = 8000.0;
    if (rate > 384000.0) rate = 384000.0;
    s.rate = rate;
    s.glideRate = 1.0 - rmath::exp(-1.0 / (kGlideTime * rate));
    s.geometryRate = 1.0 - rmath::exp(-1.0 / (kGeometryTime * rate));
    s.bypassStep = 1.0 / (kBypassTime * rate);
    s.splitRate = 1.0 - rmath::exp(-2.0 * rmath::kPi * kHornSplit / rate);
    s.samplesPerMetre = rate / kSoundSpeed;
    s.preamp.setSampleRate(rate);
    butterworth(s.lowA, s.highA, kCrossover, rate);
    butterworth(s.lowB, s.highB, kCrossover, rate);
    s.horn.setCrawl(kHornCrawl);
    s.drum.setCrawl(kDrumCrawl);
    s.horn.setSampleRate(rate);
    s.drum.setSampleRate(rate);
    const double longest = kMaxMicDistance + kHornRadius + 2.0 * kBackWall + kHornRadius;
    const int length = static_cast<int>(longest * s.samplesPerMetre) + 2 * SincTable::kTaps + 4;
    s.hornLine.resize(length);
    s.drumLine.resize(length);
    for (int i = 0; i < kNumParams; ++i) s.apply(i);
    s.clear();
}

void Cabinet::reset() { state_->clear(); }

void Cabinet::setParameter(int index, float plain) {
    if (index < 0 || index >= kNumParams) return;
    state_->values[index] = clampPlain(index, plain);
    state_->apply(index);
}

float Cabinet::parameter(int index) const {
    return index >= 0 && index < kNumParams ? state_->values[index] : 0.0f;
}

void Cabinet::receiveMidi(const std::uint8_t* bytes, int size) {
    if (bytes == nullptr || size < 3 || (bytes[0] & 0xF0) != 0xB0 || bytes[1] > 127 || bytes[2] > 127) return;
    State& s = *state_;
    const int controller = bytes[1], value = bytes[2];
    if (controller == static_cast<int>(s.values[kSpeedController])) {
        s.setSpeed(value < 43 ? kSlow : value < 85 ? kStop : kFast);
    } else if (controller == static_cast<int>(s.values[kSwitchController])) {
        const bool down = value >= 64;
        if (static_cast<int>(s.values[kSwitchMode]) == kHold) {
            s.setSpeed(down ? kFast : kSlow);
        } else if (down && !s.switchDown) {
            s.setSpeed(static_cast<int>(s.values[kSpeed]) == kFast ? kSlow : kFast);
        }
        s.switchDown = down;
    }
}

void Cabinet::process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                      int frames) {
    if (inLeft == nullptr || inRight == nullptr || outLeft == nullptr || outRight == nullptr) return;
    State& s = *state_;
    for (int i = 0; i < frames; ++i) s.frame(inLeft[i], inRight[i], outLeft[i], outRight[i]);
}

int Cabinet::latency() const { return 0; }

void CabinetProbe::setReflections(Cabinet& cabinet, bool on) {
    cabinet.state_->reflection = on ? kWallReflection : 0.0;
}
double CabinetProbe::hornTurn(const Cabinet& cabinet) { return cabinet.state_->horn.turn(); }
double CabinetProbe::drumTurn(const Cabinet& cabinet) { return cabinet.state_->drum.turn(); }
double CabinetProbe::hornRpm(const Cabinet& cabinet) { return cabinet.state_->horn.rpm(); }
double CabinetProbe::drumRpm(const Cabinet& cabinet) { return cabinet.state_->drum.rpm(); }

}  // namespace rotary
