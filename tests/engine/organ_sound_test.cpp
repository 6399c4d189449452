// The organ as a host hears it: notes, routing, controllers and outputs
// through the effect record.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine_parameters.h"
#include "tests/engine/organ_host.h"

namespace {

// All drawbars in, percussion and click off, crossover off; then only the
// drawbars a test pulls out sound.
class OrganSound : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 9; ++i) {
            host.setParameter(param::kUpperDrawbars + i, 0);
            host.setParameter(param::kLowerDrawbars + i, 0);
        }
        for (int i = 0; i < 6; ++i) host.setParameter(param::kPedalDrawbars + i, 0);
        for (int i : {param::kUPrcEnb, param::kLPrcEnb, param::kPPrcEnb, param::kUClckEnb, param::kLClckEnb,
                      param::kXOvrEnb, param::kVibMode, param::kUVelEnb, param::kLVelEnb, param::kPVelEnb})
            host.setParameter(i, 0);
        host.setParameter(param::kTune, 0.5f);       // 0 cents
        host.setParameter(param::kWhlMode, 0.75f);   // equal temperament, no fold
        host.setParameter(param::kDBHFTrm, 1.0f);
        host.renderBlocks(4096);  // the ramps settle
    }
    OrganHost host;
};

TEST_F(OrganSound, NoteA4OnTheH1DrawbarSoundsAt440Hz) {
    host.setParameter(param::kUpperDrawbars + 2, 1.0f);
    host.renderBlocks(4096);
    host.send({OrganHost::noteOn(1, 69)});
    const Block b = host.renderBlocks(16384);
    EXPECT_GT(rms(b.out[0], 4096), 0.01);
    EXPECT_NEAR(dominantFrequency(b.out[0], 44100, 440, 4096), 440.0, 0.05);
}

}  // namespace
