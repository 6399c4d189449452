// Fixed-point formats and products of the sound engine. Every product takes
// the signed 64-bit result of two 32-bit words and keeps 32 bits of it; the
// narrowing is modular (defined since C++20) and the shifts are arithmetic,
// so the results are the same on every compiler and platform.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace fx {

// Unity of each format.
constexpr int32_t kQ30One = 1 << 30;           // gains, ratios, the tuning factor, the ramp rate
constexpr int32_t kQ28One = 1 << 28;           // levels, envelopes, per-footage scales
constexpr int64_t kQ31One = int64_t{1} << 31;  // per-sample decay factors (unity itself is not representable)
constexpr int32_t kQ17One = 1 << 17;           // pitch factor
constexpr double kPhaseCycle = 4294967296.0;   // 2^32: one cycle of a 32-bit phase

// Bits shift..shift+31 of a 64-bit value, as a signed 32-bit word.
constexpr int32_t bits32(int64_t value, int shift) { return static_cast<int32_t>(value >> shift); }

constexpr int64_t product64(int32_t a, int32_t b) { return int64_t{a} * int64_t{b}; }

// floor(a * b / 2^n) of the signed product, truncated to 32 bits.
constexpr int32_t mulQ30(int32_t a, int32_t b) { return bits32(product64(a, b), 30); }
constexpr int32_t mulQ28(int32_t a, int32_t b) { return bits32(product64(a, b), 28); }
constexpr int32_t mulQ31(int32_t a, int32_t b) { return bits32(product64(a, b), 31); }
// The upper word of the signed product.
constexpr int32_t hi32(int32_t a, int32_t b) { return bits32(product64(a, b), 32); }

// Unsigned 32 x 32 -> 64-bit product (tonewheel phase advance, delay offsets).
constexpr uint64_t mulU64(uint32_t a, uint32_t b) { return uint64_t{a} * uint64_t{b}; }

// 32-bit sums and differences that wrap instead of overflowing.
constexpr int32_t wrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t wrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t wrapNeg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
constexpr int32_t wrapShl(int32_t a, int n) { return static_cast<int32_t>(static_cast<uint32_t>(a) << n); }

// A 32-bit sum that stops at the limits of the type.
constexpr int32_t saturatingAdd(int32_t a, int32_t b) {
    const int64_t sum = int64_t{a} + int64_t{b};
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}

// Conversions from the set-up arithmetic. A value outside the target range
// (or not a number) saturates rather than invoking the undefined conversion;
// the formulas never produce one for valid settings.
template <typename Int>
Int saturateToInt(double x) {
    if (!(x == x)) return 0;
    if (x <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
    if (x >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
    return static_cast<Int>(x);
}

// trunc: toward zero.
inline int32_t truncToInt32(double x) { return saturateToInt<int32_t>(x); }
inline uint32_t truncToUint32(double x) { return saturateToInt<uint32_t>(x); }
// round: floor(x + 0.5).
inline int32_t roundToInt32(double x) { return saturateToInt<int32_t>(std::floor(x + 0.5)); }
inline uint32_t roundToUint32(double x) { return saturateToInt<uint32_t>(std::floor(x + 0.5)); }

}  // namespace fx
