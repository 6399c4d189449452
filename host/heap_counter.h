// Counts the heap calls that one thread makes while counting is on, so that
// a host can prove that a plug-in's audio calls allocate nothing. The
// counting itself is done by a heap interceptor that the program links in
// (varnoxel-host links host/validate/heap_interceptor.cpp); in a program
// without one nothing is ever counted, and interceptorActive() says so.
#pragma once

#include <cstdint>

namespace host::heap {

struct Tally {
    std::uint64_t allocations = 0;  // malloc, calloc, realloc, aligned forms, operator new
    std::uint64_t releases = 0;     // free, realloc, operator delete (of non-null pointers)
};

// Counting on for the calling thread while the scope lives; what was counted
// inside is read with tally().
class CountingScope {
public:
    CountingScope();
    ~CountingScope();
    CountingScope(const CountingScope&) = delete;
    CountingScope& operator=(const CountingScope&) = delete;
    Tally tally() const;

private:
    Tally start_;
};

// Counting off for the calling thread while the scope lives: the host's own
// work inside a plug-in call (its callback) is not the plug-in's.
class PauseScope {
public:
    PauseScope();
    ~PauseScope();
    PauseScope(const PauseScope&) = delete;
    PauseScope& operator=(const PauseScope&) = delete;
};

// Called by the interceptor on every heap call; cheap and allocation-free.
void noteAllocation() noexcept;
void noteRelease() noexcept;

// Set by the interceptor when it is linked in and sees heap calls.
void markInterceptorActive() noexcept;
bool interceptorActive() noexcept;

}  // namespace host::heap
