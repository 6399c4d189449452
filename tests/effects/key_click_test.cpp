#include "engine/key_click.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

constexpr int32_t kLevel = 1 << 28;  // 0 dB: the ramp value and the key's own level

Voice clickingVoice(int32_t envelope) {
    Voice v;
    v.envelope = envelope;
    v.velocityGain = 1 << 30;
    v.clickLevel = kLevel;
    v.clickPhase = 0;
    v.clickLfoPhase = 0;
    return v;
}

TEST(KeyClick, ThreeLevelWaveFadingWithTheEnvelope) {
    // A quarter cycle per sample and no sweep: the wave reads 0, +, 0, -.
    const ClickSettings s{1u << 30, 0, 12345, 0};
    for (const auto& [envelope, amplitude] :
         {std::pair{0, int64_t{kLevel}}, std::pair{1 << 28, int64_t{kLevel} * 7 / 8}}) {
        Voice v = clickingVoice(envelope);
        const int64_t pulse = int64_t{4194304} * amplitude;
        const int64_t expected[8] = {0, pulse, 0, -pulse, 0, pulse, 0, -pulse};
        for (int i = 0; i < 8; ++i) {
            int64_t high = 0;
            click::renderKeyDown(v, kLevel, s, high);
            EXPECT_EQ(high, expected[i]) << "envelope " << envelope << " sample " << i;
        }
        EXPECT_EQ(v.clickLfoPhase, 8u * 12345u);
    }
}

TEST(KeyClick, SilentLevelAddsNothingAndFreezesThePhases) {
    const ClickSettings s{1u << 28, 1 << 29, 99999, 0};
    struct Case {
        const char* what;
        bool keyUp;
        int32_t ramp;
    };
    const Case cases[] = {{"key-down level 0", false, 0}, {"key-up level 0", true, 0},
                          {"key-up level 1 halves to 0", true, 1}};
    for (const Case& c : cases) {
        Voice v = clickingVoice(1 << 27);
        v.clickPhase = 3u << 30;  // the wave would be at its low level
        v.clickLfoPhase = 777;
        int64_t high = 0;
        for (int i = 0; i < 100; ++i) {
            if (c.keyUp)
                click::renderKeyUp(v, c.ramp, s, high);
            else
                click::renderKeyDown(v, c.ramp, s, high);
        }
        EXPECT_EQ(high, 0) << c.what;
        EXPECT_EQ(v.clickPhase, 3u << 30) << c.what;
        EXPECT_EQ(v.clickLfoPhase, 777u) << c.what;
    }
}

TEST(KeyClick, KeyUpClickSoundsAtHalfItsRampLevel) {
    const ClickSettings s{1u << 30, 0, 0, 0};
    Voice down = clickingVoice(0), up = clickingVoice(0);
    int64_t fromDown = 0, fromUp = 0;
    for (int i = 0; i < 2; ++i) {  // the second sample is the wave's high level
        click::renderKeyDown(down, kLevel / 2, s, fromDown);
        click::renderKeyUp(up, kLevel, s, fromUp);
    }
    EXPECT_NE(fromDown, 0);
    EXPECT_EQ(fromUp, fromDown);
}

TEST(KeyClick, SweepSwingsTheIncrementBetweenItsBounds) {
    // ClickAux at 100 % gives an FM depth of 16 base increments: the phase
    // then moves by -15 to +17 base increments per sample over an LFO cycle.
    const uint32_t base = 1000000;
    struct Case {
        int32_t fmDepth;
        double least, most;
    };
    for (const Case& c : {Case{0, 1, 1}, Case{16 * 1000000, -15, 17}}) {
        const ClickSettings s{base, c.fmDepth, 1u << 22, 0};  // an LFO cycle in 1024 samples
        Voice v = clickingVoice(0);
        double least = 1e9, most = -1e9;
        for (int i = 0; i < 1024; ++i) {
            const uint32_t before = v.clickPhase;
            int64_t high = 0;
            click::renderKeyDown(v, kLevel, s, high);
            const double moved = static_cast<int32_t>(v.clickPhase - before) / double(base);
            least = std::min(least, moved);
            most = std::max(most, moved);
        }
        EXPECT_NEAR(least, c.least, 0.01) << c.fmDepth;
        EXPECT_NEAR(most, c.most, 0.01) << c.fmDepth;
    }
}

}  // namespace
