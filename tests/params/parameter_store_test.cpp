// The parameter store: quantisation into steps, what the host reads back,
// the current program holding every accepted change, program loads, and
// changes from two threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "params/change_hand_over.h"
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

TEST(ChangeHandOver, MarksGatherUntilTakenAndEachIsTakenOnce) {
    params::ChangeHandOver changes;
    const int marked[] = {0, 31, 32, 63, 64, 73};  // both ends of each word
    for (int index : marked) changes.mark(index);
    changes.mark(31);
    const params::ParameterSet taken = changes.take();
    for (int index = 0; index < param::kCount; ++index)
        EXPECT_EQ(taken.contains(index), std::find(std::begin(marked), std::end(marked), index) != std::end(marked))
            << index;
    EXPECT_TRUE(changes.take().empty());
}

}  // namespace
