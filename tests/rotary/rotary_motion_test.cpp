// The rotors as the signal shows them: their rates, the horn's Doppler
// shift, the speed curves after a switch, the brake's stop angle and the
// sample at which a switch starts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "tests/rotary/rotary_rig.h"
#include "tests/rotary/rotary_signals.h"

namespace {

using namespace rotary;
using rotary_render::controllerAt;
using rotary_render::render;
using rotary_render::setAt;
using rotary_render::sine;
using rotary_test::Rotor;
constexpr double kPi = 3.14159265358979323846;
// Apart from HornDoppler, no test here sets the cabinet's rate: they count on a new Cabinet
// running at this rate, so times in seconds become frames through kRate.
constexpr double kRate = 48000.0;

// The cabinet's geometry as the tests know it: the horn turns at 19 cm, the
// drum's sound leaves it at 6 cm from the axis, the microphones stand 42 cm
// away at 60 degrees either side of the front.
rotary_test::Geometry geometryOf(Rotor r) { return {r == Rotor::horn ? 0.19 : 0.06, 0.42, 60.0}; }
// The test sine for a rotor, above or below the crossover, and its block.
double carrierOf(Rotor r) { return r == Rotor::horn ? 1000.0 : 100.0; }
// One block is one carrier period at kRate: 48 frames of 1000 Hz, 480 frames of 100 Hz. Carrier
// and block must change together.
int blockOf(Rotor r) { return r == Rotor::horn ? 48 : 480; }

// The angle is in radians and runs on through the turns instead of wrapping, since the rate test
// takes its slope over many turns. Only the brake test folds it back to one turn.
struct Angles {
    std::vector<double> angle;
    double period;  // s per value
};

// Renders the rotor's carrier and recovers the rotor's angle per block.
Angles anglesOf(Cabinet& c, Rotor r, long long frames, const std::vector<rotary_render::Event>& events,
                double calibrateFrom, double calibrateTo) {
    const double hz = carrierOf(r);
    const int block = blockOf(r);
    const std::vector<float> x = sine(hz, 0.5, frames);
    const auto out = render(c, x, x, events);
    // 1 ms per value for the horn, 10 ms for the drum; callers divide their times by it to get an
    // index into the angles.
    const double period = block / kRate;
    const auto zl = rotary_test::demodulate(out.left, hz, 0, block);
    const auto zr = rotary_test::demodulate(out.right, hz, 0, block);
    // The calibration limits come in seconds and go on as block numbers: 0.5 s is block 500 for
    // the horn and block 50 for the drum. The rotor has to be turning steadily in that stretch.
    return {rotary_test::sourceAngles(zl, zr, hz, geometryOf(r), static_cast<int>(calibrateFrom / period),
                                      static_cast<int>(calibrateTo / period)),
            period};
}

struct RateCase {
    const char* name;
    Rotor rotor;
    int speed;
    double seconds;  // of the measurement: at least ten turns
};

class RotorRate : public ::testing::TestWithParam<RateCase> {};

// Lets the rotor settle, then takes the slope of its angle over the rest of the render. For the
// horn at 423 rpm, 2 s hold about 14 turns and the half percent allows 2.1 rpm.
TEST_P(RotorRate, MatchesItsSettingWithinHalfAPercent) {
    const RateCase& k = GetParam();
    Cabinet c;
    // isolate ends with a reset, so the times and the speed set after it act as changes on a reset
    // cabinet. The rotor still has to run up to speed, which the settling time covers.
    rotary_test::isolate(c, k.rotor);
    rotary_test::quickTimes(c, k.rotor);
    c.setParameter(kSpeed, static_cast<float>(k.speed));
    const double settle = 0.5;
    const auto a = anglesOf(c, k.rotor, static_cast<long long>((settle + k.seconds) * kRate), {}, settle,
                            settle + k.seconds);
    const int from = static_cast<int>(settle / a.period), to = static_cast<int>(a.angle.size());
    // From rad/s to turns per minute: 44.3 rad/s * 60 / (2 pi) is 423 rpm.
    const double rpm = rotary_test::slope(a.angle, from, to, a.period) * 60.0 / (2.0 * kPi);
    const int setting = k.rotor == Rotor::horn ? (k.speed == kFast ? kHornFast : kHornSlow)
                                               : (k.speed == kFast ? kDrumFast : kDrumSlow);
    // isolate zeroes only the other rotor's speeds, so the measured one runs at its table default.
    // Changing a default in the table moves this expectation too.
    const double expected = paramInfo(setting).defaultValue;
    std::printf("rate %s: %.3f rpm (setting %.1f)\n", k.name, rpm, expected);
    EXPECT_NEAR(rpm, expected, 0.005 * expected) << k.name;
}

// The names become part of the gtest names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Rotors, RotorRate,
                         ::testing::Values(RateCase{"horn_slow", Rotor::horn, kSlow, 16.0},
                                           RateCase{"horn_fast", Rotor::horn, kFast, 2.0},
                                           RateCase{"drum_slow", Rotor::drum, kSlow, 18.0},
                                           RateCase{"drum_fast", Rotor::drum, kFast, 2.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The horn's Doppler shift of a 1 kHz sine, reflection off: the peak
// deviation up and down in cents, at each speed.
struct DopplerCase {
    const char* name;
    int speed;
    double cents;
    double rate;  // the same figures at any sample rate
};

class HornDoppler : public ::testing::TestWithParam<DopplerCase> {};

// Tracks the sine's frequency block by block in each channel and compares its highest and lowest
// values with the case's cents. The tolerance is 4.3 cents at fast and 0.4 at slow.
TEST_P(HornDoppler, PeakDeviationWithinTenPercent) {
    const DopplerCase& k = GetParam();
    Cabinet c;
    // Comes before isolate, so that its reset already runs at the rate under test.
    c.setSampleRate(k.rate);
    rotary_test::isolate(c, Rotor::horn);
    rotary_test::quickTimes(c, Rotor::horn);
    c.setParameter(kSpeed, static_cast<float>(k.speed));
    const long long frames = static_cast<long long>(4.0 * k.rate);
    const std::vector<float> x = sine(1000.0, 0.5, frames, k.rate);
    const auto out = render(c, x, x, {});
    // Rounded to whole frames: 48 at 48 kHz, but 44 at 44.1 kHz, where the period is 44.1 frames.
    const int block = static_cast<int>(k.rate / 1000.0 + 0.5);  // about one period of the sine
    for (const std::vector<float>* channel : {&out.left, &out.right}) {
        // Starting at frame rate / 2 leaves out the first half second, in which the horn runs up
        // to speed; 3.5 s remain, about 24 turns at fast.
        const auto f = rotary_test::frequencies(
            rotary_test::demodulate(*channel, 1000.0, static_cast<int>(k.rate / 2), block, k.rate), 1000.0,
            block, k.rate);
        // Start values that any real frequency replaces. If there were too few values to enter the
        // loop, they would stay and fail both checks below.
        double hi = 0.0, lo = 1e9;
        for (std::size_t i = 2; i < f.size(); ++i) {
            hi = std::fmax(hi, f[i]);
            lo = std::fmin(lo, f[i]);
        }
        // 1200 cents are an octave. A peak of 1025.1 Hz gives 1200 * log2(1.0251), about 43 cents
        // up.
        const double up = 1200.0 * std::log2(hi / 1000.0), down = 1200.0 * std::log2(1000.0 / lo);
        EXPECT_NEAR(up, k.cents, 0.1 * k.cents) << k.name;
        EXPECT_NEAR(down, k.cents, 0.1 * k.cents) << k.name;
        std::printf("doppler %s %s: +%.2f / -%.2f cents\n", k.name, channel == &out.left ? "left" : "right",
                    up, down);
    }
}

// The 43 cents agree with the geometry: 423 rpm at 0.19 m is 8.4 m/s, about 2.5 % of the speed of
// sound, which shifts 1 kHz by some 25 Hz.
INSTANTIATE_TEST_SUITE_P(Speeds, HornDoppler,
                         ::testing::Values(DopplerCase{"fast", kFast, 43.0, 48000.0},
                                           DopplerCase{"slow", kSlow, 4.0, 48000.0},
                                           DopplerCase{"fast_at_44100", kFast, 43.0, 44100.0},
                                           DopplerCase{"fast_at_96000", kFast, 43.0, 96000.0},
                                           DopplerCase{"slow_at_192000", kSlow, 4.0, 192000.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The 10-90 % time of a speed change, from the rotor's angle after a switch
// fitted with a first-order curve; the fit must follow the angle closely.
struct SpinCase {
    const char* name;
    Rotor rotor;
    int from, to;
    // The tolerance is a fraction of the time: 0.20 allows 0.354 s to be off by 0.071 s.
    double seconds10to90, tolerance;
};

class SpinTime : public ::testing::TestWithParam<SpinCase> {};

// Reaches the old speed with quick times, restores the default times at 2 s, switches at 3 s and
// fits the angle from there. The render ends with two turns at the new speed for calibration.
TEST_P(SpinTime, TenToNinetyPercentWithinTolerance) {
    const SpinCase& k = GetParam();
    Cabinet c;
    rotary_test::isolate(c, k.rotor);
    rotary_test::quickTimes(c, k.rotor);
    c.setParameter(kSpeed, static_cast<float>(k.from));
    const bool horn = k.rotor == Rotor::horn;
    // Start and end speeds in rpm, from the table defaults that isolate leaves to the measured
    // rotor.
    const double w0 = paramInfo(horn ? (k.from == kFast ? kHornFast : kHornSlow)
                                     : (k.from == kFast ? kDrumFast : kDrumSlow))
                          .defaultValue;
    const double w1 =
        paramInfo(horn ? (k.to == kFast ? kHornFast : kHornSlow) : (k.to == kFast ? kDrumFast : kDrumSlow))
            .defaultValue;
    // A first-order curve takes tau * ln 9 from 10 to 90 %, so 0.354 s means a tau of 0.161 s.
    const double tau = k.seconds10to90 / std::log(9.0);
    // After seven time constants less than 0.1 % of the speed step is left, so the tail can count
    // as steady.
    const double settle = 2.0, change = 2.0 + 1.0, length = 7.0 * tau;
    // The default times from just before the switch; the constant delay is
    // calibrated on the last stretch (steady at the new speed, whole turns).
    const double tail = 2.0 * 60.0 / w1;
    std::vector<rotary_render::Event> events;
    // One second ahead of the switch, so the default times are in force when the speed starts to
    // change.
    for (int i : horn ? std::vector<int>{kHornAccel, kHornDecel} : std::vector<int>{kDrumAccel, kDrumDecel})
        events.push_back(setAt(static_cast<long long>(settle * kRate), i, paramInfo(i).defaultValue));
    events.push_back(setAt(static_cast<long long>(change * kRate), kSpeed, static_cast<float>(k.to)));
    const double end = change + length + tail;
    const auto a = anglesOf(c, k.rotor, static_cast<long long>(end * kRate), events, end - tail, end);
    // The fit covers only the blocks from the switch to the start of the tail.
    const int first = static_cast<int>(change / a.period),
              last = static_cast<int>((change + length) / a.period);
    const double toRad = 2.0 * kPi / 60.0;
    // Both end speeds are handed to the fit as known, in rad/s to match the angles, and the time
    // constant is read from its result.
    const auto fit = rotary_test::fitSpeedChange(a.angle, first, last, a.period, w0 * toRad, w1 * toRad);
    const double measured = fit.tau * std::log(9.0);
    EXPECT_NEAR(measured, k.seconds10to90, k.tolerance * k.seconds10to90) << k.name;
    // 0.15 rad is about 8.6 degrees. Without this limit a curve of another shape could still yield
    // a plausible tau.
    EXPECT_LT(fit.residual, 0.15) << k.name << ": the angle does not follow a first-order speed change";
    std::printf("spin %s: 10-90 %% %.3f s (target %.3f), fit residual %.4f rad\n", k.name, measured,
                k.seconds10to90, fit.residual);
}

INSTANTIATE_TEST_SUITE_P(Rotors, SpinTime,
                         ::testing::Values(SpinCase{"horn_up", Rotor::horn, kSlow, kFast, 0.354, 0.20},
                                           SpinCase{"horn_down", Rotor::horn, kFast, kSlow, 0.705, 0.20},
                                           SpinCase{"drum_up", Rotor::drum, kSlow, kFast, 9.07, 0.15},
                                           SpinCase{"drum_down", Rotor::drum, kFast, kSlow, 3.01, 0.15}),
                         [](const auto& info) { return std::string(info.param.name); });

// The brake: from fast the rotor comes to rest at the stop angle, and stays.
struct BrakeCase {
    const char* name;
    Rotor rotor;
    double degrees;
};

class Brake : public ::testing::TestWithParam<BrakeCase> {};

// Runs the rotor at fast, stops it and compares the last angle with the stop angle, then with the
// angle a second earlier to see that it stays there.
TEST_P(Brake, RestsAtTheStopAngle) {
    const BrakeCase& k = GetParam();
    Cabinet c;
    rotary_test::isolate(c, k.rotor);
    c.setParameter(kBrakeAngle, static_cast<float>(k.degrees));
    c.setParameter(kSpeed, kFast);
    const bool horn = k.rotor == Rotor::horn;
    // The default times stay in force here, so the drum needs far longer than the horn: with 9.07
    // s from 10 to 90 %, 14 s are about 3.4 time constants.
    const double run = horn ? 2.0 : 14.0, rest = horn ? 5.0 : 12.0;
    const double end = run + rest;
    // The last second before the stop calibrates the angles, while the rotor still turns.
    const auto a = anglesOf(c, k.rotor, static_cast<long long>(end * kRate),
                            {setAt(static_cast<long long>(run * kRate), kSpeed, kStop)}, run - 1.0, run);
    const double last = a.angle.back(),
                 second = a.angle[a.angle.size() - static_cast<std::size_t>(1.0 / a.period)];
    // Whole turns drop out and the error lies within half a turn either way: resting at 725
    // degrees for a stop angle of 0 reads as 5, at 359 as -1.
    double off = std::remainder(last - k.degrees * kPi / 180.0, 2.0 * kPi) * 180.0 / kPi;
    std::printf("brake %s: off %.3f deg, moved %.4f deg in the last second, probe turn %.6f\n", k.name, off,
                (last - second) * 180.0 / kPi,
                k.rotor == Rotor::horn ? CabinetProbe::hornTurn(c) : CabinetProbe::drumTurn(c));
    EXPECT_LT(std::fabs(off), 6.0) << k.name << ": rests " << off << " degrees from the stop angle";
    EXPECT_LT(std::fabs(last - second) * 180.0 / kPi, 0.05) << k.name << ": still turning";
}

INSTANTIATE_TEST_SUITE_P(Angles, Brake,
                         ::testing::Values(BrakeCase{"horn_front", Rotor::horn, 0.0},
                                           BrakeCase{"horn_side", Rotor::horn, 90.0},
                                           BrakeCase{"horn_back", Rotor::horn, 200.0},
                                           BrakeCase{"drum_side", Rotor::drum, 270.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A speed switch, by MIDI (any channel) or by the parameter, changes the
// output from its event's frame on and not before, in any block partition.
struct OnsetCase {
    const char* name;
    rotary_render::Event event;
};

class SwitchOnset : public ::testing::TestWithParam<OnsetCase> {};

// Compares a render with the event against one without it, sample by sample, then looks at the
// rotor's speed in the event's own frame.
TEST_P(SwitchOnset, StartsAtTheEventsFrame) {
    const OnsetCase& k = GetParam();
    const long long frames = 60000, at = k.event.frame;
    const std::vector<float> x = sine(1000.0, 0.5, frames);
    Cabinet plain;
    const auto before = render(plain, x, x, {});
    // With blocks of 512, frame 48123 lies 507 frames into its block, so a switch applied at the
    // block's start would show too early.
    for (const std::vector<int>& blocks :
         {std::vector<int>{512}, std::vector<int>{1}, std::vector<int>{17, 5003}}) {
        Cabinet switched;
        const auto after = render(switched, x, x, {k.event}, blocks);
        // Stays -1 if the outputs never differ, which then fails the first check below.
        long long first = -1;
        for (long long i = 0; i < frames && first < 0; ++i)
            if (after.left[i] != before.left[i] || after.right[i] != before.right[i]) first = i;
        EXPECT_GE(first, at) << k.name;
        EXPECT_LE(first, at + 48) << k.name << ": the switch shows more than 1 ms after its event";
    }
    // The rotor's speed has moved in the event's own frame.
    Cabinet probe;
    // Room for the frames before the event and for the event's own frame.
    std::vector<float> l(static_cast<std::size_t>(at) + 1), r(l.size());
    probe.process(x.data(), x.data(), l.data(), r.data(), static_cast<int>(at));
    const double rpm = CabinetProbe::hornRpm(probe);
    // A negative index marks a MIDI event; otherwise the event sets a parameter.
    if (k.event.index >= 0)
        probe.setParameter(k.event.index, k.event.value);
    else
        probe.receiveMidi(k.event.midi, 3);
    probe.process(&x[at], &x[at], &l[at], &r[at], 1);
    // A new cabinet is at slow and each case switches to fast, so a single frame must already
    // raise the speed.
    EXPECT_GT(CabinetProbe::hornRpm(probe), rpm) << k.name;
}

INSTANTIATE_TEST_SUITE_P(Events, SwitchOnset,
                         ::testing::Values(OnsetCase{"hold_switch", controllerAt(48123, 0, 64, 127)},
                                           OnsetCase{"speed_controller_channel_16",
                                                     controllerAt(50001, 15, 1, 127)},
                                           OnsetCase{"parameter", setAt(49999, kSpeed, 2.0f)}),
                         [](const auto& info) { return std::string(info.param.name); });

// The MIDI controls: speed controller in thirds, the switch held or
// toggling, on every channel, at the controller numbers set.
TEST(RotaryMidi, ControllersSetTheSpeed) {
    struct Step {
        // Channels count from 0 here, so 15 is MIDI channel 16. Each step starts from the state
        // the one before left.
        int channel, controller, value, expected;
    };
    struct Case {
        const char* name;
        int speedController, switchController, mode;
        std::vector<Step> steps;
    };
    // Thirds: 0 to 42 is slow, 43 to 84 stop, 85 to 127 fast. Hold: 64 and up is fast, below is
    // slow. Toggle: a rise to 64 or more flips the speed, a release changes nothing, and a second
    // high value without a release between (100, then 127) does not flip again.
    const std::vector<Case> cases = {
        {"thirds",
         1,
         64,
         kHold,
         {{0, 1, 127, kFast},
          {0, 1, 0, kSlow},
          {3, 1, 43, kStop},
          {0, 1, 42, kSlow},
          {9, 1, 84, kStop},
          {15, 1, 85, kFast}}},
        {"hold",
         1,
         64,
         kHold,
         {{0, 64, 127, kFast}, {0, 64, 63, kSlow}, {7, 64, 64, kFast}, {7, 64, 0, kSlow}}},
        {"toggle",
         1,
         64,
         kToggle,
         {{0, 64, 127, kFast},
          {0, 64, 0, kFast},
          {0, 64, 100, kSlow},
          {0, 64, 127, kSlow},
          {0, 64, 0, kSlow},
          {2, 64, 64, kFast}}},
        {"other_numbers",
         11,
         4,
         kHold,
         {{0, 1, 127, kSlow},
          {0, 64, 127, kSlow},
          {0, 11, 127, kFast},
          {0, 4, 0, kSlow},
          {0, 4, 127, kFast}}},
    };
    for (const Case& k : cases) {
        // A new cabinet for each case, so that it starts at slow with no switch held.
        Cabinet c;
        c.setParameter(kSpeedController, static_cast<float>(k.speedController));
        c.setParameter(kSwitchController, static_cast<float>(k.switchController));
        c.setParameter(kSwitchMode, static_cast<float>(k.mode));
        for (const Step& s : k.steps) {
            // 0xB0 is the control change status and its low four bits carry the channel: channel
            // 15 gives 0xBF.
            const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(0xB0 | s.channel),
                                           static_cast<std::uint8_t>(s.controller),
                                           static_cast<std::uint8_t>(s.value)};
            c.receiveMidi(bytes, 3);
            // No audio is processed in between: the parameter has to show the new speed as soon as
            // receiveMidi returns.
            EXPECT_EQ(c.parameter(kSpeed), s.expected)
                << k.name << ": controller " << s.controller << " = " << s.value;
        }
    }
    // Other messages and cut ones change nothing.
    Cabinet c;
    // The note carries the data bytes of a switch press, the cut message lacks its value, and 0xFF
    // is no valid data byte. Read as a press, the note or the 0xFF would set fast, so staying at
    // slow shows they were ignored.
    const std::uint8_t note[3] = {0x90, 64, 127}, cut[2] = {0xB0, 64}, bad[3] = {0xB0, 64, 0xFF};
    c.receiveMidi(note, 3);
    c.receiveMidi(cut, 2);
    c.receiveMidi(bad, 3);
    c.receiveMidi(nullptr, 3);
    EXPECT_EQ(c.parameter(kSpeed), kSlow);
}

}  // namespace
