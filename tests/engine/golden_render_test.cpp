// Scenarios rendered through the effect record, their raw output hashed and
// compared with the committed hashes; the vector and the portable paths of
// the hot loops must give the same samples. VARNOXEL_REGENERATE_GOLDEN=1
// rewrites the committed file instead of comparing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/organ_parameters.h"
#include "engine/vector_unit.h"
#include "tests/support/organ_rig.h"
#include "tests/support/signal_measures.h"
#include "tests/support/golden_hashes.h"

namespace {

uint64_t fnv1a(uint64_t hash, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

struct Recorder {
    OrganRig& host;
    uint64_t hash = 14695981039346656037ull;
    void render(int frames) {
        const Block b = host.renderBlocks(frames);
        for (const auto& channel : b.out) hash = fnv1a(hash, channel.data(), channel.size() * sizeof(float));
    }
};

void drawbars(OrganRig& host, int first, const std::vector<int>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) host.setStep(first + static_cast<int>(i), steps[i], 24);
}

void quietManuals(OrganRig& host) {
    for (int i : {param::kUPrcEnb, param::kLPrcEnb, param::kPPrcEnb, param::kUClckEnb, param::kLClckEnb,
                  param::kVibMode, param::kXOvrEnb})
        host.setParameter(i, 0);
}

// Ten notes with every upper drawbar out; a release inside a block, a pitch
// bend and a volume swell.
uint64_t chordScenario() {
    OrganRig host;
    Recorder r{host};
    quietManuals(host);
    host.setStep(param::kWhlMode, 3, 4);
    drawbars(host, param::kUpperDrawbars, {24, 24, 24, 24, 24, 24, 24, 24, 24});
    std::vector<Midi> on;
    for (int n : {36, 40, 43, 48, 52, 55, 60, 64, 67, 72}) on.push_back(OrganRig::noteOn(1, n, 100, 3));
    host.send(on);
    r.render(4096);
    host.send({OrganRig::noteOff(1, 40, 100), OrganRig::noteOff(1, 52, 100), {17, 0xE0, 0, 80}});
    r.render(2048);
    host.send({OrganRig::controller(1, 7, 40, 0), OrganRig::controller(1, 11, 120, 9)});
    r.render(4096);
    return r.hash;
}

// Folded top keys on the gear-ratio wheels with the crossover split; the
// wheel set and the drawbar trim change while the keys sound.
uint64_t foldedSplitScenario() {
    OrganRig host;
    Recorder r{host};
    quietManuals(host);
    host.setStep(param::kWhlMode, 0, 4);
    host.setParameter(param::kXOvrEnb, 1);
    host.setStep(param::kXOvrFreq, 40, 62);
    drawbars(host, param::kUpperDrawbars, {24, 0, 18, 24, 6, 24, 12, 3, 24});
    std::vector<Midi> on;
    for (int n = 80; n <= 98; n += 3) on.push_back(OrganRig::noteOn(1, n, 90, n - 80));
    host.send(on);
    r.render(3000);
    host.setStep(param::kWhlMode, 2, 4);
    r.render(1500);
    host.setStep(param::kDBHFTrm, 10, 62);
    host.setStep(param::kXOvrFreq, 5, 62);
    r.render(2000);
    host.send({OrganRig::controller(1, 120, 0, 5)});
    r.render(600);
    return r.hash;
}

// Lower and pedal divisions with the damper, drawbar controllers and
// expression.
uint64_t lowerPedalScenario() {
    OrganRig host;
    Recorder r{host};
    quietManuals(host);
    host.setStep(param::kWhlMode, 4, 4);
    drawbars(host, param::kLowerDrawbars, {12, 24, 24, 0, 0, 9, 0, 0, 6});
    drawbars(host, param::kPedalDrawbars, {18, 15, 24, 6, 3, 0});
    host.send({OrganRig::noteOn(2, 55), OrganRig::noteOn(2, 59, 80, 40), OrganRig::noteOn(3, 36, 100, 7),
               OrganRig::controller(2, 64, 127, 50)});
    r.render(2048);
    host.send({OrganRig::noteOff(2, 55, 1), OrganRig::noteOff(3, 36, 2),
               OrganRig::controller(2, 14, 100, 30), OrganRig::controller(3, 13, 10, 31)});
    r.render(2048);
    host.send({OrganRig::controller(2, 64, 0, 12), OrganRig::controller(3, 11, 60, 13)});
    r.render(4096);
    return r.hash;
}

// Rapid notes past the held limit and the pool: stealing and forced ends.
uint64_t stealingScenario() {
    OrganRig host;
    Recorder r{host};
    quietManuals(host);
    host.setStep(param::kMnAtkRel, 62, 62);  // long releases fill the pool
    drawbars(host, param::kUpperDrawbars, {0, 0, 24, 12, 0, 0, 0, 0, 0});
    for (int round = 0; round < 6; ++round) {
        std::vector<Midi> burst;
        for (int i = 0; i < 8; ++i) {
            const int n = 40 + (round * 8 + i) % 40;
            burst.push_back(OrganRig::noteOn(1, n, 64 + i, i * 20));
            if (i % 3 == 0) burst.push_back(OrganRig::noteOff(1, n, i * 20 + 7));
        }
        host.send(burst);
        r.render(256);
    }
    r.render(4096);
    return r.hash;
}

const golden::Scenarios kScenarios = {
    {"chord", chordScenario},
    {"folded-split", foldedSplitScenario},
    {"lower-pedal", lowerPedalScenario},
    {"stealing", stealingScenario},
};

TEST(GoldenRenders, MatchTheCommittedHashesOnEveryPath) {
    golden::expectCommittedHashesOnEveryPath(kScenarios, VARNOXEL_GOLDEN_FILE);
}

}  // namespace
