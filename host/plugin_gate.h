// Who may be inside the plug-in's audio entries: the real-time thread for a
// period, or another thread that changes the plug-in's setup (suspend, sample
// rate or block size, resume) while no period is in it. The real-time side
// never waits: it tries once and, when the plug-in is held, leaves it alone
// for that period. The other side sleeps until the period in progress has
// left.
//
// One word, changed by compare-and-swap: acquiring it orders everything the
// previous owner did before its release before everything the new owner does.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

namespace host {

class PluginGate {
public:
    // The real-time thread, at the start of a period: true when the plug-in
    // is its own until leave().
    bool tryEnter() noexcept {
        int expected = kFree;
        return state_.compare_exchange_strong(expected, kInPeriod, std::memory_order_acquire,
                                              std::memory_order_relaxed);
    }
    void leave() noexcept { state_.store(kFree, std::memory_order_release); }

    // Any other thread: returns once no period is inside, and keeps periods
    // out until release().
    void hold() {
        for (int expected = kFree; !state_.compare_exchange_weak(expected, kHeld, std::memory_order_acquire,
                                                                 std::memory_order_relaxed);
             expected = kFree)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    void release() noexcept { state_.store(kFree, std::memory_order_release); }

private:
    static constexpr int kFree = 0;
    static constexpr int kInPeriod = 1;
    static constexpr int kHeld = 2;
    std::atomic<int> state_{kFree};
};

}  // namespace host
