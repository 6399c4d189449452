// The cabinet's exactness and its answers to bad input: any block partition
// gives the same samples, the fixed scenario's committed hash, not-a-number
// and infinite samples, denormals, an hour of silence, extreme blocks,
// controls out of range, and the control table's conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

#include "rotary/cabinet.h"
#include "rotary/cabinet_probe.h"
#include "rotary/parameters.h"
#include "rotary_render/scenarios.h"

namespace {

using namespace rotary;
using rotary_render::render;
using rotary_render::Stereo;

std::string hex(std::uint64_t h) {
    char text[24];
    std::snprintf(text, sizeof text, "%016" PRIx64, h);
    return text;
}

bool allFinite(const Stereo& s) {
    for (const std::vector<float>* c : {&s.left, &s.right})
        for (float v : *c)
            if (!std::isfinite(v) || (v != 0.0f && std::fabs(v) < std::numeric_limits<float>::min()))
                return false;
    return true;
}

// Every partition, with blocks of 0 frames between and of 8192, gives the
// samples of the fixed scenario's own partition.
TEST(RotaryExactness, AnyBlockPartitionGivesTheSameSamples) {
    const std::uint64_t reference = rotary_render::hashOf(rotary_render::goldenScenario());
    const std::vector<std::vector<int>> partitions = {
        {1}, {17}, {64}, {512}, {8192}, {0, 1000, 0, 3}, {4095, 7, 13, 1}};
    for (const auto& blocks : partitions) {
        std::string name;
        for (int b : blocks) name += std::to_string(b) + " ";
        EXPECT_EQ(hex(rotary_render::hashOf(rotary_render::goldenScenario(blocks))), hex(reference))
            << "blocks " << name;
    }
}

// Seeded random changes of every control and random controller messages at
// random frames: random block lengths give the samples of blocks of 512.
TEST(RotaryExactness, RandomChangesInRandomBlocksGiveTheSameSamples) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::uint64_t state = seed * 0x9E3779B97F4A7C15ull;
        auto next = [&state](std::uint64_t n) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return (state >> 33) % n;
        };
        const long long frames = 96000;
        std::vector<rotary_render::Event> events;
        for (int i = 0; i < 60; ++i) {
            const long long at = static_cast<long long>(next(frames));
            if (next(4) == 0) {
                events.push_back(rotary_render::controllerAt(at, static_cast<int>(next(16)), next(2) ? 1 : 64,
                                                             static_cast<int>(next(128))));
            } else {
                const int index = static_cast<int>(next(kNumParams));
                const ParamInfo& p = paramInfo(index);
                events.push_back(rotary_render::setAt(
                    at, index,
                    p.minimum + (p.maximum - p.minimum) * static_cast<float>(next(1001)) / 1000.0f));
            }
        }
        std::stable_sort(events.begin(), events.end(),
                         [](const auto& a, const auto& b) { return a.frame < b.frame; });
        std::vector<int> blocks;
        for (int i = 0; i < 300; ++i) blocks.push_back(static_cast<int>(next(700)));
        const std::vector<float> l = rotary_render::sine(523.25, 0.5, frames),
                                 r = rotary_render::sine(97.0, 0.6, frames);
        Cabinet a, b;
        const Stereo even = render(a, l, r, events, {512}), random = render(b, l, r, events, blocks);
        EXPECT_TRUE(even.left == random.left && even.right == random.right) << "seed " << seed;
        EXPECT_TRUE(allFinite(even)) << "seed " << seed;
    }
}

// The fixed scenario's hash is committed: every build (and the Windows ones
// through rotary-render hash) must give it. VARNOXEL_REGENERATE_GOLDEN set
// writes it anew.
TEST(RotaryExactness, FixedScenarioGivesTheCommittedHash) {
    const std::string hash = hex(rotary_render::hashOf(rotary_render::goldenScenario()));
    if (std::getenv("VARNOXEL_REGENERATE_GOLDEN") != nullptr) {
        std::ofstream(VARNOXEL_ROTARY_GOLDEN_FILE) << hash << '\n';
        return;
    }
    std::ifstream in(VARNOXEL_ROTARY_GOLDEN_FILE);
    std::string committed;
    in >> committed;
    EXPECT_EQ(hash, committed);
}

// Not-a-number and infinite samples count as silence, huge ones are held to
// a limit, denormal ones leave no denormal state: the output is what the
// same input with zeros there gives, and finite throughout.
TEST(RotaryBadInput, NonFiniteSamplesCountAsSilence) {
    const long long frames = 48000;
    const std::vector<float> clean = rotary_render::sine(440.0, 0.5, frames);
    std::vector<float> bad = clean, zeroed = clean;
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::signaling_NaN()};
    for (long long i = 1000; i < frames; i += 997) {
        bad[i] = specials[(i / 997) % 4];
        zeroed[i] = 0.0f;
    }
    Cabinet a, b;
    a.setParameter(kSpeed, kFast);
    b.setParameter(kSpeed, kFast);
    const Stereo fromBad = render(a, bad, bad, {}), fromZeroed = render(b, zeroed, zeroed, {});
    EXPECT_TRUE(fromBad.left == fromZeroed.left && fromBad.right == fromZeroed.right);
    EXPECT_TRUE(allFinite(fromBad));

    std::vector<float> huge(static_cast<std::size_t>(frames), 0.0f);
    for (long long i = 0; i < frames; ++i) huge[i] = (i / 240) % 2 ? 3e38f : -3e38f;
    Cabinet c;
    c.setParameter(kBypass, 1.0f);
    c.setParameter(kDrive, 1.0f);
    c.reset();
    const Stereo fromHuge = render(c, huge, huge, {rotary_render::setAt(24000, kBypass, 0.0f)});
    EXPECT_TRUE(allFinite(fromHuge));
}

TEST(RotaryBadInput, DenormalInputGivesSilence) {
    std::vector<float> tiny(48000);
    for (std::size_t i = 0; i < tiny.size(); ++i)
        tiny[i] = (i % 2 ? 1.0f : -1.0f) * 1e-40f * static_cast<float>(i % 7);
    Cabinet c;
    c.setParameter(kDrive, 1.0f);
    const Stereo out = render(c, tiny, tiny, {});
    EXPECT_TRUE(allFinite(out));
    for (std::size_t i = 0; i < out.left.size(); ++i) ASSERT_EQ(out.left[i], 0.0f) << "frame " << i;
}

// A loud start, then an hour of silence in blocks of 8192 at 8 kHz: the
// tail decays to exact zeros, nothing denormal or not-a-number on the way,
// the rotors still turning at their rate.
TEST(RotaryBadInput, AnHourOfSilence) {
    Cabinet c;
    c.setSampleRate(8000.0);
    c.setParameter(kSpeed, kFast);
    c.setParameter(kDrive, 1.0f);
    const int block = 8192;
    std::vector<float> in(block), l(block), r(block);
    for (int i = 0; i < block; ++i) in[static_cast<std::size_t>(i)] = (i % 40) < 20 ? 0.9f : -0.9f;
    c.process(in.data(), in.data(), l.data(), r.data(), block);
    std::fill(in.begin(), in.end(), 0.0f);
    const long long blocks = 3600LL * 8000 / block;
    bool finite = true;
    for (long long b = 0; b < blocks; ++b) {
        c.process(in.data(), in.data(), l.data(), r.data(), block);
        for (int i = 0; i < block; ++i)
            finite = finite && std::isfinite(l[static_cast<std::size_t>(i)]) &&
                     std::isfinite(r[static_cast<std::size_t>(i)]) &&
                     (l[static_cast<std::size_t>(i)] == 0.0f ||
                      std::fabs(l[static_cast<std::size_t>(i)]) >= 1e-30f);
    }
    EXPECT_TRUE(finite);
    for (int i = 0; i < block; ++i) ASSERT_EQ(l[static_cast<std::size_t>(i)], 0.0f);
    EXPECT_NEAR(CabinetProbe::hornRpm(c), 423.0, 1e-6);
    c.process(in.data(), in.data(), l.data(), r.data(), 0);  // no frames: nothing happens
}

// Controls out of range, not-a-number and infinite: every parameter reads
// back a value of its range, and the cabinet renders finite samples. An
// index outside the table is ignored; rates outside 8..384 kHz are clamped.
TEST(RotaryBadInput, ControlsOutOfRange) {
    const float wild[] = {std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          1e30f,
                          -1e30f,
                          0.5f};
    Cabinet c;
    const std::vector<float> x = rotary_render::sine(440.0, 0.5, 4800);
    for (float v : wild) {
        for (int i = 0; i < kNumParams; ++i) {
            c.setParameter(i, v);
            const float p = c.parameter(i);
            EXPECT_TRUE(p >= paramInfo(i).minimum && p <= paramInfo(i).maximum)
                << paramInfo(i).symbol << " = " << v;
        }
        EXPECT_TRUE(allFinite(render(c, x, x, {})));
    }
    c.setParameter(-1, 1.0f);
    c.setParameter(kNumParams, 1.0f);
    EXPECT_EQ(c.parameter(-1), 0.0f);
    for (double rate : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 1e12, 8000.0, 384000.0}) {
        c.setSampleRate(rate);
        c.setParameter(kSpeed, kFast);
        EXPECT_TRUE(allFinite(render(c, x, x, {}))) << "rate " << rate;
    }
    EXPECT_EQ(c.latency(), 0);
}

// The control table: normalized values round-trip, steps land on integers,
// not-a-number gives the default, and the texts are what a host shows.
TEST(RotaryParameters, ConversionsAndTexts) {
    for (int i = 0; i < kNumParams; ++i) {
        const ParamInfo& p = paramInfo(i);
        EXPECT_LE(std::strlen(p.name), 24u) << p.symbol;
        EXPECT_EQ(plainFromNormalized(i, std::numeric_limits<float>::quiet_NaN()), p.defaultValue)
            << p.symbol;
        EXPECT_EQ(clampPlain(i, std::numeric_limits<float>::quiet_NaN()), p.defaultValue) << p.symbol;
        EXPECT_EQ(plainFromNormalized(i, 0.0f), p.minimum) << p.symbol;
        EXPECT_EQ(plainFromNormalized(i, 1.0f), p.maximum) << p.symbol;
        EXPECT_EQ(plainFromNormalized(i, -3.0f), p.minimum) << p.symbol;
        const float back = plainFromNormalized(i, normalizedFromPlain(i, p.defaultValue));
        EXPECT_NEAR(back, p.defaultValue, 1e-4f * (p.maximum - p.minimum)) << p.symbol;
        if (p.steps > 0) {
            EXPECT_EQ(p.steps, static_cast<int>(p.maximum - p.minimum) + 1) << p.symbol;
            for (int s = 0; s < p.steps; ++s) {
                const float plain = p.minimum + s;
                EXPECT_EQ(plainFromNormalized(i, normalizedFromPlain(i, plain)), plain) << p.symbol;
                EXPECT_EQ(clampPlain(i, plain + 0.4f), plain) << p.symbol;
            }
        }
    }
    struct Text {
        int index;
        float plain;
        const char* shown;
    };
    for (const Text& t :
         {Text{kSpeed, 0, "Stop"}, Text{kSpeed, 2, "Fast"}, Text{kHornFast, 423, "423.0"},
          Text{kHornAccel, 0.161f, "0.161"}, Text{kHornLevel, -6.04f, "-6.0"}, Text{kBias, -0.004f, "0.00"},
          Text{kMicAngle, 120, "120"}, Text{kSwitchMode, 1, "Toggle"}, Text{kBypass, 1, "On"},
          Text{kSwitchController, 64, "64"}, Text{kDrumDecel, 1e9f, "20.000"}}) {
        char text[32];
        formatValue(t.index, t.plain, text, sizeof text);
        EXPECT_STREQ(text, t.shown) << paramInfo(t.index).symbol;
    }
    char small[4];
    formatValue(kHornFast, 423.0f, small, sizeof small);
    EXPECT_STREQ(small, "423");
    EXPECT_STREQ(paramInfo(kSpeed).stepNames[1], "Slow");
    EXPECT_EQ(paramInfo(kSpeed).defaultValue, kSlow);
}

}  // namespace
