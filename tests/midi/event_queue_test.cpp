// The event queue on its own: order, capacity, exhaustion and reset.
#include "midi/event_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Takes every event due at or before `frame`, in the order the consumer sees them.
std::vector<int32_t> takeUpTo(EventQueue& q, uint32_t frame) {
    std::vector<int32_t> codes;
    for (EventNode* e = q.earliest(); e != nullptr && e->time <= frame; e = q.earliest()) {
        codes.push_back(e->code);
        q.consume(e);
    }
    return codes;
}

TEST(EventQueue, EventsComeOutByTimeAndEqualTimesInArrivalOrder) {
    EventQueue q;
    struct {
        uint32_t time;
        int32_t code;
    } in[] = {{5, 1}, {2, 2}, {5, 3}, {0, 4}, {9, 5}, {2, 6}, {5, 7}};
    for (auto e : in) ASSERT_TRUE(q.add(e.time, e.code, 0));
    EXPECT_EQ(takeUpTo(q, 4), (std::vector<int32_t>{4, 2, 6}));
    EXPECT_EQ(takeUpTo(q, 5), (std::vector<int32_t>{1, 3, 7}));
    EXPECT_EQ(q.earliestTime(), 9u);
    EXPECT_EQ(takeUpTo(q, 100000), (std::vector<int32_t>{5}));
    EXPECT_TRUE(q.empty());
    EXPECT_EQ(q.earliestTime(), EventQueue::kInitialHorizon) << "the end marker's time when none is pending";
}

TEST(EventQueue, FourHundredNinePendingAndTheNextIsRefusedWithTheQueueIntact) {
    EventQueue q;
    for (int i = 0; i < EventQueue::kPoolSize; ++i) ASSERT_TRUE(q.add(static_cast<uint32_t>(i % 7), i, i));
    EXPECT_FALSE(q.add(3, -1, 0));
    EXPECT_EQ(q.pending(), EventQueue::kPoolSize);
    // The end marker is never handed out, whatever the frame.
    EXPECT_EQ(takeUpTo(q, 0xFFFFFFFFu).size(), static_cast<std::size_t>(EventQueue::kPoolSize));
    EXPECT_EQ(q.earliest(), nullptr);
    // Every node came back: the pool takes as many again.
    for (int i = 0; i < EventQueue::kPoolSize; ++i) ASSERT_TRUE(q.add(1, i, 0));
    q.reset(300);
    EXPECT_TRUE(q.empty());
    EXPECT_EQ(q.earliestTime(), 300u);
    for (int i = 0; i < EventQueue::kPoolSize; ++i) ASSERT_TRUE(q.add(1, i, 0)) << "a reset frees every node";
}

}  // namespace
