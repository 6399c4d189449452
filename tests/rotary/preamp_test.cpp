// The preamp alone: aliasing of driven off-grid sines, even harmonics only
// with a bias, transparency at drive 0.
#include "rotary/preamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "rotary_render/scenarios.h"
#include "tests/rotary/rotary_signals.h"

namespace {

constexpr int kN = 65536;
constexpr double kRate = 48000.0;

std::vector<float> drive(double hz, double amplitude, double driveValue, double bias, long long frames) {
    rotary::Preamp p;
    p.setSampleRate(kRate);
    p.setDrive(driveValue);
    p.setBias(bias);
    p.reset();
    const std::vector<float> x = rotary_render::sine(hz, amplitude, frames);
    std::vector<float> y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) y[i] = static_cast<float>(p.process(x[i]));
    return y;
}

struct Partials {
    double fundamental, harmonics, second, other;  // powers; other: 20 Hz..20 kHz off every harmonic
};

Partials partialsOf(const std::vector<float>& y, double hz) {
    const std::vector<double> s = rotary_test::powerSpectrum(y, static_cast<int>(y.size()) - kN, kN);
    const double bin = kRate / kN, halfWidth = 8 * bin;
    Partials p{0, 0, 0, 0};
    for (std::size_t k = 0; k < s.size(); ++k) {
        const double f = static_cast<double>(k) * bin;
        const double h = std::round(f / hz);
        const bool near = h >= 1 && std::fabs(f - h * hz) <= halfWidth && h * hz < kRate / 2;
        if (near && h == 1) p.fundamental += s[k];
        if (near && h >= 2) p.harmonics += s[k];
        if (near && h == 2) p.second += s[k];
        if (!near && f >= 20.0 && f <= 20000.0) p.other += s[k];
    }
    return p;
}

double db(double ratio) { return 10.0 * std::log10(ratio); }

struct AliasCase {
    double hz, drive, bias, amplitude;
};

class PreampAliasing : public ::testing::TestWithParam<AliasCase> {};

// With the distortion between -20 and 0 dB of THD, what folds back between
// 20 Hz and 20 kHz stays 70 dB below the fundamental.
TEST_P(PreampAliasing, NonHarmonicPowerBelowMinus70dBc) {
    const AliasCase& k = GetParam();
    const auto y = drive(k.hz, k.amplitude, k.drive, k.bias, kN + 48000);
    const Partials p = partialsOf(y, k.hz);
    const double thd = db(p.harmonics / p.fundamental), alias = db(p.other / p.fundamental);
    std::printf("preamp %.0f Hz amplitude %.1f drive %.2f bias %.1f: THD %.1f dB, non-harmonic %.1f dBc\n",
                k.hz, k.amplitude, k.drive, k.bias, thd, alias);
    EXPECT_GE(thd, -20.0) << "the case drives too little to count";
    EXPECT_LE(thd, 0.0);
    EXPECT_LE(alias, -70.0);
}

INSTANTIATE_TEST_SUITE_P(OffGridSines, PreampAliasing,
                         ::testing::Values(AliasCase{1237, 0.4, 0.3, 0.5}, AliasCase{1237, 1.0, 0.3, 1.0},
                                           AliasCase{3217, 0.4, 0.3, 0.5}, AliasCase{3217, 1.0, 0.0, 1.0},
                                           AliasCase{5003, 0.5, 0.3, 0.5}, AliasCase{5003, 1.0, -0.6, 1.0},
                                           AliasCase{9001, 1.0, 1.0, 0.5}, AliasCase{9001, 0.8, 1.0, 0.7}));

// The shaper is odd about its operating point: the second harmonic is there
// only when the bias moves that point off centre.
TEST(Preamp, EvenHarmonicsOnlyWithBias) {
    struct Case {
        double bias, lo, hi;  // second harmonic in dBc
    };
    for (const Case& k :
         {Case{0.0, -300.0, -100.0}, Case{0.3, -40.0, 0.0}, Case{-0.6, -40.0, 0.0}, Case{1.0, -40.0, 0.0}}) {
        const Partials p = partialsOf(drive(1000.0, 0.5, 0.6, k.bias, kN + 48000), 1000.0);
        const double second = db(p.second / p.fundamental);
        std::printf("preamp bias %.1f: second harmonic %.1f dBc\n", k.bias, second);
        EXPECT_GE(second, k.lo) << "bias " << k.bias;
        EXPECT_LE(second, k.hi) << "bias " << k.bias;
    }
}

// At drive 0 (the input passed around the shaper) and just above it (the
// oversampled shaper, nearly linear) the preamp passes every frequency
// within 0.1 dB, whatever the bias.
TEST(Preamp, DriveZeroIsTransparent) {
    for (double driveValue : {0.0, 0.001})
        for (double bias : {0.3, -1.0, 1.0}) {
            for (double hz : {40.0, 1000.0, 10000.0, 15000.0}) {
                const long long frames = 96000;
                const auto y = drive(hz, 0.5, driveValue, bias, frames);
                const auto z = rotary_test::demodulate(y, hz, 48000, 4800);
                double amplitude = 0.0;
                for (const auto& v : z) amplitude += 2.0 * std::abs(v) / static_cast<double>(z.size());
                EXPECT_NEAR(20.0 * std::log10(amplitude / 0.5), 0.0, 0.1)
                    << hz << " Hz, bias " << bias << ", drive " << driveValue;
                if (driveValue > 0.0 && bias == 0.3)
                    std::printf("preamp drive %.3f: gain at %.0f Hz %+.3f dB\n", driveValue, hz,
                                20.0 * std::log10(amplitude / 0.5));
            }
        }
}

}  // namespace
