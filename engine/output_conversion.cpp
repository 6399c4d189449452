// Four samples at a time with the vector instructions every processor of
// both builds has (SSE2), or eight on the vector unit, the rest one by one;
// each lane computes exactly what the scalar form does (the conversion rounds
// to nearest in every form).
#include "engine/output_conversion.h"

#include "engine/fixed_point.h"
#include "engine/vector_unit.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef VARNOXEL_VECTOR_PATH
#include <immintrin.h>
#endif

namespace {

#ifdef __SSE2__
// An unaligned load, so the channels may start at any sample.
inline __m128i load4(const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// a + b stopping at the 32-bit limits: where the wrapped sum's sign differs
// from both operands' the sum overflowed, towards the operands' sign.
inline __m128i saturatingAdd4(__m128i a, __m128i b) {
    const __m128i sum = _mm_add_epi32(a, b);
    // The shift spreads the sign bit over the whole lane, making a mask of all ones or all zeros.
    // For 0x7FFFFFFF + 1 the sum wraps to 0x80000000, both XORs are negative and the mask is all
    // ones.
    const __m128i overflow = _mm_srai_epi32(_mm_and_si128(_mm_xor_si128(a, sum), _mm_xor_si128(b, sum)), 31);
    // The limit follows the sign of a: 0x7FFFFFFF for a positive a, 0x80000000 for a negative one.
    // Overflow needs operands of the same sign, so looking at a alone is enough.
    const __m128i limit = _mm_xor_si128(_mm_srai_epi32(a, 31), _mm_set1_epi32(0x7FFFFFFF));
    return _mm_or_si128(_mm_andnot_si128(overflow, sum), _mm_and_si128(overflow, limit));
}
#endif

#ifdef VARNOXEL_VECTOR_PATH
// The target attribute lets this function use AVX2 while the rest of the file keeps the build's
// baseline. It may only run on a processor that has AVX2, which is what the callers' vector flag
// stands for.
[[gnu::target("avx2")]] inline __m256i load8(const int32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// saturatingAdd4 in eight lanes, the choice by the overflow lanes' sign.
[[gnu::target("avx2")]] inline __m256i saturatingAdd8(__m256i a, __m256i b) {
    const __m256i sum = _mm256_add_epi32(a, b);
    // Left without the shift of the four-lane form, because the blend below reads only the top bit
    // of each lane.
    const __m256i overflow = _mm256_and_si256(_mm256_xor_si256(a, sum), _mm256_xor_si256(b, sum));
    const __m256i limit = _mm256_xor_si256(_mm256_srai_epi32(a, 31), _mm256_set1_epi32(0x7FFFFFFF));
    // The casts only relabel the bits for the float blend; no value is converted.
    return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(sum), _mm256_castsi256_ps(limit),
                                                _mm256_castsi256_ps(overflow)));
}

// The eight-wide forms return how many samples they converted.
[[gnu::target("avx2")]] int32_t joinBands8(float* out0, float* out1, const int32_t* in0, const int32_t* in1,
                                           int32_t count, float gain) {
    const __m256 gains = _mm256_set1_ps(gain);
    int32_t i = 0;
    // Stops at the last whole group of eight: a count of 21 converts 16 and returns 16, and a
    // count below 8 returns 0.
    for (; i + 8 <= count; i += 8) {
        const __m256 f =
            _mm256_mul_ps(_mm256_cvtepi32_ps(saturatingAdd8(load8(in0 + i), load8(in1 + i))), gains);
        _mm256_storeu_ps(out0 + i, f);
        _mm256_storeu_ps(out1 + i, f);
    }
    return i;
}

// Each band keeps its own output, so there is no sum and nothing to saturate.
[[gnu::target("avx2")]] int32_t splitBands8(float* out0, float* out1, const int32_t* in0, const int32_t* in1,
                                            int32_t count, float gain) {
    const __m256 gains = _mm256_set1_ps(gain);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        _mm256_storeu_ps(out0 + i, _mm256_mul_ps(_mm256_cvtepi32_ps(load8(in0 + i)), gains));
        _mm256_storeu_ps(out1 + i, _mm256_mul_ps(_mm256_cvtepi32_ps(load8(in1 + i)), gains));
    }
    return i;
}

[[gnu::target("avx2")]] int32_t convertPedal8(float* out2, float* out3, const int32_t* in, int32_t count,
                                              float gain) {
    const __m256 gains = _mm256_set1_ps(gain);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 f = _mm256_mul_ps(_mm256_cvtepi32_ps(load8(in + i)), gains);
        _mm256_storeu_ps(out3 + i, f);
        _mm256_storeu_ps(out2 + i, f);
    }
    return i;
}
#endif

}  // namespace

namespace output {

// One index runs through all the stages, each starting where the one before stopped. With the
// vector unit and SSE2, 21 samples go as 16, then 4, then 1. A count of zero writes nothing.
void joinBands(float* out0, float* out1, const int32_t* in0, const int32_t* in1, int32_t count, float gain,
               bool vector) {
    int32_t i = 0;
#ifdef VARNOXEL_VECTOR_PATH
    // The routine's return value must become i, or the loops below would convert the same samples
    // again.
    if (vector) i = joinBands8(out0, out1, in0, in1, count, gain);
#else
    (void)vector;
#endif
#ifdef __SSE2__
    const __m128 gains = _mm_set1_ps(gain);
    for (; i + 4 <= count; i += 4) {
        const __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(saturatingAdd4(load4(in0 + i), load4(in1 + i))), gains);
        _mm_storeu_ps(out0 + i, f);
        _mm_storeu_ps(out1 + i, f);
    }
#endif
    // At most three samples are left after the SSE2 loop; in a build without SSE2 or the vector
    // unit this loop does the whole block.
    for (; i < count; ++i) {
        // The sum is limited as an integer, before the conversion, to match the vector lanes;
        // adding two converted floats could round differently.
        const float f = static_cast<float>(fx::saturatingAdd(in0[i], in1[i])) * gain;
        out0[i] = f;
        out1[i] = f;
    }
}

// Works through the block in the same stages as joinBands, with two independent conversions per
// step.
void splitBands(float* out0, float* out1, const int32_t* in0, const int32_t* in1, int32_t count, float gain,
                bool vector) {
    int32_t i = 0;
#ifdef VARNOXEL_VECTOR_PATH
    if (vector) i = splitBands8(out0, out1, in0, in1, count, gain);
#else
    (void)vector;
#endif
#ifdef __SSE2__
    const __m128 gains = _mm_set1_ps(gain);
    for (; i + 4 <= count; i += 4) {
        _mm_storeu_ps(out0 + i, _mm_mul_ps(_mm_cvtepi32_ps(load4(in0 + i)), gains));
        _mm_storeu_ps(out1 + i, _mm_mul_ps(_mm_cvtepi32_ps(load4(in1 + i)), gains));
    }
#endif
    for (; i < count; ++i) {
        // A float holds 24 significant bits, so larger integers are rounded: 16777217 becomes
        // 16777216, as in the vector lanes under the default rounding mode.
        out0[i] = static_cast<float>(in0[i]) * gain;
        out1[i] = static_cast<float>(in1[i]) * gain;
    }
}

// Each sample is converted once and stored twice, so the two outputs are bit for bit the same.
void convertPedal(float* out2, float* out3, const int32_t* in, int32_t count, float gain, bool vector) {
    int32_t i = 0;
#ifdef VARNOXEL_VECTOR_PATH
    if (vector) i = convertPedal8(out2, out3, in, count, gain);
#else
    (void)vector;
#endif
#ifdef __SSE2__
    const __m128 gains = _mm_set1_ps(gain);
    for (; i + 4 <= count; i += 4) {
        const __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(load4(in + i)), gains);
        _mm_storeu_ps(out3 + i, f);
        _mm_storeu_ps(out2 + i, f);
    }
#endif
    // Finishes the samples that do not fill a group of four, such as the last 3 of 7.
    for (; i < count; ++i) {
        const float f = static_cast<float>(in[i]) * gain;
        out3[i] = f;
        out2[i] = f;
    }
}

}  // namespace output
