// The parameter store: quantisation into steps, what the host reads back,
// the current program holding every accepted change, program loads, and
// changes from two threads at once; the queue that hands the changes over.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "params/change_queue.h"
#include "params/parameter_store.h"

namespace {

using params::ParameterStore;

std::string displayOf(const ParameterStore& store, int index) {
    char text[params::kDisplayTextSize];
    store.display(index, text);
    return text;
}

void load(ParameterStore& store, int program) {
    store.beginLoad(program);
    for (int index : param::kLoadOrder) store.set(index, store.bank().value(program, index));
    store.endLoad();
}

TEST(ParameterStore, TwoValuesInOneBinChangeTheStepOnce) {
    ParameterStore store;
    load(store, 0);
    EXPECT_TRUE(store.set(3, 0.5f));    // step 12 of 0..24
    EXPECT_FALSE(store.set(3, 0.51f));  // still step 12
    EXPECT_EQ(store.value(3), 0.5f);
    EXPECT_EQ(store.step(3), 12);
    EXPECT_FALSE(store.set(-1, 1.0f));
    EXPECT_FALSE(store.set(param::kCount, 1.0f));
    EXPECT_EQ(store.value(-1), 0.0f);
    EXPECT_EQ(displayOf(store, param::kCount), "");
}

TEST(ParameterStore, AProgramLoadReportsEveryParameterDueAndMatchesTheFactoryValues) {
    ParameterStore store;
    load(store, 0);
    store.beginLoad(0);  // the current one again applies everything again
    for (int index = 0; index < param::kCount; ++index)
        EXPECT_TRUE(store.set(index, store.bank().value(0, index))) << index;
    store.endLoad();
    for (int index = 0; index < param::kCount; ++index) {
        EXPECT_EQ(store.value(index), params::kFactoryPrograms[0].values[index]) << index;
        EXPECT_EQ(store.bank().value(0, index), store.value(index)) << index;
    }
    EXPECT_FALSE(store.set(0, store.value(0)));
}

TEST(ParameterStore, TheCurrentProgramHoldsEveryAcceptedChange) {
    ParameterStore store;
    load(store, 6);
    const struct {
        int index;
        float value;
    } changes[] = {{0, 0.3f}, {9, 0.7f}, {73, -1.0f}, {72, 2.0f}, {41, 0.123f}, {41, 0.124f}};
    for (const auto& c : changes) {
        store.set(c.index, c.value);
        for (int index = 0; index < param::kCount; ++index)
            ASSERT_EQ(store.bank().value(6, index), store.value(index)) << c.index << " " << index;
    }
    EXPECT_FALSE(store.currentValuesDifferFromProgram());
}

// Two threads set the same parameters, one also switching programs.
// Afterwards every parameter's value, step and display agree with each
// other. Under ThreadSanitizer this also proves the store free of data races.
TEST(ParameterStore, ChangesFromTwoThreadsLeaveEveryParameterWhole) {
    constexpr int kRounds = 20000;
    ParameterStore store;
    load(store, 0);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        unsigned seed = 7;
        while (!done.load()) {
            seed = seed * 1664525u + 1013904223u;
            store.set(static_cast<int>(seed % 8), static_cast<float>(seed >> 8) / 16777216.0f);
        }
    });
    unsigned seed = 11;
    char text[params::kDisplayTextSize];
    for (int round = 0; round < kRounds; ++round) {
        seed = seed * 22695477u + 1u;
        if (round % 1000 == 0) load(store, static_cast<int>(seed % 32));
        store.set(static_cast<int>(seed % 8), static_cast<float>(seed >> 8) / 16777216.0f);
        store.display(static_cast<int>(seed % 74), text);
    }
    done = true;
    audio.join();

    ParameterStore reference;
    for (int index = 0; index < param::kCount; ++index) {
        const float value = store.value(index);
        reference.set(index, value);
        EXPECT_EQ(reference.value(index), value) << index;
        EXPECT_EQ(store.step(index), reference.step(index)) << index;
        EXPECT_EQ(displayOf(store, index), displayOf(reference, index)) << index;
    }
}

std::vector<std::pair<int, int>> popAll(params::ChangeQueue& queue) {
    std::vector<std::pair<int, int>> out;
    for (params::Change c; queue.pop(c);) out.push_back({c.index, c.step});
    return out;
}

TEST(ChangeQueue, HandsOverEveryChangeOnceInCallOrder) {
    params::ChangeQueue queue;
    EXPECT_FALSE(queue.pending());
    const std::vector<std::pair<int, int>> calls = {{72, 0}, {72, 4}, {72, 0}, {3, 12}, {73, 62}, {0, 0}, {3, 11}};
    for (int round = 0; round < 3000; ++round) {  // round the ring a few times
        for (auto [index, step] : calls) queue.push(index, step);
        ASSERT_TRUE(queue.pending());
        ASSERT_EQ(popAll(queue), calls) << "round " << round;
        ASSERT_FALSE(queue.pending());
    }
    EXPECT_TRUE(queue.takeOverflow().empty());
    EXPECT_EQ(queue.takeOverflowCount(), 0u);
}

TEST(ChangeQueue, AFullRingMarksTheRestAndCountsThem) {
    params::ChangeQueue queue;
    for (std::uint32_t i = 0; i < params::ChangeQueue::kCapacity; ++i) queue.push(static_cast<int>(i % 40), 5);
    queue.push(41, 1);
    queue.push(73, 2);
    queue.push(41, 3);
    const auto handed = popAll(queue);
    ASSERT_EQ(handed.size(), params::ChangeQueue::kCapacity);
    EXPECT_EQ(handed.front(), (std::pair<int, int>{0, 5}));
    EXPECT_EQ(handed.back(), (std::pair<int, int>{static_cast<int>((params::ChangeQueue::kCapacity - 1) % 40), 5}));
    EXPECT_TRUE(queue.pending()) << "the marks still wait";
    const params::ParameterSet marked = queue.takeOverflow();
    for (int index = 0; index < param::kCount; ++index) EXPECT_EQ(marked.contains(index), index == 41 || index == 73);
    EXPECT_FALSE(queue.pending());
    EXPECT_EQ(queue.takeOverflowCount(), 3u);
    EXPECT_EQ(queue.takeOverflowCount(), 0u);
    queue.push(9, 1);  // room again
    EXPECT_EQ(popAll(queue), (std::vector<std::pair<int, int>>{{9, 1}}));
}

// Three threads push while one pops: each pusher's changes arrive in its
// own order, none lost and none twice. (Each round pushes fewer than the
// ring holds, so that none overflows.) Under ThreadSanitizer this also
// proves the queue free of data races.
TEST(ChangeQueue, ThreadsPushingWhileOnePopsKeepEachOnesOrder) {
    params::ChangeQueue queue;
    constexpr int kPushers = 3;
    constexpr int kEach = 300;
    static_assert(kPushers * kEach < static_cast<int>(params::ChangeQueue::kCapacity));
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> finished{0};
        std::vector<std::thread> pushers;
        for (int p = 0; p < kPushers; ++p)
            pushers.emplace_back([&, p] {
                for (int i = 0; i < kEach; ++i) queue.push(p, i % 63);
                finished.fetch_add(1);
            });
        int received[kPushers] = {};
        auto take = [&] {
            for (params::Change c; queue.pop(c);) {
                ASSERT_TRUE(c.index >= 0 && c.index < kPushers);
                ASSERT_EQ(c.step, received[c.index] % 63) << "pusher " << c.index << " round " << round;
                ++received[c.index];
            }
        };
        while (finished.load() < kPushers) take();
        for (std::thread& t : pushers) t.join();
        take();
        for (int p = 0; p < kPushers; ++p) EXPECT_EQ(received[p], kEach) << "pusher " << p << " round " << round;
    }
    EXPECT_EQ(queue.takeOverflowCount(), 0u);
}

}  // namespace

// The cabinet's ring carries plain values as their 32 bits: words that do not
// fit the organ's step byte, the sign bit and a NaN's payload among them,
// arrive unchanged and in order.
TEST(ChangeRing, CarriesWholeWordsForAnyParameterCount) {
    handover::ChangeRing<21> ring;
    const std::vector<std::pair<int, std::int32_t>> calls = {
        {20, std::bit_cast<std::int32_t>(423.0f)},
        {0, std::bit_cast<std::int32_t>(-1.0f)},
        {13, std::bit_cast<std::int32_t>(0.3f)},
        {20, INT32_MIN},
        {5, 0x7FC01234},
        {20, -1},
    };
    for (auto [index, word] : calls) ring.push(index, word);
    std::vector<std::pair<int, std::int32_t>> out;
    for (handover::Change c; ring.pop(c);) out.push_back({c.index, c.step});
    EXPECT_EQ(out, calls);
    for (std::uint32_t i = 0; i <= handover::ChangeRing<21>::kCapacity; ++i) ring.push(20, 7);
    EXPECT_TRUE(ring.takeOverflow().contains(20));
}
