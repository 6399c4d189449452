// The cabinet's sound: the crossover's separation of the rotors, the floor
// of the Doppler read, no DC, the loudness at the default settings, width 0
// as mono, and every control change and the bypass without a step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

#include "tests/rotary/rotary_rig.h"
#include "tests/rotary/rotary_signals.h"

namespace {

using namespace rotary;
using rotary_render::render;
using rotary_render::setAt;
using rotary_render::sine;
using rotary_render::Stereo;
constexpr double kRate = 48000.0;

// A sine through one turning rotor with the other at rest: the modulation
// the signal shows (AM and FM together, against the steady part).
struct SeparationCase {
    const char* name;
    double hz;
    bool hornTurns;  // else the drum turns
    double lo, hi;   // modulation bounds, dB
};

class Crossover : public ::testing::TestWithParam<SeparationCase> {};

TEST_P(Crossover, OnlyTheRotorOfTheBandModulates) {
    const SeparationCase& k = GetParam();
    Cabinet c;
    c.setParameter(kDrive, 0.0f);
    c.setParameter(kSpeed, kFast);
    c.setParameter(k.hornTurns ? kDrumFast : kHornFast, 0.0f);
    c.reset();
    const std::vector<float> x = sine(k.hz, 0.5, static_cast<long long>(4 * kRate));
    const Stereo out = render(c, x, x, {});
    const int block = k.hz == 100.0 ? 480 : 480;
    const double m = rotary_test::modulationDb(rotary_test::demodulate(out.left, k.hz, 96000, block));
    std::printf("crossover %s: modulation %.1f dB\n", k.name, m);
    EXPECT_GE(m, k.lo) << k.name;
    EXPECT_LE(m, k.hi) << k.name;
}

INSTANTIATE_TEST_SUITE_P(
    Bands, Crossover,
    ::testing::Values(SeparationCase{"low_sine_horn_turning", 100.0, true, -300.0, -30.0},
                      SeparationCase{"high_sine_drum_turning", 3000.0, false, -300.0, -30.0},
                      SeparationCase{"low_sine_drum_turning", 100.0, false, -20.0, 0.0},
                      SeparationCase{"high_sine_horn_turning", 3000.0, true, -20.0, 10.0}),
    [](const auto& info) { return std::string(info.param.name); });

// The horn fast, reflection on: outside the Doppler cluster of a high sine
// (its peak shift of about 2.5 % and the sidebands of the turning) the
// spectrum holds at most -50 dB of the power.
class DopplerFloor : public ::testing::TestWithParam<double> {};

TEST_P(DopplerFloor, OutsideTheClusterBelowMinus50dB) {
    const double hz = GetParam();
    Cabinet c;
    c.setParameter(kDrive, 0.0f);
    c.setParameter(kSpeed, kFast);
    const int n = 65536;
    const std::vector<float> x = sine(hz, 0.5, 48000 + n);
    const Stereo out = render(c, x, x, {});
    for (const std::vector<float>* channel : {&out.left, &out.right}) {
        const auto s = rotary_test::powerSpectrum(*channel, 48000, n);
        const double all = rotary_test::bandPower(s, n, 0.0, kRate / 2);
        const double lo = hz * 0.96 - 100.0, hi = hz * 1.04 + 100.0;
        const double outside = all - rotary_test::bandPower(s, n, lo, hi);
        const double floor = 10.0 * std::log10(outside / all);
        std::printf("doppler floor %.0f Hz %s: %.1f dB\n", hz, channel == &out.left ? "left" : "right",
                    floor);
        EXPECT_LE(floor, -50.0) << hz << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(Sines, DopplerFloor, ::testing::Values(5000.0, 10000.0, 15000.0));

// Level against angle: the depth of the amplitude modulation (loudest
// against quietest over whole turns, reflection off) of the horn at 1 kHz
// (about 11 dB front to back), deeper at 6 kHz (the highs fall faster), and
// of the drum's port at 100 Hz (2 to 8 dB).
struct DepthCase {
    const char* name;
    double hz;
    bool horn;
    double lo, hi;  // dB
};

class ModulationDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(ModulationDepth, WithinItsRange) {
    const DepthCase& k = GetParam();
    Cabinet c;
    rotary_test::isolate(c, k.horn ? rotary_test::Rotor::horn : rotary_test::Rotor::drum);
    const std::vector<float> x = sine(k.hz, 0.5, static_cast<long long>(8 * kRate));
    const Stereo out = render(c, x, x, {});
    const auto z = rotary_test::demodulate(out.left, k.hz, 96000, 480);
    double lo = 1e9, hi = 0.0;
    for (const auto& v : z) {
        lo = std::fmin(lo, std::abs(v));
        hi = std::fmax(hi, std::abs(v));
    }
    const double depth = 20.0 * std::log10(hi / lo);
    std::printf("depth %s: %.1f dB\n", k.name, depth);
    EXPECT_GE(depth, k.lo) << k.name;
    EXPECT_LE(depth, k.hi) << k.name;
}

INSTANTIATE_TEST_SUITE_P(Rotors, ModulationDepth,
                         ::testing::Values(DepthCase{"horn_1k", 1000.0, true, 9.0, 13.0},
                                           DepthCase{"horn_6k", 6000.0, true, 15.0, 30.0},
                                           DepthCase{"drum_100", 100.0, false, 2.0, 8.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Overdriven with the bias at its ends, the output carries no DC.
TEST(RotarySound, NoDcAtTheOutput) {
    for (float bias : {-1.0f, 0.3f, 1.0f}) {
        Cabinet c;
        c.setParameter(kDrive, 1.0f);
        c.setParameter(kBias, bias);
        c.setParameter(kSpeed, kFast);
        const int n = 131072;
        const std::vector<float> x = sine(200.0, 0.8, 96000 + n);
        const Stereo out = render(c, x, x, {});
        for (const std::vector<float>* channel : {&out.left, &out.right}) {
            // A Hann-weighted mean: the sine's leakage into it falls fast.
            double sum = 0.0, weights = 0.0;
            for (int i = 0; i < n; ++i) {
                const double w = 0.5 - 0.5 * std::cos(2.0 * 3.14159265358979 * i / n);
                sum += w * (*channel)[static_cast<std::size_t>(96000 + i)];
                weights += w;
            }
            const double dc = 20.0 * std::log10(std::fabs(sum / weights) + 1e-20);
            std::printf("dc bias %.1f: %.1f dBFS\n", bias, dc);
            EXPECT_LE(dc, -80.0) << "bias " << bias;
        }
    }
}

// At the default settings (the preamp driven a little) the cabinet plays
// about as loud as its input, at either speed: inserting or bypassing it
// does not jump in level. RMS over whole seconds once the rotors turn.
struct LoudnessCase {
    const char* name;
    std::vector<std::pair<double, double>> partials;  // Hz, amplitude
    int speed;
};

class Loudness : public ::testing::TestWithParam<LoudnessCase> {};

TEST_P(Loudness, NearTheInputsAtTheDefaults) {
    const LoudnessCase& k = GetParam();
    const long long frames = static_cast<long long>(10 * kRate), from = static_cast<long long>(4 * kRate);
    std::vector<float> x(static_cast<std::size_t>(frames), 0.0f);
    for (const auto& [hz, amplitude] : k.partials) {
        const std::vector<float> p = sine(hz, amplitude, frames);
        for (std::size_t i = 0; i < x.size(); ++i) x[i] += p[i];
    }
    Cabinet c;
    c.setParameter(kSpeed, static_cast<float>(k.speed));
    c.reset();
    const Stereo out = render(c, x, x, {});
    double in = 0.0, wet = 0.0;
    for (long long i = from; i < frames; ++i) {
        in += 2.0 * x[i] * x[i];
        wet +=
            static_cast<double>(out.left[i]) * out.left[i] + static_cast<double>(out.right[i]) * out.right[i];
    }
    const double gain = 10.0 * std::log10(wet / in);
    std::printf("loudness %s: %+.2f dB\n", k.name, gain);
    EXPECT_NEAR(gain, 0.0, 1.5) << k.name;
}

const std::vector<std::pair<double, double>> kMix = {{110.0, 0.2},  {220.0, 0.2},   {659.3, 0.15},
                                                     {1661.2, 0.1}, {3322.4, 0.05}, {5003.0, 0.03}};
INSTANTIATE_TEST_SUITE_P(Inputs, Loudness,
                         ::testing::Values(LoudnessCase{"sine_100_slow", {{100.0, 0.5}}, kSlow},
                                           LoudnessCase{"sine_1k_slow", {{1000.0, 0.5}}, kSlow},
                                           LoudnessCase{"sine_5k_slow", {{5000.0, 0.5}}, kSlow},
                                           LoudnessCase{"mix_slow", kMix, kSlow},
                                           LoudnessCase{"sine_100_fast", {{100.0, 0.5}}, kFast},
                                           LoudnessCase{"sine_1k_fast", {{1000.0, 0.5}}, kFast},
                                           LoudnessCase{"sine_5k_fast", {{5000.0, 0.5}}, kFast},
                                           LoudnessCase{"mix_fast", kMix, kFast}),
                         [](const auto& info) { return std::string(info.param.name); });

// Microphone angle 0: both microphones stand in one place, so the channels
// are the same samples; any other angle gives two.
TEST(RotarySound, WidthZeroGivesOneChannelTwice) {
    const std::vector<float> a = sine(330.0, 0.4, 96000), b = sine(2500.0, 0.3, 96000);
    for (float angle : {0.0f, 120.0f}) {
        Cabinet c;
        c.setParameter(kMicAngle, angle);
        c.setParameter(kSpeed, kFast);
        c.reset();
        const Stereo out = render(c, a, b, {setAt(30000, kSpeed, kSlow)});
        EXPECT_EQ(out.left == out.right, angle == 0.0f) << "angle " << angle;
    }
    // Reached by a glide from 120 degrees, the angle ends on 0 exactly.
    Cabinet c;
    const Stereo out = render(c, a, b, {setAt(1000, kMicAngle, 0.0f)});
    EXPECT_TRUE(std::equal(out.left.begin() + 72000, out.left.end(), out.right.begin() + 72000));
}

// The largest fourth difference of both channels in [from, to): a step or a
// click shows there far above what the test signals themselves give.
double roughness(const Stereo& s, long long from, long long to) {
    double worst = 0.0;
    for (const std::vector<float>* channel : {&s.left, &s.right}) {
        const std::vector<float>& y = *channel;
        for (long long i = from; i < to; ++i) {
            const double d = y[i] - 4.0 * y[i - 1] + 6.0 * y[i - 2] - 4.0 * y[i - 3] + y[i - 4];
            worst = std::fmax(worst, std::fabs(d));
        }
    }
    return worst;
}

struct ChangeCase {
    const char* name;
    int index;
    float from, to;
    bool lowSineOnly;  // for the overdrive: its own harmonics of a high sine are rough
    std::vector<std::pair<int, float>> setup;
};

class ControlChange : public ::testing::TestWithParam<ChangeCase> {};

// A change at frame N: the output after it is no rougher than the renders
// held at either setting. The spliced pair of those renders, a step, would be.
TEST_P(ControlChange, WithoutAStep) {
    const ChangeCase& k = GetParam();
    const long long frames = 96000, at = 48000 + 77;
    std::vector<float> x = sine(100.0, 0.3, frames);
    if (!k.lowSineOnly) {
        const std::vector<float> high = sine(1000.0, 0.2, frames);
        for (std::size_t i = 0; i < x.size(); ++i) x[i] += high[i];
    }
    auto renderWith = [&](std::vector<rotary_render::Event> events, float initial) {
        Cabinet c;
        for (const auto& [index, value] : k.setup) c.setParameter(index, value);
        if (k.index != kDrive) c.setParameter(kDrive, 0.0f);
        c.setParameter(k.index, initial);
        c.reset();
        return render(c, x, x, events);
    };
    const Stereo held = renderWith({}, k.from), target = renderWith({}, k.to);
    const Stereo changed = renderWith({setAt(at, k.index, k.to)}, k.from);
    const long long end = at + 24000;
    const double bound = std::fmax(roughness(held, at, end), roughness(target, at, end));
    const double seen = roughness(changed, at, end);
    std::printf("change %s: roughness %.2e against %.2e held\n", k.name, seen, bound);
    EXPECT_LE(seen, 1.5 * bound + 1e-5) << k.name;
}

const ChangeCase kChanges[] = {
    {"bypass_on", kBypass, 0, 1, false, {}},
    {"bypass_off", kBypass, 1, 0, false, {}},
    {"slow_to_fast", kSpeed, kSlow, kFast, false, {}},
    {"fast_to_stop", kSpeed, kFast, kStop, false, {}},
    {"horn_level", kHornLevel, 0, -30, false, {}},
    {"drum_level", kDrumLevel, -12, 6, false, {}},
    {"output_level", kOutputLevel, -30, 12, false, {}},
    {"mic_distance_out", kMicDistance, 42, 100, false, {{kSpeed, kFast}}},
    {"mic_distance_in", kMicDistance, 100, 25, false, {{kSpeed, kFast}}},
    {"mic_angle", kMicAngle, 120, 0, false, {{kSpeed, kFast}}},
    {"horn_fast_rpm", kHornFast, 423, 600, false, {{kSpeed, kFast}}},
    {"drum_times", kDrumAccel, 4.127f, 0.01f, false, {{kSpeed, kFast}}},
    {"brake_angle", kBrakeAngle, 0, 180, false, {{kSpeed, kStop}}},
    {"drive", kDrive, 0, 1, true, {}},
    {"drive_off", kDrive, 0.8f, 0, true, {}},
    {"bias", kBias, -1, 1, true, {{kDrive, 0.6f}}},
};

INSTANTIATE_TEST_SUITE_P(Controls, ControlChange, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// The measure sees a step: the bypass's two renders spliced at the frame.
TEST(RotarySound, RoughnessSeesASplice) {
    const long long frames = 96000, at = 48000 + 77;
    std::vector<float> x = sine(100.0, 0.3, frames);
    const std::vector<float> high = sine(1000.0, 0.2, frames);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] += high[i];
    Cabinet wet, dry;
    dry.setParameter(kBypass, 1.0f);
    dry.reset();
    const Stereo a = render(wet, x, x, {}), b = render(dry, x, x, {});
    Stereo spliced = a;
    std::copy(b.left.begin() + at, b.left.end(), spliced.left.begin() + at);
    std::copy(b.right.begin() + at, b.right.end(), spliced.right.begin() + at);
    const double bound = std::fmax(roughness(a, at, at + 24000), roughness(b, at, at + 24000));
    EXPECT_GT(roughness(spliced, at, at + 24000), 1.5 * bound + 1e-5);
}

}  // namespace
