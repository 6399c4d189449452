#include "engine/tonewheels.h"

#include "engine/fixed_point.h"
#include "engine/vector_unit.h"

#ifdef VARNOXEL_VECTOR_PATH
#include <immintrin.h>
#endif

namespace {

// One wheel: the phase moves, bits 32..41 pick the table entry and bits
// 1..31 interpolate towards the next one; the level scales the result.
inline int32_t wheelSample(uint64_t& phase, uint64_t step, int64_t level, const SineEntry* table) {
    const uint64_t p = phase + step;
    phase = p;
    const SineEntry& e = table[(p >> 32) & (kSineTableSize - 1)];
    const int32_t f = static_cast<int32_t>(static_cast<uint32_t>(p) >> 1);
    const int32_t s = fx::wrapAdd(e.value, fx::hi32(f, e.slope));
    return fx::hi32(s, static_cast<int32_t>(level));
}

}  // namespace

ToneWheelBank::ToneWheelBank() {
    for (int w = 0; w < wheel::kCount; ++w) {
        increments[w] = 0;
        levels[w] = 0;
        phases[w] = 0;
        sample[w] = 0;
        band[w] = wheel::kLowBand;
        users[w] = -1;
        slotOf[w] = 0;
    }
    sample[kScratch] = 0;
    for (auto& run : runSample)
        for (int32_t& x : run) x = 0;
    for (int slot = 0; slot < kSlots; ++slot) clearSlot(slot);
#ifdef VARNOXEL_VECTOR_PATH
    vectorUnit = vectorUnitAvailable();
#endif
}

void ToneWheelBank::clearSlot(int slot) {
    slotPhase[slot] = 0;
    slotStep[slot] = 0;
    slotLevel[slot] = 0;
    slotWheel[slot] = kScratch;
}

void ToneWheelBank::setIncrements(const uint32_t (&increment)[wheel::kCount]) {
    for (int w = 0; w < wheel::kCount; ++w) {
        increments[w] = increment[w];
        phases[w] = 0;
        sample[w] = 0;
    }
    for (int slot = 0; slot < activeCount; ++slot) {
        slotPhase[slot] = 0;
        slotStep[slot] = fx::mulU64(increments[slotWheel[slot]], pitch);
    }
}

void ToneWheelBank::setLevels(const int32_t (&level)[wheel::kCount]) {
    for (int w = 0; w < wheel::kCount; ++w) levels[w] = level[w];
    for (int slot = 0; slot < activeCount; ++slot) slotLevel[slot] = levels[slotWheel[slot]];
}

void ToneWheelBank::assignBands(int crossover) {
    for (int w = 0; w < wheel::kCount; ++w) band[w] = w < crossover ? wheel::kLowBand : wheel::kHighBand;
}

void ToneWheelBank::acquire(int w) {
    if (++users[w] != 0) return;
    const int slot = activeCount++;
    slotOf[w] = static_cast<uint8_t>(slot);
    slotWheel[slot] = w;
    slotPhase[slot] = phases[w];
    slotStep[slot] = fx::mulU64(increments[w], pitch);
    slotLevel[slot] = levels[w];
}

void ToneWheelBank::release(int w) {
    if (--users[w] != -1) return;
    const int slot = slotOf[w];
    phases[w] = slotPhase[slot];
    const int last = --activeCount;
    if (slot != last) {
        slotWheel[slot] = slotWheel[last];
        slotPhase[slot] = slotPhase[last];
        slotStep[slot] = slotStep[last];
        slotLevel[slot] = slotLevel[last];
        slotOf[slotWheel[slot]] = static_cast<uint8_t>(slot);
    }
    clearSlot(last);
}

void ToneWheelBank::releaseAll() {
    for (int slot = 0; slot < activeCount; ++slot) {
        const int w = slotWheel[slot];
        phases[w] = slotPhase[slot];
        clearSlot(slot);
    }
    for (int w = 0; w < wheel::kCount; ++w) users[w] = -1;
    activeCount = 0;
}

void ToneWheelBank::setPitch(uint32_t m) {
    pitch = m;
    for (int slot = 0; slot < activeCount; ++slot)
        slotStep[slot] = fx::mulU64(increments[slotWheel[slot]], m);
}

#ifdef VARNOXEL_VECTOR_PATH
// Four slots at a time: the same integer operations lane by lane. The
// products are signed 32 x 32 -> 64 of the low halves of each 64-bit lane.
__attribute__((target("avx2"))) void ToneWheelBank::advanceVector(const SineEntry* table) {
    const __m256i indexMask = _mm256_set1_epi64x(kSineTableSize - 1);
    const __m256i lowHalves = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    const auto* entries = reinterpret_cast<const long long*>(table);
    // Locals: the sample stores could otherwise alias the count and the arrays.
    uint64_t* phase = slotPhase;
    const uint64_t* step = slotStep;
    const int64_t* level = slotLevel;
    const int32_t* wheel = slotWheel;
    int32_t* out = sample;
    const int count = activeCount;
    for (int k = 0; k < count; k += 4) {
        __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(phase + k));
        p = _mm256_add_epi64(p, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(step + k)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(phase + k), p);
        const __m256i index = _mm256_and_si256(_mm256_srli_epi64(p, 32), indexMask);
        const __m256i e = _mm256_i64gather_epi64(entries, index, 8);  // value low, slope high
        const __m256i f = _mm256_srli_epi32(p, 1);
        const __m256i slope = _mm256_srli_epi64(e, 32);
        const __m256i interpolation = _mm256_srli_epi64(_mm256_mul_epi32(f, slope), 32);
        const __m256i s = _mm256_add_epi32(e, interpolation);
        const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(level + k));
        const __m256i scaled = _mm256_srli_epi64(_mm256_mul_epi32(s, l), 32);
        const __m128i four = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(scaled, lowHalves));
        out[wheel[k]] = _mm_cvtsi128_si32(four);
        out[wheel[k + 1]] = _mm_extract_epi32(four, 1);
        out[wheel[k + 2]] = _mm_extract_epi32(four, 2);
        out[wheel[k + 3]] = _mm_extract_epi32(four, 3);
    }
}

namespace {

// The samples of four consecutive phases of one wheel, as in advanceVector.
__attribute__((target("avx2"))) inline __m128i fourSamples(__m256i p, __m256i level, const long long* entries) {
    const __m256i indexMask = _mm256_set1_epi64x(kSineTableSize - 1);
    const __m256i lowHalves = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    const __m256i index = _mm256_and_si256(_mm256_srli_epi64(p, 32), indexMask);
    const __m256i e = _mm256_i64gather_epi64(entries, index, 8);  // value low, slope high
    const __m256i f = _mm256_srli_epi32(p, 1);
    const __m256i slope = _mm256_srli_epi64(e, 32);
    const __m256i interpolation = _mm256_srli_epi64(_mm256_mul_epi32(f, slope), 32);
    const __m256i s = _mm256_add_epi32(e, interpolation);
    const __m256i scaled = _mm256_srli_epi64(_mm256_mul_epi32(s, level), 32);
    return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(scaled, lowHalves));
}

}  // namespace

// One wheel at a time, eight samples of it: its phases after 1..8 steps are
// the phase plus 1..8 times the step (modulo 2^64, as the repeated sums).
__attribute__((target("avx2"))) void ToneWheelBank::advanceRunVector(const SineEntry* table, int length) {
    const auto* entries = reinterpret_cast<const long long*>(table);
    const __m256i zero = _mm256_setzero_si256();
    uint64_t* phase = slotPhase;
    const uint64_t* step = slotStep;
    const int64_t* levels = slotLevel;
    const int32_t* wheel = slotWheel;
    const int count = activeCount;
    const uint64_t steps = static_cast<uint64_t>(length);
    for (int k = 0; k < count; ++k) {
        const uint64_t p0 = phase[k];
        const __m256i one = _mm256_set1_epi64x(static_cast<long long>(step[k]));
        const __m256i two = _mm256_add_epi64(one, one);
        // 1, 2, 3, 4 steps.
        const __m256i multiples = _mm256_add_epi64(
            _mm256_add_epi64(one, _mm256_blend_epi32(zero, one, 0xCC)), _mm256_blend_epi32(zero, two, 0xF0));
        const __m256i first = _mm256_add_epi64(_mm256_set1_epi64x(static_cast<long long>(p0)), multiples);
        const __m256i second = _mm256_add_epi64(first, _mm256_add_epi64(two, two));
        const __m256i level = _mm256_set1_epi64x(levels[k]);
        const __m128i a = fourSamples(first, level, entries);
        const __m128i b = fourSamples(second, level, entries);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(runSample[wheel[k]]), _mm256_set_m128i(b, a));
        phase[k] = p0 + step[k] * steps;
    }
}
#endif

void ToneWheelBank::advancePortable(uint32_t m, const SineEntry* sineTable) {
    if (m != pitch) setPitch(m);
    for (int slot = 0; slot < activeCount; ++slot)
        sample[slotWheel[slot]] = wheelSample(slotPhase[slot], slotStep[slot], slotLevel[slot], sineTable);
}

void ToneWheelBank::advanceRunPortable(uint32_t m, const SineEntry* sineTable, int length) {
    if (m != pitch) setPitch(m);
    for (int slot = 0; slot < activeCount; ++slot) {
        int32_t* out = runSample[slotWheel[slot]];
        for (int i = 0; i < length; ++i)
            out[i] = wheelSample(slotPhase[slot], slotStep[slot], slotLevel[slot], sineTable);
    }
}
