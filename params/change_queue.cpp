/*
 * Passes parameter changes from pushing threads to one popping thread through a ring without
 * locks. A cell's sequence tells its state: equal to a position, it is free for that push; one
 * more, it holds the change for that pop; pop then adds kCapacity to free it for the next lap.
 * When the ring is full, push keeps only the parameter's index in a bit set, which takeOverflow
 * collects.
 */
#include "params/change_queue.h"

namespace params {

static_assert((ChangeQueue::kCapacity & (ChangeQueue::kCapacity - 1)) == 0);
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

ChangeQueue::ChangeQueue() {
    for (std::uint32_t i = 0; i < kCapacity; ++i) {
        cells[i].sequence.store(i, std::memory_order_relaxed);
        cells[i].change = 0;
    }
}

void ChangeQueue::push(int index, std::int32_t step) {
    std::uint32_t position = pushPosition.load(std::memory_order_relaxed);
    for (;;) {
        Cell& cell = cells[position & kMask];
        const std::uint32_t sequence = cell.sequence.load(std::memory_order_acquire);
        // The signed difference keeps the comparison right when positions wrap around at 32 bits.
        const std::int32_t lead = static_cast<std::int32_t>(sequence - position);
        if (lead == 0) {
            // The cell is free for this position: claim it.
            if (pushPosition.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                // Index 3 with step 24 packs as 3 * 256 + 24 = 792; a step outside 0 to 255 would
                // spill into the index. The change must be written before the release store, so
                // that a pop which sees position + 1 also sees the change.
                cell.change = static_cast<std::uint32_t>(index) << 8 | static_cast<std::uint32_t>(step);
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

// For one thread only: two callers could read the same cell and both advance popPosition.
bool ChangeQueue::pop(Change& change) {
    Cell& cell = cells[popPosition & kMask];
    // Not yet written (or still being written by a pusher that claimed it):
    // what follows it waits too, so the order holds.
    if (cell.sequence.load(std::memory_order_acquire) != popPosition + 1) return false;
    change.index = static_cast<int>(cell.change >> 8);
    change.step = static_cast<std::int32_t>(cell.change & 0xFF);
    cell.sequence.store(popPosition + kCapacity, std::memory_order_release);
    ++popPosition;
    return true;
}

ParameterSet ChangeQueue::takeOverflow() {
    ParameterSet taken;
    for (int w = 0; w < ParameterSet::kWords; ++w)
        if (overflowed[w].load(std::memory_order_relaxed) != 0)
            taken.words[w] = overflowed[w].exchange(0, std::memory_order_acquire);
    return taken;
}

bool ChangeQueue::pending() const {
    if (cells[popPosition & kMask].sequence.load(std::memory_order_acquire) == popPosition + 1) return true;
    for (const std::atomic<std::uint32_t>& word : overflowed)
        if (word.load(std::memory_order_relaxed) != 0) return true;
    return false;
}

}  // namespace params
