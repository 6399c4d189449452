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

void ToneWheelBank::setStep(int slot, uint64_t step) {
    slotStep[slot] = step;
    for (int k = 0; k < 4; ++k) slotOddSteps[slot][k] = step * static_cast<uint64_t>(2 * k + 1);
}

void ToneWheelBank::clearSlot(int slot) {
    slotPhase[slot] = 0;
    setStep(slot, 0);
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
        setStep(slot, fx::mulU64(increments[slotWheel[slot]], pitch));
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
    setStep(slot, fx::mulU64(increments[w], pitch));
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
        setStep(slot, slotStep[last]);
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
        setStep(slot, fx::mulU64(increments[slotWheel[slot]], m));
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

// The upper words of the signed products of the eight 32-bit lanes of a
// and b (hi32 lane by lane): the even lanes' products, then the odd ones'.
__attribute__((target("avx2"), always_inline)) inline __m256i hi32Lanes(__m256i a, __m256i b) {
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(a, b), 32);
    const __m256i odd = _mm256_mul_epi32(_mm256_srli_epi64(a, 32), _mm256_srli_epi64(b, 32));
    return _mm256_blend_epi32(even, odd, 0xAA);
}
// The same with one word in every lane of b.
__attribute__((target("avx2"), always_inline)) inline __m256i hi32Lanes(__m256i a, int32_t b) {
    const __m256i word = _mm256_set1_epi32(b);
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(a, word), 32);
    const __m256i odd = _mm256_mul_epi32(_mm256_srli_epi64(a, 32), word);
    return _mm256_blend_epi32(even, odd, 0xAA);
}

}  // namespace

// One wheel at a time, eight samples of it in the lanes of one register.
// Its phases after 1..8 steps are the phase plus 1..8 times the step
// (modulo 2^64, as the repeated sums): the odd samples' phases in one
// register, the even ones' in another, so that their words interleave into
// sample order. The same integer operations as wheelSample, lane by lane.
__attribute__((target("avx2"))) void ToneWheelBank::advanceRunVector(const SineEntry* table, int length) {
    const auto* words = reinterpret_cast<const int*>(table);  // value, slope, value, slope, ...
    const __m256i zero = _mm256_setzero_si256();
    const __m256i indexMask = _mm256_set1_epi32(kSineTableSize - 1);
    const __m256i all = _mm256_set1_epi32(-1);
    uint64_t* phase = slotPhase;
    const uint64_t* step = slotStep;
    const int64_t* levels = slotLevel;
    const int32_t* wheel = slotWheel;
    const int count = activeCount;
    const uint64_t steps = static_cast<uint64_t>(length);
    for (int k = 0; k < count; ++k) {
        const uint64_t p0 = phase[k];
        const uint64_t s = step[k];
        const __m256i one = _mm256_set1_epi64x(static_cast<long long>(s));
        const __m256i oddSteps = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(slotOddSteps[k]));
        const __m256i odd = _mm256_add_epi64(_mm256_set1_epi64x(static_cast<long long>(p0)), oddSteps);
        const __m256i even = _mm256_add_epi64(odd, one);
        // Bits 32.. and 0..31 of each sample's phase, in sample order.
        const __m256i high = _mm256_blend_epi32(_mm256_srli_epi64(odd, 32), even, 0xAA);
        const __m256i low = _mm256_blend_epi32(odd, _mm256_slli_epi64(even, 32), 0xAA);
        const __m256i index = _mm256_and_si256(high, indexMask);
        const __m256i value = _mm256_mask_i32gather_epi32(zero, words, index, all, 8);
        const __m256i slope = _mm256_mask_i32gather_epi32(zero, words + 1, index, all, 8);
        const __m256i f = _mm256_srli_epi32(low, 1);
        const __m256i sine = _mm256_add_epi32(value, hi32Lanes(f, slope));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(runSample[wheel[k]]),
                            hi32Lanes(sine, static_cast<int32_t>(levels[k])));
        phase[k] = p0 + s * steps;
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
