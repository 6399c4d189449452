/*
 * Keeps per-thread heap call totals that grow only while the thread is inside at least one
 * CountingScope and no PauseScope; a scope reports the growth since its own start, so nested
 * scopes can each be read independently.
 */
#include "host/heap_counter.h"

#include <atomic>

namespace host::heap {
namespace {

// Plain thread-locals with constant initialisation: reading them from inside
// malloc must neither allocate nor run an initialiser.
constinit thread_local int countingDepth = 0;
constinit thread_local int pauseDepth = 0;
constinit thread_local Tally counted{};
std::atomic<bool> active{false};

}  // namespace

CountingScope::CountingScope() : start_(counted) { ++countingDepth; }

CountingScope::~CountingScope() { --countingDepth; }

// With 10 allocations at the scope's start and 13 now, this gives 3.
Tally CountingScope::tally() const {
    return Tally{counted.allocations - start_.allocations, counted.releases - start_.releases};
}

PauseScope::PauseScope() { ++pauseDepth; }

PauseScope::~PauseScope() { --pauseDepth; }

void noteAllocation() noexcept {
    if (countingDepth > 0 && pauseDepth == 0) ++counted.allocations;
}

void noteRelease() noexcept {
    if (countingDepth > 0 && pauseDepth == 0) ++counted.releases;
}

void markInterceptorActive() noexcept { active.store(true, std::memory_order_relaxed); }

bool interceptorActive() noexcept { return active.load(std::memory_order_relaxed); }

}  // namespace host::heap
