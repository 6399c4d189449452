// The engine's own bookkeeping, looked at from inside: buffers and rates,
// voice stealing and the pool, wheel reference counts, the ramp bank.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "engine/coefficients.h"
#include "engine/control_ramps.h"
#include "engine/organ_parameters.h"
#include "engine/output_conversion.h"
#include "engine/setup_tables.h"
#include "engine/vector_unit.h"
#include "tests/support/organ_rig.h"
#include "tests/support/signal_measures.h"

namespace {

// The sizes are powers of two. At 44100 Hz the delay needs 2117 entries beyond the block, so 2117
// + 1024 = 3141 rounds up to 4096, which is 2^12 and gives the 12 delay bits.
TEST(EngineSetup, BuffersFollowRateAndBlockSizeAndOnlyGrow) {
    OrganRig host(44100.0f, 1024);
    OrganInspector organ = host.inspect();
    EXPECT_EQ(organ.delayBits(), 12);
    EXPECT_EQ(organ.delayLines().size, 4096u);
    EXPECT_EQ(organ.blockBufferSize(), 1024);

    // Comparing the address as well as the size shows that the smaller block caused no new
    // allocation, which an equal size alone would not prove.
    const fx::DelayEntry* line = organ.delayLines().low;
    host.suspend();
    host.setBlockSize(64);  // smaller: the larger buffers stay
    EXPECT_EQ(organ.delayLines().low, line);
    EXPECT_EQ(organ.blockBufferSize(), 1024);
    host.setBlockSize(5000);  // larger: replaced
    EXPECT_EQ(organ.blockBufferSize(), 8192);
    EXPECT_EQ(organ.delayLines().size, 8192u);  // 2117 + 5000 entries round up to 2^13
    // For 5000 the horizon stays at 8193, and for 9000 it becomes 9001, one more than the block.
    // The horizon thus follows the block size only once that exceeds its floor.
    EXPECT_EQ(organ.eventHorizon(), 8193u) << "5000 is below the horizon";
    host.setBlockSize(9000);
    EXPECT_EQ(organ.eventHorizon(), 9001u);
    host.setBlockSize(50000000);  // taken as 2^20
    EXPECT_EQ(host.organ().blockSize(), 1048576);
    EXPECT_EQ(organ.blockBufferSize(), 1048576);
    host.setBlockSize(0);  // no block: nothing changes
    host.setBlockSize(-7);
    EXPECT_EQ(host.organ().blockSize(), 1048576);
    host.resume();
}

// A refused rate must leave the ramp rate derived from it alone as well as the stored rate, so
// both are checked after each attempt.
TEST(EngineSetup, UnusableSampleRatesChangeNothing) {
    OrganRig host(48000.0f, 256);
    OrganInspector organ = host.inspect();
    const int32_t rate = organ.ramps().rateQ30;
    host.suspend();
    // The value just past the upper limit stands beside the special ones. NaN compares false with
    // everything, so a test that only looks for rates too low or too high would let it through.
    for (float bad : {0.0f, -44100.0f, 768001.0f, std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::quiet_NaN()}) {
        host.setSampleRate(bad);
        EXPECT_EQ(host.organ().sampleRate(), 48000.0f) << bad;
        EXPECT_EQ(organ.ramps().rateQ30, rate) << bad;
    }
    // The limit itself is accepted: 768000 is taken where 768001 was refused.
    host.setSampleRate(768000.0f);
    EXPECT_EQ(host.organ().sampleRate(), 768000.0f);
    host.setSampleRate(44100.0f);
    // 4869577 is 2^30 / 220.5 rounded down. A ramp moves by this Q30 fraction of its distance at
    // each tick and so arrives on tick 221.
    EXPECT_EQ(organ.ramps().rateQ30, 4869577);  // ZipperMS 100 at 44100 Hz
    host.resume();
}

// Upper H1 only, velocity off, effects off.
void plainUpper(OrganRig& host) {
    for (int i = 0; i < 9; ++i) host.setParameter(param::kUpperDrawbars + i, i == 2 ? 1.0f : 0.0f);
    for (int i : {param::kUPrcEnb, param::kUClckEnb, param::kVibMode}) host.setParameter(i, 0);
}

// Four pedal and ten manual keys fill the limit of 14 held voices. One more manual key must push a
// voice into release, and the choice has to pass over the pedals although they are older.
TEST(EngineVoices, TheFifteenthHeldKeyReleasesTheOldestHeldManualVoiceNeverAPedal) {
    OrganRig host;
    plainUpper(host);
    OrganInspector organ = host.inspect();
    std::vector<Midi> keys;
    // The pedals start first so that they are the oldest voices. A choice by age alone would then
    // release pedal key 30 and fail the checks below.
    for (int i = 0; i < 4; ++i) keys.push_back(OrganRig::noteOn(3, 30 + i, 100, i));  // pedals first
    for (int i = 0; i < 10; ++i) keys.push_back(OrganRig::noteOn(1, 50 + i, 100, 10 + i));
    host.send(keys);
    host.renderBlocks(2048);  // every attack done: the held list in the order the attacks ended
    EXPECT_EQ(organ.voices().totalHeld, 14);
    host.send({OrganRig::noteOn(1, 70)});
    host.render(64);
    EXPECT_EQ(organ.voices().totalHeld, 14);
    // A key slot drops its pointer when its voice goes into release, so null here means that the
    // key no longer holds a voice, even if the sound is still fading.
    EXPECT_EQ(organ.keySlot(50).voice[0], nullptr) << "the oldest manual voice went into release";
    EXPECT_NE(organ.keySlot(51).voice[0], nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_NE(organ.keySlot(30 + i).voice[2], nullptr) << "pedal " << i;
    EXPECT_EQ(organ.voices().heldCount[2], 4);
}

TEST(EngineVoices, AVoiceStartWithThePoolInUseEndsTheOldestReleasingVoice) {
    OrganRig host;
    plainUpper(host);
    host.setStep(param::kMnAtkRel, 62, 62);  // 15 ms releases
    OrganInspector organ = host.inspect();
    // Fourteen keys held to the end of their attack and released together
    // (each release now lasts as long as its attack); seventeen pedal keys
    // and one more manual key held: all 32 voices sound.
    std::vector<Midi> first, second;
    for (int i = 0; i < 14; ++i) first.push_back(OrganRig::noteOn(1, 40 + i));
    host.send(first);
    // The attacks must be over before the keys go up, because the length of a release follows its
    // attack. Releases cut short would free voices before the pool is full.
    host.render(1024);
    for (int i = 0; i < 14; ++i) second.push_back(OrganRig::noteOff(1, 40 + i));
    for (int i = 0; i < 17; ++i) second.push_back(OrganRig::noteOn(3, 30 + i));
    second.push_back(OrganRig::noteOn(1, 60));
    host.send(second);
    // Sixteen samples are enough to start the new voices and far too few to end a 15 ms release,
    // so 14 releasing, 17 pedal and 1 manual voice make up the full 32.
    host.render(16);
    EXPECT_TRUE(organ.voices().free.empty());
    // Releases join the list at its tail, so the head is the voice released first, that of note
    // 40. Its address is kept to recognise the same voice after it has been reused.
    const Voice* oldest = organ.voices().manual.release.head();
    ASSERT_NE(oldest, nullptr);
    EXPECT_EQ(oldest->note, 40);
    host.send({OrganRig::noteOn(1, 80)});
    host.render(1);
    EXPECT_EQ(organ.keySlot(80).voice[0], oldest) << "the oldest releasing voice was taken";
    // Each voice belongs to exactly one of these seven lists. A voice dropped during the steal
    // would make the sum 31, and one linked twice would raise it above 32.
    int voices = 0;
    for (IntrusiveList<Voice>* list :
         {&organ.voices().manual.attack, &organ.voices().manual.held, &organ.voices().manual.release, &organ.voices().pedal.attack, &organ.voices().pedal.held,
          &organ.voices().pedal.release, &organ.voices().free})
        for (ListLink* l = list->first(); l != list->end(); l = l->next) ++voices;
    EXPECT_EQ(voices, 32) << "no voice lost or doubled";

    // 32 pedal keys held leave no voice to take: the 33rd is not played.
    OrganRig pedals;
    std::vector<Midi> held;
    // The notes run from 30 to 62. Pedal voices are not released by the limit of 14 held keys, so
    // they go on until the pool of 32 is used up and note 62 finds nothing to take.
    for (int i = 0; i < 33; ++i) held.push_back(OrganRig::noteOn(3, 30 + i));
    pedals.send(held);
    pedals.render(64);
    EXPECT_EQ(pedals.inspect().voices().totalHeld, 32);
    EXPECT_EQ(pedals.inspect().keySlot(62).voice[2], nullptr);
}

// Sounding voices hold references to the wheels that were mapped when they started. If a release
// looked its wheels up in the new map, it would let go of wheels it had not taken and leave the
// old ones in use.
TEST(EngineVoices, AWheelSetChangeWhileKeysSoundKeepsTheReferenceCountsBalanced) {
    OrganRig host;
    for (int i = 0; i < 9; ++i) host.setParameter(param::kUpperDrawbars + i, 1.0f);
    OrganInspector organ = host.inspect();
    host.setStep(param::kWhlMode, 3, 4);  // fold at 123
    host.send({OrganRig::noteOn(1, 98), OrganRig::noteOn(1, 90), OrganRig::noteOn(2, 98)});
    host.render(256);
    host.setStep(param::kWhlMode, 0, 4);  // fold at 102: the key map changes under the voices
    host.render(256);
    // Key 98 is still down here, so its old references must be given back by the old map while the
    // new ones are taken by the new map. Key 90 only releases, across the same change.
    host.send({OrganRig::noteOn(1, 98), OrganRig::noteOff(1, 90)});  // retrigger under the new map
    host.render(256);
    host.send({OrganRig::noteOff(1, 98), OrganRig::noteOff(2, 98)});
    host.renderBlocks(8192);
    EXPECT_FALSE(organ.wheels().anyActive());
    // An idle wheel has the count -1. The exact comparison catches both errors: a reference never
    // given back leaves a higher count, and one given back twice a lower one.
    for (int w = 0; w < wheel::kCount; ++w) EXPECT_EQ(organ.wheels().users[w], -1) << "wheel " << w;
}

// The ramp bank against a literal model: every finished ramp goes back into
// the list at its scan and out again at the next tick.
struct LiteralRamps {
    // A ramp has two separate flags: enabled says that it has been armed, inList that ticks move
    // it. Finishing clears only inList, so the next scan that reaches the ramp lists it again,
    // even with no distance left.
    struct R {
        bool inList = false, enabled = false;
        int32_t current = 0, target = 0, step = 0;
    } r[ramp::kCount];
    std::vector<int> list;
    int cursor = 0;
    int32_t rate = 0;
    // The step is fixed here as a share of the distance from the present value. A ramp already in
    // the list changes course at the next tick, while one outside it waits for a scan. With the
    // test's rate, a distance of 1000000000 gives a step of about 45351470, which reaches the
    // target on tick 23.
    void arm(int i, int32_t target) {
        r[i].target = target;
        r[i].step = fx::mulQ30(fx::wrapSub(target, r[i].current), rate);
        r[i].enabled = true;
    }
    void tick() {
        std::vector<int> keep;
        for (int i : list) {
            R& x = r[i];
            x.current = fx::wrapAdd(x.current, x.step);
            // The direction comes from the sign of the step. A zero step takes the upward branch,
            // so a ramp armed at its own target finishes on its first tick. The assignment below
            // removes any overshoot.
            if (x.step < 0 ? x.current <= x.target : x.current >= x.target) {
                x.current = x.target;
                x.inList = false;
            } else {
                keep.push_back(i);
            }
        }
        list = keep;
    }
    void scan() {
        for (int k = 0; k < ramp::kScanWidth; ++k) {
            // The check for membership keeps a ramp from being listed twice, which would move it
            // two steps in one tick.
            if (r[cursor].enabled && !r[cursor].inList) {
                r[cursor].inList = true;
                list.push_back(cursor);
            }
            // The cursor moves on whether or not the entry was armed, so with 35 ramps and five
            // entries a scan, seven scans visit each ramp once.
            cursor = (cursor + 1) % ramp::kCount;
        }
    }
    // The step and the list stay as they are. A ramp in motion adds its old step once more at the
    // next tick, passes the target that now equals its value, and is put back on it.
    void set(int i, int32_t value) { r[i].current = r[i].target = value; }
    void setTarget(int i, int32_t target) { r[i].target = target; }
    // Besides jumping to the targets this disarms the ramps and returns the cursor to entry 0, so
    // later scans find nothing until something is armed again.
    void snapAll() {
        for (R& x : r) {
            x.current = x.target;
            x.inList = x.enabled = false;
        }
        list.clear();
        cursor = 0;
    }
};

TEST(EngineRamps, TheBankMovesEveryValueAsTheLiteralListWould) {
    RampBank bank;
    LiteralRamps model;
    bank.clearAll();
    bank.rateQ30 = model.rate =
        48695770;  // a tenth of the smoothing time, so that ramps finish within the run
    // The standard fixes the output of mt19937 for a given seed, and the plain remainders below
    // avoid the library distributions, whose results may differ between implementations. A failure
    // therefore repeats at the same counter.
    std::mt19937 random(7);
    int settledSamples = 0;
    // Long quiet stretches between bursts of changes, so that runs of idle
    // visits, re-arms of idle members and snaps mid-ramp all occur.
    for (uint32_t counter = 1; counter < 200000; ++counter) {
        // Two of every three stretches of 4096 steps are bursts, where 4 in 23 draws pick one of
        // the changes below. In the third, only 4 in 4001 do, which leaves the ramps time to
        // settle.
        const bool burst = (counter / 4096) % 3 != 2;
        const uint32_t pick = random() % (burst ? 23 : 4001);
        const int i = static_cast<int>(random() % ramp::kCount);
        const int32_t value = static_cast<int32_t>(random() % 2000000000) - 1000000000;
        if (pick == 0) {
            bank.arm(i, value);
            model.arm(i, value);
        } else if (pick == 1 && random() % 4 == 0) {
            // The same target again: armed without a distance to cover.
            bank.arm(i, bank.current(i));
            model.arm(i, model.r[i].current);
        } else if (pick == 2 && random() % 8 == 0) {
            bank.set(i, value);
            model.set(i, value);
        } else if (pick == 3 && random() % 64 == 0) {
            // As at construction: a target no scan visits before the snap.
            const bool snap = model.r[i].enabled || random() % 2 == 0;
            // An armed ramp given a new target would still move by its old step, so its change is
            // always followed by a snap. An unarmed ramp is not put in the list and may keep the
            // pending target.
            bank.setTarget(i, value);
            model.setTarget(i, value);
            if (snap) {
                bank.snapAll();
                model.snapAll();
            }
        }
        // This is read before the tick, as it makes a promise about it: each armed ramp is on its
        // target, so the tick below must move nothing. The test does not require the bank to
        // report settling as early as it could.
        const bool settled = bank.settled();
        settledSamples += settled;
        if (settled) {
            for (const LiteralRamps::R& x : model.r)
                ASSERT_TRUE(!x.enabled || x.current == x.target)
                    << "settled with a distance left at " << counter;
        }
        // Ticks fall on even counters and scans on 1, 9, 17 and so on. The two never share a step,
        // and four ticks run between scans.
        if ((counter & 1) == 0) {
            int32_t before[ramp::kCount];
            for (int k = 0; k < ramp::kCount; ++k) before[k] = model.r[k].current;
            // The result is one-sided. False must mean that no value moved, while true without a
            // movement is allowed.
            const bool mayHaveChanged = bank.tick();
            model.tick();
            if (!mayHaveChanged || settled) {
                for (int k = 0; k < ramp::kCount; ++k)
                    ASSERT_EQ(model.r[k].current, before[k]) << "a tick that moved nothing moved ramp " << k;
            }
        } else if ((counter & 7) == 1) {
            bank.scan();
            model.scan();
            ASSERT_EQ(bank.scanCursor(), model.cursor);
        }
        for (int k = 0; k < ramp::kCount; ++k) {
            ASSERT_EQ(bank.current(k), model.r[k].current) << "ramp " << k << " at " << counter;
            // The bank gives out its current values a second way, as an array, which must stay
            // equal to the single reads after every kind of change.
            ASSERT_EQ(bank.wideCurrents()[k], model.r[k].current);
            ASSERT_EQ(bank.isActive(k), model.r[k].inList) << "ramp " << k << " at " << counter;
        }
        ASSERT_EQ(bank.anyActive(), !model.list.empty()) << counter;
    }
    // Without this count the checks on a settled bank could pass by never running.
    EXPECT_GT(settledSamples, 10000) << "the quiet stretches settle the bank";
}

// Without a turning wheel the render skips idle stretches of the controls;
// with a held note it steps every sample. Both must reach the hand-over at
// the same samples with the same ramps, whatever arms them in between: the
// hand-over itself, or controllers between pieces of a block.
TEST(EngineRamps, SilentStretchesMoveTheControlsAsSoundingOnesDo) {
    // This is the whole visible state of the controls at one hand-over. The defaulted comparison
    // covers each array element, so one differing ramp makes two snapshots unequal.
    struct Snapshot {
        uint32_t counter;
        int cursor;
        int32_t current[ramp::kCount];
        bool active[ramp::kCount];
        bool operator==(const Snapshot&) const = default;
    };
    OrganRig silent, sounding;
    sounding.send({OrganRig::noteOn(1, 60)});
    sounding.render(64);
    // The silent rig renders the same 64 samples, so both sample counters agree before the
    // recording starts.
    silent.render(64);
    std::vector<Snapshot> seen[2];
    OrganRig* rigs[2] = {&silent, &sounding};
    for (int k = 0; k < 2; ++k) {
        OrganRig& rig = *rigs[k];
        // Each rig gets its own log and its own count n, starting from zero. The changes below
        // depend only on n, so both rigs receive the same ones at the same hand-over.
        rig.onHandOver = [&rig, &log = seen[k], n = 0]() mutable {
            Snapshot s{};
            OrganInspector o = rig.inspect();
            s.counter = o.sampleCounter();
            s.cursor = o.ramps().scanCursor();
            for (int i = 0; i < ramp::kCount; ++i) {
                s.current[i] = o.ramps().current(i);
                s.active[i] = o.ramps().isActive(i);
            }
            log.push_back(s);
            // Now and then a change lands here, mid-stretch.
            if (++n % 37 == 0) rig.setStep(param::kUpperDrawbars + n % 9, (n / 37) % 9, 8);
            // The snapshot is stored before the changes, so they show from the next one on. At n =
            // 91 the value becomes step 1 of 62.
            if (n % 91 == 0) rig.setStep(param::kVibMix, (n / 91) % 63, 62);
        };
    }
    std::mt19937 random(11);
    for (int block = 0; block < 400; ++block) {
        // Lengths from 1 to 300 let blocks end at any point between two hand-overs. The random
        // values are drawn once per block and used for both rigs.
        const int frames = 1 + static_cast<int>(random() % 300);
        std::vector<Midi> events;
        if (random() % 3 == 0) {
            const int frame = static_cast<int>(random() % static_cast<uint32_t>(frames));
            events.push_back(OrganRig::controller(1, 11, static_cast<int>(random() % 128), frame));
        }
        for (OrganRig* rig : rigs) {
            rig->send(events);
            rig->render(frames);
        }
        ASSERT_TRUE(silent.inspect().wheels().anyActive() == false &&
                    sounding.inspect().wheels().anyActive());
    }
    // 400 blocks of about 150 frames give some 60000 samples, or about 7500 hand-overs at one
    // every eight samples.
    ASSERT_GT(seen[0].size(), 5000u);
    ASSERT_EQ(seen[0].size(), seen[1].size());
    for (std::size_t i = 0; i < seen[0].size(); ++i) {
        ASSERT_EQ(seen[0][i].counter % 8, 1u) << "hand-over " << i;
        if (i > 0) {
            ASSERT_EQ(seen[0][i].counter, seen[0][i - 1].counter + 8) << "hand-over " << i;
        }
        ASSERT_TRUE(seen[0][i] == seen[1][i]) << "hand-over " << i << " at sample " << seen[0][i].counter;
    }
    for (int i = 0; i < ramp::kCount; ++i) {
        EXPECT_EQ(silent.inspect().ramps().current(i), sounding.inspect().ramps().current(i)) << i;
        EXPECT_EQ(silent.inspect().ramps().isActive(i), sounding.inspect().ramps().isActive(i)) << i;
    }
}

TEST(EngineRamps, ScansStartAtTheFirstEntryAndVisitFiveAtATime) {
    RampBank bank;
    bank.clearAll();
    bank.rateQ30 = 4869577;
    for (int i = 0; i < ramp::kCount; ++i) bank.arm(i, 1000000);
    bank.scan();
    for (int i = 0; i < ramp::kCount; ++i) EXPECT_EQ(bank.isActive(i), i < 5) << i;
    EXPECT_EQ(bank.scanCursor(), 5);
    // With the first scan these make seven, and 7 * 5 = 35 brings the cursor exactly back to the
    // start.
    for (int k = 0; k < 6; ++k) bank.scan();
    EXPECT_EQ(bank.scanCursor(), 0) << "wrapped after entry 34";
    bank.snapAll();
    for (int i = 0; i < ramp::kCount; ++i) {
        EXPECT_FALSE(bank.isActive(i));
        EXPECT_EQ(bank.current(i), 1000000);
    }
    bank.scan();
    EXPECT_FALSE(bank.isActive(0)) << "a snap disarms";
}

// The eight-wide conversions against the portable ones, bit for bit: sums
// at and past the 32-bit limits, counts that end mid-vector, odd gains.
TEST(EngineOutput, VectorAndPortableConversionsGiveTheSameFloats) {
#ifdef VARNOXEL_VECTOR_PATH
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no vector unit on this processor";
#else
    GTEST_SKIP() << "no vector path on this processor";
#endif
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    // 16777217 is 2^24 + 1, the first whole number a float cannot hold, so it shows whether both
    // paths round alike.
    const int32_t edges[] = {0,        1,       -1,         kMax,     kMin,     kMax - 1,
                             kMin + 1, 1 << 30, -(1 << 30), 16777217, -16777217};
    std::mt19937 random(44);
    for (int trial = 0; trial < 60; ++trial) {
        // Counts from 0 to 69 include an empty run, runs shorter than one vector, and longer ones
        // that leave a remainder for the end.
        const int32_t count = static_cast<int32_t>(random() % 70);
        const float gain = trial == 0 ? 1.0f : std::ldexp(static_cast<float>(random() % 100000 + 1), -40);
        std::vector<int32_t> in[3];
        for (std::vector<int32_t>& v : in) {
            v.resize(static_cast<size_t>(count));
            for (int32_t& x : v)
                x = random() % 3 == 0 ? edges[random() % std::size(edges)] : static_cast<int32_t>(random());
        }
        for (int routine = 0; routine < 3; ++routine) {
            std::vector<float> out[2][2];
            for (int vector = 0; vector < 2; ++vector) {
                // One entry more than the count is filled with -7 as a guard, so that a write past
                // the end can be seen.
                for (std::vector<float>& o : out[vector]) o.assign(static_cast<size_t>(count) + 1, -7.0f);
                float* a = out[vector][0].data();
                float* b = out[vector][1].data();
                if (routine == 0)
                    output::joinBands(a, b, in[0].data(), in[1].data(), count, gain, vector != 0);
                if (routine == 1)
                    output::splitBands(a, b, in[0].data(), in[1].data(), count, gain, vector != 0);
                if (routine == 2) output::convertPedal(a, b, in[2].data(), count, gain, vector != 0);
            }
            for (int k = 0; k < 2; ++k) {
                // Comparing bytes also tells 0.0 from -0.0, which compare equal as floats. The
                // size includes the guard entry, so both paths must agree on that too.
                ASSERT_EQ(std::memcmp(out[0][k].data(), out[1][k].data(), out[0][k].size() * sizeof(float)),
                          0)
                    << "routine " << routine << " output " << k << " trial " << trial << " count " << count;
            }
            EXPECT_EQ(out[0][0][static_cast<size_t>(count)], -7.0f) << "wrote past the count";
        }
    }
    // Eight sums past the limits on both paths: they stop there.
    const int32_t low[8] = {kMax, kMin, kMax, kMin, kMax - 5, kMin + 5, 7, -7};
    // Even places go over the upper limit and odd ones under the lower: kMax - 5 + 6 is one too
    // many, kMin + 5 - 6 one too few. Sums that wrapped would come out with the wrong sign or far
    // from the limit.
    const int32_t high[8] = {1, -1, kMax, kMin, 6, -6, kMax, kMin};
    for (bool vector : {false, true}) {
        float a[8], b[8];
        output::joinBands(a, b, low, high, 8, 1.0f, vector);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(a[i], i % 2 == 0 ? static_cast<float>(kMax) : static_cast<float>(kMin)) << i;
    }
}

TEST(EngineWheels, VectorAndPortableAdvanceGiveTheSameSamples) {
    SineEntry table[kSineTableSize];
    tables::buildSineTable(table);
    ToneWheelBank vector;
    // The order matters: the first bank is built while the vector unit can still be chosen, the
    // second after it has been turned off.
    vector_unit::disableForTests();
    ToneWheelBank portable;
    std::mt19937 random(3);
    uint32_t increments[wheel::kCount];
    int32_t levels[wheel::kCount];
    for (int w = 0; w < wheel::kCount; ++w) {
        increments[w] = random() % 20000000;
        levels[w] = static_cast<int32_t>(random() % 1073741824);
    }
    for (ToneWheelBank* bank : {&vector, &portable}) {
        bank->setIncrements(increments);
        bank->setLevels(levels);
        // The stride takes wheels 0, 1, 3, 4, 6, 7 and so on, leaving every third one idle. Taken
        // and idle wheels thus lie side by side within a vector. Wheel 30, released later, is
        // among those taken.
        for (int w = 0; w < wheel::kCount; w += 1 + w % 3) bank->acquire(w);
    }
    for (int n = 0; n < 5000; ++n) {
        // The first half runs at a constant m. In the second, m changes at every sample, by up to
        // 1248 above the base.
        const uint32_t m = n < 2500 ? 131072 : 131072 + (n % 97) * 13;
        vector.advance(m, table);
        portable.advancePortable(m, table);
        if (n == 1000)
            for (ToneWheelBank* bank : {&vector, &portable}) bank->release(30);
        for (int w = 0; w < wheel::kCount; ++w)
            ASSERT_EQ(vector.sample[w], portable.sample[w]) << w << " at " << n;
    }
    for (int w = 0; w < wheel::kCount; ++w) EXPECT_EQ(vector.phase(w), portable.phase(w));
}

// A run of 1..8 samples at once gives each wheel's samples and phase of as
// many single steps, on both paths, through pitch changes and wheels taken
// and let go between runs. Steps reach the top of the 64-bit phase, so the
// multiples of a step wrap as the repeated sums do.
TEST(EngineWheels, ARunGivesTheSamplesAndPhasesOfItsSingleSteps) {
    SineEntry table[kSineTableSize];
    tables::buildSineTable(table);
    ToneWheelBank vector;
    vector_unit::disableForTests();
    ToneWheelBank portable;
    ToneWheelBank single;
    std::mt19937 random(11);
    uint32_t increments[wheel::kCount];
    int32_t levels[wheel::kCount];
    for (int w = 0; w < wheel::kCount; ++w) {
        // Every fifth wheel draws from the full 32-bit range, so that its phase wraps often; the
        // others stay below 20000000.
        increments[w] = w % 5 == 0 ? static_cast<uint32_t>(random()) : random() % 20000000;
        levels[w] = static_cast<int32_t>(random());
    }
    ToneWheelBank* banks[] = {&vector, &portable, &single};
    for (ToneWheelBank* bank : banks) {
        bank->setIncrements(increments);
        bank->setLevels(levels);
        for (int w = 0; w < wheel::kCount; w += 1 + w % 4) bank->acquire(w);
    }
    for (int n = 0; n < 3000; ++n) {
        // As 5 and 8 share no factor, each group of eight runs uses every length once: 1, 6, 3, 8,
        // 5, 2, 7, 4 for the first group. The term n / 8 shifts that order from group to group.
        const int length = 1 + (n * 5 + n / 8) % wheel::kRun;
        const uint32_t m = 131072 + (n / 40) * 977 * (n % 3 == 0 ? 1 : 300);
        vector.advanceRun(m, table, length);
        portable.advanceRunPortable(m, table, length);
        for (int i = 0; i < length; ++i) {
            single.advancePortable(m, table);
            for (int w = 0; w < wheel::kCount; ++w) {
                // Samples are compared only for wheels in use. The phases at the end are compared
                // for idle wheels too.
                if (single.users[w] < 0) continue;
                ASSERT_EQ(vector.runSample[w][i], single.sample[w]) << w << " in run " << n << " sample " << i;
                ASSERT_EQ(portable.runSample[w][i], single.sample[w]) << w << " in run " << n << " sample " << i;
            }
        }
        if (n % 250 == 100) {
            const int w = static_cast<int>(random() % wheel::kCount);
            // Whether the wheel is idle is read once, before any bank changes, so all three banks
            // take the same action.
            const bool idle = single.users[w] < 0;
            for (ToneWheelBank* bank : banks) idle ? bank->acquire(w) : bank->release(w);
        }
    }
    for (int w = 0; w < wheel::kCount; ++w) {
        EXPECT_EQ(vector.phase(w), single.phase(w)) << w;
        EXPECT_EQ(portable.phase(w), single.phase(w)) << w;
    }
}

}  // namespace

namespace {

// The values the display shows and the ones the engine computes its words
// from come from one formula each: they agree at every step.
TEST(EngineSetup, TheEngineWorksFromTheValuesTheDisplayShows) {
    OrganRig host;
    struct Row {
        int index;
        int32_t (*shown)(int);
    };
    const Row rows[] = {
        {param::kUPrcDcy1, coeff::percussionDecayShown},
        {param::kPPrcDcy1, coeff::percussionDecayShown},
        {param::kVibMix, coeff::vibMixShown},
        {param::kVibSpeed, coeff::vibSpeedShown},
        {param::kVibDepth, coeff::vibDepthShown},
        {param::kVibDelay, coeff::vibDelayShown},
        {param::kMnAtkRel, coeff::manualAttackShown},
        {param::kPAtkRel, coeff::pedalAttackShown},
        {param::kClickFrq, coeff::clickFrequencyShown},
        {param::kClickAux, coeff::clickAuxShown},
        {param::kXOvrFreq, coeff::crossoverShown},
        {param::kDBHFTrm, coeff::drawbarTrimShown},
        {param::kTune, coeff::tuneShown},
    };
    // Each parameter is set to all 63 steps from 0 to 62, and the value read through the rig is
    // compared with the formula called directly.
    for (const Row& row : rows)
        for (int s = 0; s <= 62; ++s) {
            host.setStep(row.index, s, 62);
            ASSERT_EQ(host.shown(row.index), row.shown(s))
                << "parameter " << row.index << " step " << s;
        }
}

}  // namespace

// The render in runs mixes every voice with the vector unit or with the
// portable loops: both must give the same samples for every form of mix
// (every count of low-band wheels, and folded keys), with every drawbar out,
// the crossover off and across its range, and voices attacking, held and
// releasing. The test checks that its keys reach every form.
TEST(EngineRuns, VectorAndPortableMixesGiveTheSameSamples) {
    if (!vectorUnitAvailable()) GTEST_SKIP() << "no vector unit: only the portable path runs here";
    struct Registration {
        int wheelSet;       // step of 4
        int crossoverStep;  // -1: crossover off
    };
    std::vector<Registration> cases = {{2, -1}};
    const int top = param::highestStep(param::kXOvrFreq);
    // Nine crossover positions from the lowest step to the highest, for each of three wheel sets,
    // join the case without crossover: 28 registrations in all.
    for (int wheelSet : {0, 3, 4})
        for (int q = 0; q <= 8; ++q) cases.push_back({wheelSet, top * q / 8});
    const std::vector<Midi> keysDown = {
        OrganRig::noteOn(1, 36),     OrganRig::noteOn(1, 55),       OrganRig::noteOn(1, 67),
        OrganRig::noteOn(1, 79),     OrganRig::noteOn(1, 96, 60, 100), OrganRig::noteOn(2, 30, 90),
        OrganRig::noteOn(2, 48),     OrganRig::noteOn(2, 62),       OrganRig::noteOn(2, 85, 100, 31),
        OrganRig::noteOn(3, 24),     OrganRig::noteOn(3, 43, 70, 5)};
    const std::vector<Midi> keysUp = {OrganRig::noteOff(1, 67), OrganRig::noteOff(2, 30, 17),
                                      OrganRig::noteOff(3, 24)};
    // The vector unit is chosen when an organ is made: every vector organ first.
    std::vector<std::unique_ptr<OrganRig>> vectors, portables;
    for (std::size_t n = 0; n < cases.size(); ++n) vectors.push_back(std::make_unique<OrganRig>());
    vector_unit::disableForTests();
    for (std::size_t n = 0; n < cases.size(); ++n) portables.push_back(std::make_unique<OrganRig>());
    bool formSeen[voice::kFoldedMix + 1] = {};
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const Registration& r = cases[n];
        OrganRig& vector = *vectors[n];
        OrganRig& portable = *portables[n];
        for (OrganRig* rig : {&vector, &portable}) {
            for (int d = 0; d < param::kManualDrawbarCount; ++d) {
                rig->setStep(param::kUpperDrawbars + d, 8, 8);
                rig->setStep(param::kLowerDrawbars + d, 8 - d % 3, 8);
            }
            for (int d = 0; d < param::kPedalDrawbarCount; ++d) rig->setStep(param::kPedalDrawbars + d, 8, 8);
            rig->setStep(param::kWhlMode, r.wheelSet, 4);
            rig->setParameter(param::kXOvrEnb, r.crossoverStep >= 0 ? 1.0f : 0.0f);
            // The case without crossover carries -1, which is raised to 0 so that the step set
            // here is still a valid one.
            rig->setStep(param::kXOvrFreq, std::max(r.crossoverStep, 0), top);
            for (int i : {param::kUPrcEnb, param::kLPrcEnb, param::kPPrcEnb, param::kUClckEnb, param::kLClckEnb})
                rig->setParameter(i, 1.0f);
            rig->send(keysDown);
        }
        // The keys go up after 12 of the 24 blocks, or 3072 samples. The first half covers attacks
        // and held voices, the second adds releases beside the keys still down.
        for (int block = 0; block < 24; ++block) {
            if (block == 12)
                for (OrganRig* rig : {&vector, &portable}) rig->send(keysUp);
            const Block a = vector.render(256);
            const Block b = portable.render(256);
            // The forms are gathered from the voices sounding after each block. Free voices are
            // left out, as they mix nothing, and pedal voices do not count towards the forms.
            for (const Voice& v : vector.inspect().voices().pool)
                if (v.state != voice::kFree && v.division != division::kPedal) formSeen[v.mixForm] = true;
            for (int c = 0; c < Organ::kOutputs; ++c)
                ASSERT_EQ(a.out[c], b.out[c]) << "wheel set " << r.wheelSet << ", crossover step "
                                              << r.crossoverStep << ": output " << c << " of block " << block;
        }
    }
    // A form that no key reached would have been compared by nobody, so the test fails here
    // instead of passing with a gap.
    for (int form = 0; form <= voice::kFoldedMix; ++form)
        EXPECT_TRUE(formSeen[form]) << "no voice mixed in form " << form;
}
