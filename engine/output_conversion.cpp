// Four samples at a time with the vector instructions every processor of
// both builds has (SSE2), the rest one by one; each lane computes exactly
// what the scalar form does.
#include "engine/output_conversion.h"

#include "engine/fixed_point.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

#ifdef __SSE2__
inline __m128i load4(const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// a + b stopping at the 32-bit limits: where the wrapped sum's sign differs
// from both operands' the sum overflowed, towards the operands' sign.
inline __m128i saturatingAdd4(__m128i a, __m128i b) {
    const __m128i sum = _mm_add_epi32(a, b);
    const __m128i overflow = _mm_srai_epi32(_mm_and_si128(_mm_xor_si128(a, sum), _mm_xor_si128(b, sum)), 31);
    const __m128i limit = _mm_xor_si128(_mm_srai_epi32(a, 31), _mm_set1_epi32(0x7FFFFFFF));
    return _mm_or_si128(_mm_andnot_si128(overflow, sum), _mm_and_si128(overflow, limit));
}
#endif

}  // namespace

namespace output {

void joinBands(float* out0, float* out1, const int32_t* in0, const int32_t* in1, int32_t count, float gain) {
    int32_t i = 0;
#ifdef __SSE2__
    const __m128 gains = _mm_set1_ps(gain);
    for (; i + 4 <= count; i += 4) {
        const __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(saturatingAdd4(load4(in0 + i), load4(in1 + i))), gains);
        _mm_storeu_ps(out0 + i, f);
        _mm_storeu_ps(out1 + i, f);
    }
#endif
    for (; i < count; ++i) {
        const float f = static_cast<float>(fx::saturatingAdd(in0[i], in1[i])) * gain;
        out0[i] = f;
        out1[i] = f;
    }
}

void splitBands(float* out0, float* out1, const int32_t* in0, const int32_t* in1, int32_t count, float gain) {
    int32_t i = 0;
#ifdef __SSE2__
    const __m128 gains = _mm_set1_ps(gain);
    for (; i + 4 <= count; i += 4) {
        _mm_storeu_ps(out0 + i, _mm_mul_ps(_mm_cvtepi32_ps(load4(in0 + i)), gains));
        _mm_storeu_ps(out1 + i, _mm_mul_ps(_mm_cvtepi32_ps(load4(in1 + i)), gains));
    }
#endif
    for (; i < count; ++i) {
        out0[i] = static_cast<float>(in0[i]) * gain;
        out1[i] = static_cast<float>(in1[i]) * gain;
    }
}

void convertPedal(float* out2, float* out3, const int32_t* in, int32_t count, float gain) {
    int32_t i = 0;
#ifdef __SSE2__
    const __m128 gains = _mm_set1_ps(gain);
    for (; i + 4 <= count; i += 4) {
        const __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(load4(in + i)), gains);
        _mm_storeu_ps(out3 + i, f);
        _mm_storeu_ps(out2 + i, f);
    }
#endif
    for (; i < count; ++i) {
        const float f = static_cast<float>(in[i]) * gain;
        out3[i] = f;
        out2[i] = f;
    }
}

}  // namespace output
