// The organ as a host hears it: pitch, routing, velocity, event timing,
// sustain, retrigger, reset, suspend, outputs and controller gains, all
// through the effect record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/organ_parameters.h"
#include "tests/support/organ_rig.h"
#include "tests/support/signal_measures.h"

namespace {

constexpr double kRate = 44100.0;

double wheelHz(int wheel) { return 440.0 * std::pow(2.0, (wheel - 57) / 12.0); }

// Effects off, equal temperament without folding, no trim: only the
// drawbars a test pulls out sound.
void plainOrgan(OrganRig& host) {
    for (int i = 0; i < 9; ++i) {
        host.setParameter(param::kUpperDrawbars + i, 0);
        host.setParameter(param::kLowerDrawbars + i, 0);
    }
    for (int i = 0; i < 6; ++i) host.setParameter(param::kPedalDrawbars + i, 0);
    for (int i : {param::kUPrcEnb, param::kLPrcEnb, param::kPPrcEnb, param::kUClckEnb, param::kLClckEnb,
                  param::kXOvrEnb, param::kVibMode, param::kUVelEnb, param::kLVelEnb, param::kPVelEnb})
        host.setParameter(i, 0);
    host.setStep(param::kTune, 31, 62);
    host.setStep(param::kWhlMode, 3, 4);
    host.setStep(param::kDBHFTrm, 62, 62);
}

// Upper S1 (16'), lower H8 (1'), pedal H1 (8'): each division recognisable
// by the pitch a key gives.
void distinctDivisions(OrganRig& host) {
    plainOrgan(host);
    host.setStep(param::kUpperDrawbars + 0, 24, 24);
    host.setStep(param::kLowerDrawbars + 8, 24, 24);
    host.setStep(param::kPedalDrawbars + 2, 24, 24);
    host.renderBlocks(2048);  // the ramps settle
}

// One note on a channel and the rendering that follows.
Block play(OrganRig& host, std::vector<Midi> events, int frames = 8192) {
    host.send(events);
    return host.renderBlocks(frames);
}

TEST(OrganPitch, A4OnTheH1DrawbarIs440HzAndFollowsTuneAndBend) {
    OrganRig host;
    plainOrgan(host);
    host.setStep(param::kUpperDrawbars + 2, 24, 24);
    host.renderBlocks(2048);
    Block b = play(host, {OrganRig::noteOn(1, 69)}, 16384);
    EXPECT_NEAR(dominantFrequency(b.out[0], kRate, 440, 4096), 440.0, 0.02);

    host.setStep(param::kTune, 62, 62);  // +62 cents
    b = host.renderBlocks(16384);
    EXPECT_NEAR(dominantFrequency(b.out[0], kRate, 456, 4096), 440.0 * std::pow(2.0, 62 / 1200.0), 0.03);

    host.setStep(param::kTune, 31, 62);
    host.send({{0, 0xE0, 0x7F, 0x7F}});  // full bend up: two semitones at the default wheel range
    b = host.renderBlocks(16384);
    EXPECT_NEAR(dominantFrequency(b.out[0], kRate, 494, 4096), 440.0 * 147123 / 131072, 0.03);
}

TEST(OrganRouting, DefaultChannelsPlayUpperLowerAndPedalAndChannelFourNothing) {
    OrganRig host;
    distinctDivisions(host);
    Block upper = play(host, {OrganRig::noteOn(1, 60)});
    EXPECT_NEAR(dominantFrequency(upper.out[0], kRate, wheelHz(36), 2048), wheelHz(36), 0.05);  // 16'
    EXPECT_EQ(peak(upper.out[2]), 0.0);
    host.send({OrganRig::noteOff(1, 60)});
    host.renderBlocks(4096);

    Block lower = play(host, {OrganRig::noteOn(2, 60)});
    EXPECT_NEAR(dominantFrequency(lower.out[0], kRate, wheelHz(84), 2048), wheelHz(84), 0.1);  // 1'
    host.send({OrganRig::noteOff(2, 60)});
    host.renderBlocks(4096);

    Block pedal = play(host, {OrganRig::noteOn(3, 36)});
    EXPECT_EQ(peak(pedal.out[0]), 0.0);
    EXPECT_NEAR(dominantFrequency(pedal.out[2], kRate, wheelHz(24), 2048), wheelHz(24), 0.05);
    host.send({OrganRig::noteOff(3, 36)});
    host.renderBlocks(4096);

    Block none = play(
        host, {OrganRig::noteOn(4, 60), OrganRig::controller(4, 7, 0), OrganRig::controller(4, 120, 0)});
    for (const auto& out : none.out) EXPECT_EQ(peak(out), 0.0);
    // ...and the controllers on channel 4 changed nothing either.
    Block again = play(host, {OrganRig::noteOn(1, 60)});
    EXPECT_GT(rms(again.out[0], 4096), 0.01);
}

// Which divisions a key of a channel sounds on: upper (16'), lower (1'),
// pedal (outputs 2 and 3).
struct Heard {
    bool upper;
    bool lower;
    bool pedal;
};

Heard hear(OrganRig& host, int channel, int key) {
    Block b = play(host, {OrganRig::noteOn(channel, key)});
    Heard h{};
    const double upperHz = wheelHz(key - 24);
    const double lowerHz = wheelHz(std::min(key + 24, 122));
    // The level at each division's pitch against the whole manual signal.
    auto share = [&](double hz) {
        std::vector<float> part(b.out[0].begin() + 4096, b.out[0].end());
        double c = 0, s = 0;
        for (std::size_t i = 0; i < part.size(); ++i) {
            c += part[i] * std::cos(2 * M_PI * hz * static_cast<double>(i) / kRate);
            s += part[i] * std::sin(2 * M_PI * hz * static_cast<double>(i) / kRate);
        }
        return std::sqrt(c * c + s * s) * 2 / static_cast<double>(part.size());
    };
    h.upper = share(upperHz) > 0.01;
    h.lower = share(lowerHz) > 0.01;
    h.pedal = rms(b.out[2], 4096) > 0.01;
    host.send({OrganRig::controller(1, 120, 0)});
    host.renderBlocks(1024);
    return h;
}

TEST(OrganRouting, SplitAndLinkSpreadNotesOverTheDivisions) {
    struct Case {
        const char* configuration;
        int channel;
        int key;
        Heard expected;
    };
    const Case cases[] = {
        // The split is raised to 45: 44 plays the pedals, 45 the upper manual.
        {"KbrdSplit 30\n", 1, 44, {false, false, true}},
        {"KbrdSplit 30\n", 1, 45, {true, false, false}},
        {"KbrdSplit 30\n", 2, 40, {false, true, false}},
        // A link without a split: the pedal channel sounds the lower manual too.
        {"KbrdLink 1\n", 3, 48, {false, true, true}},
        {"KbrdLink 1\n", 2, 48, {false, true, true}},
        {"KbrdLink 1\n", 1, 48, {true, false, false}},
        // Both: every channel is one keyboard.
        {"KbrdSplit 60\nKbrdLink 2\n", 2, 50, {false, true, true}},
        {"KbrdSplit 60\nKbrdLink 2\n", 2, 60, {true, false, false}},
        {"KbrdSplit 60\nKbrdLink 2\n", 3, 59, {false, true, true}},
        // Three channels made distinct: 5, then 6 and 7.
        {"UprChnl 5\nLwrChnl 5\nPdlChnl 5\n", 6, 50, {false, true, false}},
        {"UprChnl 5\nLwrChnl 5\nPdlChnl 5\n", 7, 50, {false, false, true}},
        {"UprChnl 5\nLwrChnl 5\nPdlChnl 5\n", 5, 50, {true, false, false}},
        // The lower channel pushed past 16 leaves the lower manual without a channel.
        {"UprChnl 16\nLwrChnl 16\nPdlChnl 1\n", 16, 50, {true, false, false}},
        {"UprChnl 16\nLwrChnl 16\nPdlChnl 1\n", 1, 50, {false, false, true}},
    };
    for (const Case& c : cases) {
        OrganRig host(44100.0f, 256, configurationOf(c.configuration));
        distinctDivisions(host);
        const Heard h = hear(host, c.channel, c.key);
        EXPECT_EQ(h.upper, c.expected.upper)
            << c.configuration << " channel " << c.channel << " key " << c.key;
        EXPECT_EQ(h.lower, c.expected.lower)
            << c.configuration << " channel " << c.channel << " key " << c.key;
        EXPECT_EQ(h.pedal, c.expected.pedal)
            << c.configuration << " channel " << c.channel << " key " << c.key;
    }
}

TEST(OrganRouting, PedalAndLowerTranspositionMoveKeysAndTheirNoteOffs) {
    OrganRig host(44100.0f, 256, configurationOf("PdlOfs 1\nLwrOfs -1\n"));
    distinctDivisions(host);
    Block pedal = play(host, {OrganRig::noteOn(3, 36)});
    EXPECT_NEAR(dominantFrequency(pedal.out[2], kRate, wheelHz(36), 2048), wheelHz(36), 0.05);  // key 48
    Block released = play(host, {OrganRig::noteOff(3, 36)}, 16384);
    EXPECT_EQ(peak(released.out[2], 8192), 0.0);
    Block outOfRange = play(host, {OrganRig::noteOn(3, 90)});  // key 102
    EXPECT_EQ(peak(outOfRange.out[2]), 0.0);

    Block lower = play(host, {OrganRig::noteOn(2, 72)});  // key 60: H8 is wheel 84
    EXPECT_NEAR(dominantFrequency(lower.out[0], kRate, wheelHz(84), 2048), wheelHz(84), 0.1);
    Block lowerOff = play(host, {OrganRig::noteOff(2, 72)}, 16384);
    EXPECT_EQ(peak(lowerOff.out[0], 8192), 0.0);
}

TEST(OrganVelocity, NominalVelocityIsUnityAndTheLawSpansPlus2ToMinus40Db) {
    auto level = [](bool sensitive, int velocity) {
        OrganRig host;
        plainOrgan(host);
        host.setStep(param::kUpperDrawbars + 2, 24, 24);
        host.setParameter(param::kUVelEnb, sensitive ? 1.0f : 0.0f);
        host.renderBlocks(2048);
        return play(host, {OrganRig::noteOn(1, 69, velocity)}).out[0];
    };
    const std::vector<float> unity = level(false, 100);
    EXPECT_EQ(level(true, 72), unity) << "the nominal velocity 72 is unity, sample for sample";
    EXPECT_NEAR(20 * std::log10(rms(level(true, 127), 4096) / rms(unity, 4096)), 2.0, 0.01);
    EXPECT_NEAR(20 * std::log10(rms(level(true, 1), 4096) / rms(unity, 4096)), -40.0 * 71 / 72, 0.01);
}

// The first frame of a block that carries sound.
int onset(const std::vector<float>& x) {
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f) return static_cast<int>(i);
    return -1;
}

TEST(OrganEvents, EachEventActsAtItsFrameWhereverItLies) {
    OrganRig host(44100.0f, 256);
    plainOrgan(host);
    host.setStep(param::kUpperDrawbars + 2, 24, 24);
    host.renderBlocks(2048);
    auto onsetOf = [&](int delta, int firstBlock, int secondBlock) {
        host.send({OrganRig::noteOn(1, 69, 100, delta)});
        const Block a = host.render(firstBlock);
        const Block b = host.render(secondBlock);
        host.send({OrganRig::controller(1, 120, 0)});
        host.render(256);
        const int inFirst = onset(a.out[0]);
        return inFirst >= 0 ? inFirst : firstBlock + onset(b.out[0]);
    };
    // The attack's first sample can round to zero: the onset lies at or
    // just after the event's frame.
    auto near = [](int actual, int frame) { return actual >= frame && actual <= frame + 2; };
    EXPECT_PRED2(near, onsetOf(0, 256, 256), 0);
    EXPECT_PRED2(near, onsetOf(100, 256, 256), 100);
    EXPECT_PRED2(near, onsetOf(255, 256, 256), 255);
    // Inside the announced size but beyond a short block: it falls due at
    // its frame of the next (longer) block.
    EXPECT_PRED2(near, onsetOf(200, 128, 256), 128 + 200);
    // Beyond the announced size: the announced block's last frame; before
    // the block: its first.
    EXPECT_PRED2(near, onsetOf(10000, 256, 256), 255);
    EXPECT_PRED2(near, onsetOf(-5, 256, 256), 0);
}

TEST(OrganEvents, EqualFramesActInArrivalOrder) {
    OrganRig host;
    plainOrgan(host);
    host.setStep(param::kUpperDrawbars + 2, 24, 24);
    host.renderBlocks(2048);
    // On then off at one frame: released before its envelope moved, the
    // voice ends at once and nothing sounds.
    Block onOff = play(host, {OrganRig::noteOn(1, 69, 100, 10), OrganRig::noteOff(1, 69, 10)}, 8192);
    EXPECT_EQ(peak(onOff.out[0]), 0.0);
    EXPECT_EQ(host.inspect().voices().totalHeld, 0);
    EXPECT_FALSE(host.inspect().wheels().anyActive());
    // Off then on: the note stays.
    Block offOn = play(host, {OrganRig::noteOff(1, 69, 10), OrganRig::noteOn(1, 69, 100, 10)}, 8192);
    EXPECT_GT(rms(offOn.out[0], 4096), 0.01);
}

TEST(OrganVoices, SustainHoldsReleasedKeysUntilThePedalRises) {
    OrganRig host;
    plainOrgan(host);
    host.setStep(param::kUpperDrawbars + 2, 24, 24);
    host.renderBlocks(2048);
    Block held =
        play(host,
             {OrganRig::noteOn(1, 69), OrganRig::controller(1, 64, 127, 5), OrganRig::noteOff(1, 69, 400)},
             16384);
    EXPECT_GT(rms(held.out[0], 12288), 0.01);
    Block lifted = play(host, {OrganRig::controller(1, 64, 0)}, 16384);
    EXPECT_EQ(peak(lifted.out[0], 8192), 0.0);
}

TEST(OrganVoices, RetriggerReleasesTheOldVoiceAndOneKeyUpTheNew) {
    OrganRig host;
    plainOrgan(host);
    host.setStep(param::kUpperDrawbars + 2, 24, 24);
    host.renderBlocks(2048);
    play(host, {OrganRig::noteOn(1, 69), OrganRig::noteOn(1, 69, 100, 300)}, 4096);
    OrganInspector organ = host.inspect();
    EXPECT_EQ(organ.voices().totalHeld, 1);
    EXPECT_EQ(organ.wheels().users[57], 0) << "the released voice has ended and let its wheel go";
    Block after = play(host, {OrganRig::noteOff(1, 69)}, 16384);
    EXPECT_EQ(peak(after.out[0], 8192), 0.0);
    EXPECT_EQ(organ.wheels().users[57], -1);
}

TEST(OrganVoices, ResetControllersSilenceTheNextSample) {
    for (int controller : {120, 121, 122}) {
        OrganRig host;
        plainOrgan(host);
        host.setStep(param::kUpperDrawbars + 2, 24, 24);
        host.renderBlocks(2048);
        play(host, {OrganRig::noteOn(1, 69), OrganRig::noteOn(3, 40)}, 4096);
        host.send({OrganRig::controller(1, controller, 0, 50)});
        const Block b = host.render(256);
        EXPECT_GT(peak(b.out[0]), 0.0) << controller;
        for (const auto& out : b.out) EXPECT_EQ(peak(out, 50), 0.0) << controller;
    }
}

TEST(OrganVoices, SuspendDropsQueuedEventsAndSilencesHeldNotes) {
    OrganRig host(44100.0f, 512);
    plainOrgan(host);
    host.setStep(param::kUpperDrawbars + 2, 24, 24);
    host.renderBlocks(2048);
    host.send({OrganRig::noteOn(1, 69)});
    host.render(256);
    host.send({OrganRig::noteOn(1, 72, 100, 400)});  // due after the coming suspend
    host.render(256);
    host.suspend();
    host.resume();
    const Block b = host.renderBlocks(8192);
    for (const auto& out : b.out) EXPECT_EQ(peak(out), 0.0);
    EXPECT_EQ(host.inspect().eventQueue().pending(), 0);
}

TEST(OrganOutputs, ManualsJoinedOrSplitByBandAndPedalsAlwaysTwice) {
    OrganRig host;
    plainOrgan(host);
    host.setStep(param::kUpperDrawbars + 2, 24, 24);  // H1
    host.setStep(param::kUpperDrawbars + 8, 24, 24);  // H8
    host.setStep(param::kPedalDrawbars + 2, 24, 24);
    host.renderBlocks(2048);
    Block joined = play(host, {OrganRig::noteOn(1, 60), OrganRig::noteOn(3, 40)});
    EXPECT_EQ(joined.out[0], joined.out[1]);
    EXPECT_EQ(joined.out[2], joined.out[3]);
    EXPECT_GT(rms(joined.out[2], 4096), 0.01);

    // Crossover at its lowest, wheel 46: H1 of key 60 (wheel 48) and H8
    // (wheel 84) are both high, H1 of key 48 (wheel 36) low.
    host.setParameter(param::kXOvrEnb, 1);
    host.setStep(param::kXOvrFreq, 0, 62);
    Block split = play(host, {OrganRig::controller(1, 120, 0), OrganRig::noteOn(1, 48, 100, 1)});
    EXPECT_NEAR(dominantFrequency(split.out[0], kRate, wheelHz(36), 2048), wheelHz(36), 0.05);
    EXPECT_NEAR(dominantFrequency(split.out[1], kRate, wheelHz(72), 2048), wheelHz(72), 0.1);
    EXPECT_EQ(split.out[2], split.out[3]);
}

TEST(OrganOutputs, VolumeAndExpressionAtZeroSilenceAfterTheRampAndAt127AreUnity) {
    for (int controller : {7, 11}) {
        OrganRig host;
        plainOrgan(host);
        host.setStep(param::kUpperDrawbars + 2, 24, 24);
        host.renderBlocks(2048);
        // Both start at 100/127; at 127 the master gain is unity.
        const Block start = play(host, {OrganRig::noteOn(1, 69)});
        host.send({OrganRig::controller(1, 7, 127), OrganRig::controller(1, 11, 127)});
        host.renderBlocks(4096);
        const Block full = host.renderBlocks(8192);
        const double startGain = (845466003.0 / 1073741824.0) * (845466003.0 / 1073741824.0);
        EXPECT_NEAR(rms(full.out[0]) / rms(start.out[0], 4096), 1 / startGain, 0.005);
        const Block silenced = play(host, {OrganRig::controller(1, controller, 0)}, 16384);
        EXPECT_GT(peak(silenced.out[0]), 0.0) << "the ramp takes its time";
        EXPECT_EQ(peak(silenced.out[0], 8192), 0.0) << controller;
    }
}

TEST(OrganOutputs, RenderingOverwritesWhatTheBuffersHeldAndZeroFramesWriteNothing) {
    OrganRig a;
    OrganRig b;
    for (OrganRig* h : {&a, &b}) {
        plainOrgan(*h);
        h->setStep(param::kUpperDrawbars + 2, 24, 24);
        h->send({OrganRig::noteOn(1, 69), OrganRig::noteOn(3, 38)});
    }
    std::vector<float> bufA[4], bufB[4];
    float* outA[4];
    float* outB[4];
    for (int c = 0; c < 4; ++c) {
        bufA[c].assign(512, 0.5f);
        bufB[c].assign(512, -3.0f);
        outA[c] = bufA[c].data();
        outB[c] = bufB[c].data();
    }
    a.organ().render(outA, 512);
    b.organ().render(outB, 512);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(bufA[c], bufB[c]) << "channel " << c;

    for (int c = 0; c < 4; ++c) bufA[c].assign(512, 0.25f);
    a.organ().render(outA, 0);
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(std::all_of(bufA[c].begin(), bufA[c].end(), [](float x) { return x == 0.25f; }));
}

TEST(OrganOutputs, ABlockLongerThanAnnouncedRendersInPiecesLikeShortBlocks) {
    // The same events rendered as one block of 3000 frames (announced 256)
    // and as announced blocks: the same samples.
    auto render = [](bool oneBlock) {
        OrganRig host(44100.0f, 256);
        plainOrgan(host);
        host.setStep(param::kUpperDrawbars + 2, 24, 24);
        host.renderBlocks(2048);
        host.send({OrganRig::noteOn(1, 69, 100, 10), OrganRig::noteOn(1, 76, 100, 200)});
        return oneBlock ? host.render(3000) : host.renderBlocks(3000);
    };
    const Block whole = render(true);
    const Block pieces = render(false);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(whole.out[c], pieces.out[c]) << "channel " << c;
}

}  // namespace
