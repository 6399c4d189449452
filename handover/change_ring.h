// The hand-over of parameter changes to the thread that owns a product's
// core. Any thread pushes each accepted change — parameter and a 32-bit
// word (the organ's step, the cabinet's plain value) — in the order of the
// calls; the owner pops them in that order and does each one's work, so
// that a run of changes between two blocks sounds exactly as if every
// setter had done its work at the call. Lock-free on both sides, no
// allocation: a bounded ring whose cells carry sequence numbers, so that
// several threads may push at once while one pops.
//
// A push that finds the ring full marks the parameter instead; the owner
// takes the marks after the ring and applies the value stored last. Then
// only the intermediate values of the marked parameters are lost, and the
// overflow is counted for the debug log.
#pragma once

#include <atomic>
#include <cstdint>

namespace handover {

// A set of parameter indices 0..kParams-1.
template <int kParams>
struct ParameterSet {
    static constexpr int kWords = (kParams + 31) / 32;
    std::uint32_t words[kWords] = {};
    void add(int index) { words[index >> 5] |= 1u << (index & 31); }
    bool contains(int index) const { return (words[index >> 5] >> (index & 31)) & 1u; }
    bool empty() const {
        std::uint32_t any = 0;
        for (std::uint32_t word : words) any |= word;
        return any == 0;
    }
};

struct Change {
    int index;
    std::int32_t step;
};

template <int kParams>
class ChangeRing {
public:
    // Thirteen organ program loads between two blocks; a power of two.
    static constexpr std::uint32_t kCapacity = 1024;
    using Set = ParameterSet<kParams>;

    ChangeRing() {
        for (std::uint32_t i = 0; i < kCapacity; ++i) {
            cells[i].sequence.store(i, std::memory_order_relaxed);
            cells[i].index = 0;
            cells[i].step = 0;
        }
    }
    ChangeRing(const ChangeRing&) = delete;
    ChangeRing& operator=(const ChangeRing&) = delete;

    // Any thread, after the change is stored. index in 0..kParams-1.
    void push(int index, std::int32_t step) {
        std::uint32_t position = pushPosition.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = cells[position & kMask];
            const std::uint32_t sequence = cell.sequence.load(std::memory_order_acquire);
            const std::int32_t lead = static_cast<std::int32_t>(sequence - position);
            if (lead == 0) {
                // The cell is free for this position: claim it.
                if (pushPosition.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                    cell.index = index;
                    cell.step = step;
                    cell.sequence.store(position + 1, std::memory_order_release);
                    return;
                }
            } else if (lead < 0) {
                // A whole ring ahead of the owner: full.
                overflowed[index >> 5].fetch_or(1u << (index & 31), std::memory_order_release);
                overflowCount.fetch_add(1, std::memory_order_relaxed);
                return;
            } else {
                position = pushPosition.load(std::memory_order_relaxed);
            }
        }
    }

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
    bool pop(Change& change) {
        Cell& cell = cells[popPosition & kMask];
        // Not yet written (or still being written by a pusher that claimed
        // it): what follows it waits too, so the order holds.
        if (cell.sequence.load(std::memory_order_acquire) != popPosition + 1) return false;
        change.index = cell.index;
        change.step = cell.step;
        cell.sequence.store(popPosition + kCapacity, std::memory_order_release);
        ++popPosition;
        return true;
    }

    // The owner: the parameters whose changes found the ring full, since
    // the last call; the set is emptied.
    Set takeOverflow() {
        Set taken;
        for (int w = 0; w < Set::kWords; ++w)
            if (overflowed[w].load(std::memory_order_relaxed) != 0)
                taken.words[w] = overflowed[w].exchange(0, std::memory_order_acquire);
        return taken;
    }

    // Whether anything waits: one load in the common case of nothing.
    bool pending() const {
        if (cells[popPosition & kMask].sequence.load(std::memory_order_acquire) == popPosition + 1)
            return true;
        for (const std::atomic<std::uint32_t>& word : overflowed)
            if (word.load(std::memory_order_relaxed) != 0) return true;
        return false;
    }

    // Changes that found the ring full since the last call (any thread).
    std::uint32_t takeOverflowCount() { return overflowCount.exchange(0, std::memory_order_relaxed); }

private:
    static_assert((kCapacity & (kCapacity - 1)) == 0);
    static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
    static constexpr std::uint32_t kMask = kCapacity - 1;
    struct Cell {
        // The position it holds the change of, plus one, once written; the
        // position it waits for otherwise.
        std::atomic<std::uint32_t> sequence;
        int index;
        std::int32_t step;
    };
    Cell cells[kCapacity];
    alignas(64) std::atomic<std::uint32_t> pushPosition{0};
    alignas(64) std::uint32_t popPosition = 0;
    std::atomic<std::uint32_t> overflowed[Set::kWords] = {};
    std::atomic<std::uint32_t> overflowCount{0};
};

}  // namespace handover
