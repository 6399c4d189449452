// The portable elementary functions against a correctly rounded reference:
// values computed to 60 digits, rounded to the nearest double.
#include "engine/portable_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(PortableMath, CorrectlyRoundedWhereTheCLibraryIsNot) {
    // Each input is one where the platform's library rounds the wrong way.
    EXPECT_EQ(pmath::pow(0x1.0a722edcb0ff9p+4, -0x1.7dd5afb6504ccp+0), 0x1.edcbc78ab9ba2p-7);
    EXPECT_EQ(pmath::pow(0x1.b0a12238db99bp+3, -0x1.3a3f032a4a094p+2), 0x1.778a9d5a4d2eap-19);
    EXPECT_EQ(pmath::sin(0x1.534ac0f19860cp-3), 0x1.51bdf8597c5f1p-3);
}

TEST(PortableMath, ExactCasesAndAgreementWithTheLibrary) {
    EXPECT_EQ(pmath::pow(10.0, 2.0), 100.0);
    EXPECT_EQ(pmath::pow(2.0, 0.5), std::sqrt(2.0));
    EXPECT_EQ(pmath::pow(7.0, 0.0), 1.0);
    EXPECT_EQ(pmath::pow(0.0, 3.0), 0.0);
    EXPECT_TRUE(std::isnan(pmath::pow(-2.0, 0.5)));
    EXPECT_EQ(pmath::log2(1024.0), 10.0);
    EXPECT_EQ(pmath::log2(0.125), -3.0);
    EXPECT_EQ(pmath::sin(0.0), 0.0);
    EXPECT_EQ(pmath::ceilLog2(1.0), 0);
    EXPECT_EQ(pmath::ceilLog2(1025.0), 11);
    // Within one unit in the last place of the C library everywhere.
    for (double x = 0.05; x < 40; x *= 1.37) {
        for (double y = -4; y < 4; y += 0.61) {
            const double reference = std::pow(x, y);
            EXPECT_LE(std::fabs(pmath::pow(x, y) - reference), std::fabs(reference) * 2.3e-16)
                << x << "^" << y;
        }
        EXPECT_LE(std::fabs(pmath::log2(x) - std::log2(x)),
                  4.5e-16 * std::fmax(1.0, std::fabs(std::log2(x))));
    }
    for (int i = 0; i < 256; ++i)
        EXPECT_LE(std::fabs(pmath::sin(i * 0.0061359) - std::sin(i * 0.0061359)), 1.2e-16);
}

// A fixed base's logarithm, worked out by the compiler, gives exactly what
// the run-time logarithm gives.
TEST(PortableMath, AFixedBaseGivesWhatItsValueGives) {
    static constexpr double kValues[] = {0.001, 0.01, 2.0, 3.696969696969697, 4.0, 5.0, 10.0,
                                         10.666666666666666, 12.0, 17.186855483776114, 20.0, 100.0,
                                         100.00000223517424, 19998.0 / 1332.0, 1e-300, 7e250};
    static constexpr pmath::Base kBases[] = {
        pmath::Base(0.001), pmath::Base(0.01), pmath::Base(2.0), pmath::Base(3.696969696969697),
        pmath::Base(4.0), pmath::Base(5.0), pmath::Base(10.0), pmath::Base(10.666666666666666),
        pmath::Base(12.0), pmath::Base(17.186855483776114), pmath::Base(20.0), pmath::Base(100.0),
        pmath::Base(100.00000223517424), pmath::Base(19998.0 / 1332.0), pmath::Base(1e-300), pmath::Base(7e250)};
    for (std::size_t b = 0; b < std::size(kValues); ++b)
        for (double y = -3.2; y < 3.2; y += 0.0123) {
            ASSERT_EQ(pmath::pow(kBases[b], y), pmath::pow(kValues[b], y)) << kValues[b] << "^" << y;
            ASSERT_EQ(pmath::pow(kBases[b], y / 1000), pmath::pow(kValues[b], y / 1000)) << kValues[b] << "^" << y;
        }
    EXPECT_EQ(pmath::pow(pmath::Base(7.0), 0.0), 1.0);
    EXPECT_TRUE(std::isnan(pmath::pow(pmath::Base(7.0), std::nan(""))));
}

}  // namespace
