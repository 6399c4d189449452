// The hand-over of parameter changes to the thread that owns the organ.
// Any thread pushes each accepted change — parameter and step — in the order
// of the calls; the owner pops them in that order and runs each one's engine
// work, so that a run of changes between two blocks sounds exactly as if
// every setter had done its work at the call, intermediate steps and their
// side effects included. Lock-free on both sides, no allocation: a bounded
// ring whose cells carry sequence numbers, so that several threads may push
// at once while one pops.
//
// A push that finds the ring full marks the parameter instead; the marks are
// handed over after the ring, in the order of a program load, with the step
// stored last. Then only the intermediate steps of the marked parameters are
// lost, and the overflow is counted for the debug log.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/organ_parameters.h"

namespace params {

// A set of parameter indices.
struct ParameterSet {
    static constexpr int kWords = (param::kCount + 31) / 32;
    std::uint32_t words[kWords] = {};
    void add(int index) { words[index >> 5] |= 1u << (index & 31); }
    bool contains(int index) const { return (words[index >> 5] >> (index & 31)) & 1u; }
    bool empty() const {
        for (std::uint32_t word : words)
            if (word != 0) return false;
        return true;
    }
};

struct Change {
    int index;
    std::int32_t step;
};

class ChangeQueue {
public:
    // Thirteen program loads between two blocks; a power of two.
    static constexpr std::uint32_t kCapacity = 1024;

    ChangeQueue();
    ChangeQueue(const ChangeQueue&) = delete;
    ChangeQueue& operator=(const ChangeQueue&) = delete;

    // Any thread, after the change is stored.
    void push(int index, std::int32_t step);

    // The owner: the changes pushed so far, in call order, at most `limit`
    // of them; false when some are left. Pushes made while it runs wait for
    // the next call, so that a thread that keeps pushing cannot keep the
    // owner here.
    template <typename Apply>
    bool popPushed(Apply apply, std::uint32_t limit = kCapacity) {
        const std::uint32_t end = pushPosition.load(std::memory_order_acquire);
        for (Change c; popPosition != end;) {
            if (limit-- == 0) return false;
            if (!pop(c)) return true;  // the next is still being written: it comes next time
            apply(c);
        }
        return true;
    }
    // The owner: the next change in call order; false when none is left.
    bool pop(Change& change);
    // The owner: the parameters whose changes found the ring full, since the
    // last call; the set is emptied.
    ParameterSet takeOverflow();
    // Whether anything waits: one load in the common case of nothing.
    bool pending() const;
    // Changes that found the ring full since the last call (any thread).
    std::uint32_t takeOverflowCount() { return overflowCount.exchange(0, std::memory_order_relaxed); }

private:
    static constexpr std::uint32_t kMask = kCapacity - 1;
    struct Cell {
        // The position it holds the change of, plus one, once written; the
        // position it waits for otherwise.
        std::atomic<std::uint32_t> sequence;
        std::uint32_t change;  // index << 8 | step
    };
    Cell cells[kCapacity];
    alignas(64) std::atomic<std::uint32_t> pushPosition{0};
    alignas(64) std::uint32_t popPosition = 0;
    std::atomic<std::uint32_t> overflowed[ParameterSet::kWords] = {};
    std::atomic<std::uint32_t> overflowCount{0};
};

}  // namespace params
