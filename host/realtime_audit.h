// Proof that a real-time callback keeps its promises: it makes no heap call,
// takes no lock and makes no system call. While an AuditScope lives on a
// thread, the heap calls of that thread are counted (host/heap_counter.h),
// so are its lock calls (host/lock_interceptor.cpp, which the program links
// in), and its system calls are trapped by the kernel's syscall user
// dispatch once armSystemCallTrap has run on the thread: the first one in
// the scope raises SIGSYS, whose handler counts it, carries it out and lets
// the rest of the scope run untrapped.
//
// Where a part is missing (no interceptor, a sanitizer that owns the lock
// functions, a kernel without syscall user dispatch, not x86-64) its count
// stays 0 and the matching "counted" flag says so.
#pragma once

#include <cstdint>

#include "host/heap_counter.h"

namespace host::audit {

struct Findings {
    std::uint64_t heapCalls = 0;    // allocations and releases
    std::uint64_t locks = 0;        // mutex, rwlock, spin, semaphore and condition waits
    std::uint64_t systemCalls = 0;  // at most one a scope: the trap is off after the first
    int firstSystemCall = -1;       // the number of the first one seen, for the report
};

// Turns the trap on for the calling thread (a system call itself: call it
// where one is allowed, as a thread's start). False when it cannot be had.
bool armSystemCallTrap() noexcept;
// Whether the calling thread's system calls are trapped inside a scope.
bool systemCallsTrapped() noexcept;
// Whether lock calls reach the counter in this program.
bool locksCounted() noexcept;

class AuditScope {
public:
    AuditScope() noexcept;
    ~AuditScope();
    AuditScope(const AuditScope&) = delete;
    AuditScope& operator=(const AuditScope&) = delete;

    // What the thread did since the scope began.
    Findings findings() const noexcept;

private:
    heap::CountingScope heap_;
    std::uint64_t locksAtStart_;
    std::uint64_t systemCallsAtStart_;
};

// Called by the lock interceptor on every lock call; allocation-free.
void noteLock() noexcept;
void markLockInterceptorActive() noexcept;

}  // namespace host::audit
