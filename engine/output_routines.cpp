// The routines at the end of a block: the Off modulation routine and the two
// output routines that turn the integer manual channels into the host's
// floats, and the pedal conversion. Four samples at a time with the vector
// instructions every processor of both builds has (SSE2), the rest one by
// one; each lane computes exactly what the scalar form does.
#include "plugin/organ_engine.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

#ifdef __SSE2__
inline __m128i load4(const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store4(int32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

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

void OrganEngine::modulationOff(int32_t* low, int32_t* high, const int32_t* /*lowEnd*/,
                                const int32_t* lowPerc, const int32_t* highPerc, int32_t count) {
    int32_t i = 0;
#ifdef __SSE2__
    for (; i + 4 <= count; i += 4) {
        store4(low + i, _mm_add_epi32(load4(low + i), load4(lowPerc + i)));
        store4(high + i, _mm_add_epi32(load4(high + i), load4(highPerc + i)));
    }
#endif
    for (; i < count; ++i) {
        low[i] = fx::wrapAdd(low[i], lowPerc[i]);
        high[i] = fx::wrapAdd(high[i], highPerc[i]);
    }
}

void OrganEngine::joinOutputs(float* out0, float* out1, const int32_t* in0, const int32_t* in1,
                              const int32_t* inEnd) {
    // The bands' sum saturates instead of wrapping before the conversion.
    const float gain = outputGain;
    const int32_t count = static_cast<int32_t>(inEnd - in0);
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

void OrganEngine::splitOutputs(float* out0, float* out1, const int32_t* in0, const int32_t* in1,
                               const int32_t* inEnd) {
    const float gain = outputGain;
    const int32_t count = static_cast<int32_t>(inEnd - in0);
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

void OrganEngine::convertPedal(float* out2, float* out3, const int32_t* in, int32_t count) {
    const float gain = outputGain;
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
