// The audio path allocates nothing: process, setParameter and receiveMidi
// under a count of every operator new of the program. The address
// sanitizer keeps operator new to itself, so its build skips the count.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "rotary/cabinet.h"
#include "rotary/parameters.h"
#include "rotary_render/scenarios.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

#if defined(__SANITIZE_ADDRESS__)
#define ROTARY_COUNTS_ALLOCATIONS 0
#else
#define ROTARY_COUNTS_ALLOCATIONS 1

void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Not inlined, so that the compiler does not pair a call of free with the
// operator new above at the call sites.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void* operator new[](std::size_t size) { return operator new(size); }
__attribute__((noinline)) void operator delete[](void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace {

using namespace rotary;

TEST(RotaryRealtime, AudioPathAllocatesNothing) {
    if (!ROTARY_COUNTS_ALLOCATIONS) GTEST_SKIP() << "the address sanitizer owns operator new";
    Cabinet c;
    const std::vector<float> x = rotary_render::sine(440.0, 0.5, 8192);
    std::vector<float> l(x.size()), r(x.size());
    const std::uint8_t fast[3] = {0xB0, 64, 127}, stop[3] = {0xB5, 1, 64};
    counting = true;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < kNumParams; ++i) c.setParameter(i, paramInfo(i).maximum);
        c.receiveMidi(fast, 3);
        c.process(x.data(), x.data(), l.data(), r.data(), 4096);
        for (int i = 0; i < kNumParams; ++i) c.setParameter(i, paramInfo(i).minimum);
        c.receiveMidi(stop, 3);
        c.process(x.data(), x.data(), l.data(), r.data(), 8192);
        c.process(x.data(), x.data(), l.data(), r.data(), 1);
        (void)c.parameter(kSpeed);
        (void)c.latency();
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    // The count sees an allocation where there is one.
    counting = true;
    Cabinet* other = new Cabinet;
    counting = false;
    delete other;
    EXPECT_GT(allocations.load(), 0);
}

}  // namespace
