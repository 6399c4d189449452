#include "engine/modulation.h"

#include <algorithm>
#include <cstring>

#include "engine/vector_unit.h"
#ifdef VARNOXEL_VECTOR_PATH
#include <immintrin.h>
#endif

#include "engine/fixed_point.h"
#include "engine/parabolic_sine.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace fx {

void clearPhaser(PhaserState& state) { std::memset(&state, 0, sizeof state); }

void modulateOff(const ModulationBlock& block) {
    int32_t* low = block.low;
    int32_t* high = block.high;
    const int32_t* lowPerc = block.lowPerc;
    const int32_t* highPerc = block.highPerc;
    const int32_t count = block.count;
    int32_t i = 0;
#ifdef __SSE2__
    // Four at a time with the instructions every processor of both builds has.
    auto load4 = [](const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    auto store4 = [](int32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
    for (; i + 4 <= count; i += 4) {
        store4(low + i, _mm_add_epi32(load4(low + i), load4(lowPerc + i)));
        store4(high + i, _mm_add_epi32(load4(high + i), load4(highPerc + i)));
    }
#endif
    for (; i < count; ++i) {
        low[i] = wrapAdd(low[i], lowPerc[i]);
        high[i] = wrapAdd(high[i], highPerc[i]);
    }
}

PhaserPath fastestPhaserPath() { return vectorUnitAvailable() ? PhaserPath::vector : PhaserPath::portable; }

namespace {

inline int32_t mix(int32_t perc, int32_t wet, int32_t wetGain, int32_t dry, int32_t dryGain) {
    return wrapAdd(wrapAdd(perc, mulQ30(wet, wetGain)), mulQ30(dry, dryGain));
}

// The allpass coefficients of both channels are computed a run at a time,
// so that each channel's pass can keep its stages in registers.
constexpr int kCoefficientRun = 64;

// One LFO value per sample, shared by both channels: n coefficients from the
// phase after `phase`; returns the phase of the last.
inline uint32_t phaserCoefficients(int32_t* coefficient, int32_t n, uint32_t phase, uint32_t increment,
                                   int32_t centre, int32_t depth) {
    for (int32_t i = 0; i < n; ++i) {
        phase += increment;
        const int32_t c = wrapAdd(hi32(parabolicSine(phase), depth), centre);
        const int32_t u = wrapSub(kQ30One, c);
        coefficient[i] = mulQ30(u, u);
    }
    return phase;
}

// One channel through the feedback and kStages first-order allpasses
// H(z) = (z^-1 - g) / (1 - g z^-1), then the wet/dry mix.
template <int kStages>
void phaserChannel(int32_t (&state)[kPhaserTaps], int32_t* io, const int32_t* perc, const int32_t* coefficient,
                   int32_t count, int32_t feedback, int32_t wetGain, int32_t dryGain) {
    int32_t s[kStages + 1];
    for (int k = 0; k <= kStages; ++k) s[k] = state[k];
    for (int32_t i = 0; i < count; ++i) {
        const int32_t g = coefficient[i];
        const int32_t input = io[i];
        int32_t x = wrapAdd(input, mulQ30(s[0], feedback));
#pragma GCC unroll 12
        for (int k = kStages; k >= 1; --k) {
            const int32_t y = wrapSub(s[k], mulQ30(x, g));
            s[k] = wrapAdd(mulQ30(y, g), x);
            x = y;
        }
        s[0] = x;
        io[i] = mix(perc[i], x, wetGain, input, dryGain);
    }
    for (int k = 0; k <= kStages; ++k) state[k] = s[k];
}

}  // namespace

#ifdef VARNOXEL_VECTOR_PATH
// Both channels at once, the low one in the lower and the high one in the
// upper 64-bit lane. mulQ30 is the signed 32 x 32 -> 64-bit product of the
// lanes' low words shifted right by 30, whose low word is the same 32-bit
// result as the scalar product; sums wrap in 32 bits as there. So this
// computes exactly what phaserChannel computes, for each channel.
namespace {

[[gnu::target("avx2")]] inline __m128i mulQ30x2(__m128i a, __m128i b) {
    return _mm_srli_epi64(_mm_mul_epi32(a, b), 30);
}

[[gnu::target("avx2")]] inline __m256i load8(const int32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Eight lanes of hi32 and mulQ30: the even lanes' products, then the odd
// lanes' (moved down), each 64-bit product narrowed as the scalar form does.
[[gnu::target("avx2")]] inline __m256i hi32x8(__m256i a, __m256i b) {
    const __m256i even = _mm256_mul_epi32(a, b);
    const __m256i odd = _mm256_mul_epi32(_mm256_srli_epi64(a, 32), _mm256_srli_epi64(b, 32));
    return _mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0xAA);
}
[[gnu::target("avx2")]] inline __m256i mulQ30x8(__m256i a, __m256i b) {
    const __m256i even = _mm256_mul_epi32(a, b);
    const __m256i odd = _mm256_mul_epi32(_mm256_srli_epi64(a, 32), _mm256_srli_epi64(b, 32));
    return _mm256_blend_epi32(_mm256_srli_epi64(even, 30), _mm256_slli_epi64(odd, 2), 0xAA);
}

// parabolicSine in eight lanes. Its sign choice (quadrants 1 and 2 negate
// t - 1) is the top bit of phase + 2^30.
[[gnu::target("avx2")]] inline __m256i parabolicSineX8(__m256i phase) {
    const __m256i x = _mm256_slli_epi32(phase, 1);
    const __m256i t = hi32x8(x, x);
    const __m256i flip = _mm256_srai_epi32(_mm256_add_epi32(phase, _mm256_set1_epi32(0x40000000)), 31);
    return _mm256_sub_epi32(_mm256_xor_si256(_mm256_sub_epi32(t, _mm256_set1_epi32(kQ30One)), flip), flip);
}

// The phases of the next eight samples after `phase`.
[[gnu::target("avx2")]] inline __m256i nextPhasesX8(uint32_t phase, uint32_t increment) {
    return _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(phase)),
                            _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int32_t>(increment)),
                                               _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8)));
}

// phaserCoefficients eight samples at a time.
[[gnu::target("avx2")]] uint32_t phaserCoefficientsX8(int32_t* coefficient, int32_t n, uint32_t phase,
                                                      uint32_t increment, int32_t centre, int32_t depth) {
    int32_t i = 0;
    if (n >= 8) {
        __m256i p = nextPhasesX8(phase, increment);
        const __m256i advance = _mm256_set1_epi32(static_cast<int32_t>(increment * 8u));
        const __m256i one = _mm256_set1_epi32(kQ30One);
        const __m256i depths = _mm256_set1_epi32(depth);
        const __m256i centres = _mm256_set1_epi32(centre);
        for (; i + 8 <= n; i += 8) {
            const __m256i u =
                _mm256_sub_epi32(one, _mm256_add_epi32(hi32x8(parabolicSineX8(p), depths), centres));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(coefficient + i), mulQ30x8(u, u));
            p = _mm256_add_epi32(p, advance);
        }
        phase += increment * static_cast<uint32_t>(i);
    }
    return phaserCoefficients(coefficient + i, n - i, phase, increment, centre, depth);
}

template <int kStages>
[[gnu::target("avx2")]] void phaserBothChannels(PhaserState& state, const ModulationBlock& block, int32_t from,
                                                const int32_t* coefficient, int32_t count, int32_t feedback,
                                                int32_t wetGain, int32_t dryGain) {
    __m128i s[kStages + 1];
#pragma GCC unroll 13
    for (int k = 0; k <= kStages; ++k) s[k] = _mm_set_epi32(0, state.high[k], 0, state.low[k]);
    const __m128i f = _mm_set1_epi32(feedback);
    const __m128i wet = _mm_set1_epi32(wetGain);
    const __m128i dry = _mm_set1_epi32(dryGain);
    int32_t* low = block.low + from;
    int32_t* high = block.high + from;
    const int32_t* lowPerc = block.lowPerc + from;
    const int32_t* highPerc = block.highPerc + from;
    for (int32_t i = 0; i < count; ++i) {
        const __m128i g = _mm_set1_epi32(coefficient[i]);
        const __m128i input = _mm_set_epi32(0, high[i], 0, low[i]);
        __m128i x = _mm_add_epi32(input, mulQ30x2(s[0], f));
#pragma GCC unroll 12
        for (int k = kStages; k >= 1; --k) {
            const __m128i y = _mm_sub_epi32(s[k], mulQ30x2(x, g));
            s[k] = _mm_add_epi32(mulQ30x2(y, g), x);
            x = y;
        }
        s[0] = x;
        const __m128i perc = _mm_set_epi32(0, highPerc[i], 0, lowPerc[i]);
        const __m128i out = _mm_add_epi32(_mm_add_epi32(perc, mulQ30x2(x, wet)), mulQ30x2(input, dry));
        low[i] = _mm_cvtsi128_si32(out);
        high[i] = _mm_extract_epi32(out, 2);
    }
#pragma GCC unroll 13
    for (int k = 0; k <= kStages; ++k) {
        state.low[k] = _mm_cvtsi128_si32(s[k]);
        state.high[k] = _mm_extract_epi32(s[k], 2);
    }
}

}  // namespace
#endif

template <int kStages>
void modulatePhaser(const ModulationBlock& block, const ModulationControls& controls, uint32_t& lfoPhase,
                    PhaserState& state, PhaserPath path) {
    static_assert(kStages >= 1 && kStages < kPhaserTaps);
    const uint32_t increment = controls.lfoIncrement;
    const int32_t centre = controls.centreQ30;
    const int32_t depth = controls.depthQ30;
#ifdef VARNOXEL_VECTOR_PATH
    const bool vector = path == PhaserPath::vector;
#else
    (void)path;
#endif
    uint32_t phase = lfoPhase;
    int32_t coefficient[kCoefficientRun];
    for (int32_t done = 0; done < block.count; done += kCoefficientRun) {
        const int32_t n = std::min(block.count - done, kCoefficientRun);
#ifdef VARNOXEL_VECTOR_PATH
        if (vector) {
            phase = phaserCoefficientsX8(coefficient, n, phase, increment, centre, depth);
            phaserBothChannels<kStages>(state, block, done, coefficient, n, controls.feedbackQ30,
                                        controls.wetGainQ30, controls.dryGainQ30);
            continue;
        }
#endif
        phase = phaserCoefficients(coefficient, n, phase, increment, centre, depth);
        phaserChannel<kStages>(state.low, block.low + done, block.lowPerc + done, coefficient, n,
                               controls.feedbackQ30, controls.wetGainQ30, controls.dryGainQ30);
        phaserChannel<kStages>(state.high, block.high + done, block.highPerc + done, coefficient, n,
                               controls.feedbackQ30, controls.wetGainQ30, controls.dryGainQ30);
    }
    lfoPhase = phase;
}

template void modulatePhaser<8>(const ModulationBlock&, const ModulationControls&, uint32_t&, PhaserState&,
                                PhaserPath);
template void modulatePhaser<12>(const ModulationBlock&, const ModulationControls&, uint32_t&, PhaserState&,
                                 PhaserPath);

namespace {

// Writes `count` samples into a line below `from` and returns the position of
// the newest. Each entry's slope points at the entry written before it.
inline uint32_t writeLine(DelayEntry* line, uint32_t mask, uint32_t from, const int32_t* in, int32_t count) {
    uint32_t pos = from;
    int32_t older = line[pos].value;
    while (count--) {
        pos = (pos - 1) & mask;
        const int32_t value = *in++;
        line[pos].value = value;
        line[pos].slope = wrapShl(wrapSub(older, value), 1);
        older = value;
    }
    return pos;
}

// A delayed sample, interpolated linearly towards the next older entry.
inline int32_t readLine(const DelayEntry* line, uint32_t pos, int32_t fraction) {
    const DelayEntry& e = line[pos];
    return wrapAdd(e.value, hi32(fraction, e.slope));
}

// The LFO's read offsets for n samples after `phase`: whole entries above
// each write position and the fraction towards the next older entry (Q31).
// Returns the phase of the last.
inline uint32_t delayOffsets(int32_t* whole, int32_t* fraction, int32_t n, uint32_t phase,
                             const ModulationControls& controls, uint32_t size) {
    for (int32_t i = 0; i < n; ++i) {
        phase += controls.lfoIncrement;
        const uint32_t t = static_cast<uint32_t>(hi32(parabolicSine(phase), controls.swing)) + controls.delay;
        const uint64_t samples = mulU64(size, t);  // whole samples above bit 32, the fraction below
        whole[i] = static_cast<int32_t>(samples >> 32);
        fraction[i] = static_cast<int32_t>(static_cast<uint32_t>(samples) >> 1);
    }
    return phase;
}

#ifdef VARNOXEL_VECTOR_PATH
// delayOffsets eight samples at a time; size * t as the even and the odd
// lanes' unsigned 64-bit products.
[[gnu::target("avx2")]] uint32_t delayOffsetsX8(int32_t* whole, int32_t* fraction, int32_t n, uint32_t phase,
                                                const ModulationControls& controls, uint32_t size) {
    int32_t i = 0;
    if (n >= 8) {
        __m256i p = nextPhasesX8(phase, controls.lfoIncrement);
        const __m256i advance = _mm256_set1_epi32(static_cast<int32_t>(controls.lfoIncrement * 8u));
        const __m256i swings = _mm256_set1_epi32(controls.swing);
        const __m256i delays = _mm256_set1_epi32(static_cast<int32_t>(controls.delay));
        const __m256i sizes = _mm256_set1_epi32(static_cast<int32_t>(size));
        for (; i + 8 <= n; i += 8) {
            const __m256i t = _mm256_add_epi32(hi32x8(parabolicSineX8(p), swings), delays);
            const __m256i even = _mm256_mul_epu32(sizes, t);
            const __m256i odd = _mm256_mul_epu32(sizes, _mm256_srli_epi64(t, 32));
            const __m256i high = _mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0xAA);
            const __m256i low = _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(whole + i), high);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(fraction + i), _mm256_srli_epi32(low, 1));
            p = _mm256_add_epi32(p, advance);
        }
        phase += controls.lfoIncrement * static_cast<uint32_t>(i);
    }
    return delayOffsets(whole + i, fraction + i, n - i, phase, controls, size);
}

// The reads and the mix of a run eight samples at a time, the entries
// gathered (an index times the entry's 8 bytes fits the gathers' 32 bits
// for any line the organ allocates). `pos` is the write position of the
// sample before the first. Returns how many samples it did.
[[gnu::target("avx2")]] int32_t delayReadsX8(const DelayLines& lines, uint32_t pos, const int32_t* whole,
                                             const int32_t* fraction, int32_t n, int32_t* low, int32_t* high,
                                             const int32_t* lowPerc, const int32_t* highPerc, int32_t wetGain,
                                             int32_t dryGain) {
    const __m256i masks = _mm256_set1_epi32(static_cast<int32_t>(lines.mask));
    const __m256i back = _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8);
    const __m256i wet = _mm256_set1_epi32(wetGain);
    const __m256i dry = _mm256_set1_epi32(dryGain);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i written =
            _mm256_and_si256(_mm256_sub_epi32(_mm256_set1_epi32(static_cast<int32_t>(pos - i)), back), masks);
        const __m256i taps = _mm256_and_si256(_mm256_add_epi32(written, load8(whole + i)), masks);
        const __m256i f = load8(fraction + i);
        const DelayEntry* line[2] = {lines.low, lines.high};
        const int32_t* perc[2] = {lowPerc, highPerc};
        int32_t* out[2] = {low, high};
        for (int c = 0; c < 2; ++c) {
            const int* values = &line[c][0].value;
            const int* slopes = &line[c][0].slope;
            const __m256i delayed = _mm256_add_epi32(_mm256_i32gather_epi32(values, taps, 8),
                                                     hi32x8(f, _mm256_i32gather_epi32(slopes, taps, 8)));
            const __m256i direct = _mm256_i32gather_epi32(values, written, 8);
            const __m256i mixed = _mm256_add_epi32(_mm256_add_epi32(load8(perc[c] + i), mulQ30x8(delayed, wet)),
                                                   mulQ30x8(direct, dry));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[c] + i), mixed);
        }
    }
    return i;
}
#endif

// The offsets are computed a run at a time, on the vector unit where chosen.
constexpr int kOffsetRun = 64;

void delayLineChunk(const ModulationBlock& block, const ModulationControls& controls, uint32_t& lfoPhase,
                    DelayLines& lines, PhaserPath path) {
    const uint32_t mask = lines.mask;
    const uint32_t from = lines.writePos;
    // The whole chunk goes in first, so that every read finds its data.
    lines.writePos = writeLine(lines.low, mask, from, block.low, block.count);
    writeLine(lines.high, mask, from, block.high, block.count);

    const DelayEntry* lowLine = lines.low;
    const DelayEntry* highLine = lines.high;
    const int32_t wetGain = controls.wetGainQ30;
    const int32_t dryGain = controls.dryGainQ30;
    int32_t* low = block.low;
    int32_t* high = block.high;
    const int32_t* lowPerc = block.lowPerc;
    const int32_t* highPerc = block.highPerc;
    uint32_t phase = lfoPhase;
    uint32_t pos = from;
    int32_t whole[kOffsetRun];
    int32_t fraction[kOffsetRun];
    for (int32_t done = 0; done < block.count; done += kOffsetRun) {
        const int32_t n = std::min(block.count - done, kOffsetRun);
        int32_t i = 0;
#ifdef VARNOXEL_VECTOR_PATH
        if (path == PhaserPath::vector) {
            phase = delayOffsetsX8(whole, fraction, n, phase, controls, lines.size);
            i = delayReadsX8(lines, pos, whole, fraction, n, low, high, lowPerc, highPerc, wetGain, dryGain);
            pos = (pos - static_cast<uint32_t>(i)) & mask;
            low += i;
            high += i;
            lowPerc += i;
            highPerc += i;
        } else {
            phase = delayOffsets(whole, fraction, n, phase, controls, lines.size);
        }
#else
        (void)path;
        phase = delayOffsets(whole, fraction, n, phase, controls, lines.size);
#endif
        for (; i < n; ++i) {
            pos = (pos - 1) & mask;  // where this sample was written
            const uint32_t tap = (pos + static_cast<uint32_t>(whole[i])) & mask;
            *low++ =
                mix(*lowPerc++, readLine(lowLine, tap, fraction[i]), wetGain, lowLine[pos].value, dryGain);
            *high++ =
                mix(*highPerc++, readLine(highLine, tap, fraction[i]), wetGain, highLine[pos].value, dryGain);
        }
    }
    lfoPhase = phase;
}

}  // namespace

void modulateDelayLine(const ModulationBlock& block, const ModulationControls& controls, uint32_t& lfoPhase,
                       DelayLines& lines, PhaserPath path) {
    if (lines.low == nullptr || lines.high == nullptr || lines.size == 0) {
        // No lines yet: the wet signal is silence, as from freshly cleared lines.
        lfoPhase += controls.lfoIncrement * static_cast<uint32_t>(block.count);
        for (int32_t i = 0; i < block.count; ++i) {
            block.low[i] = mix(block.lowPerc[i], 0, controls.wetGainQ30, block.low[i], controls.dryGainQ30);
            block.high[i] = mix(block.highPerc[i], 0, controls.wetGainQ30, block.high[i], controls.dryGainQ30);
        }
        return;
    }
    // A chunk may not overwrite what its own reads still need. The lines hold
    // at least 48 ms plus a block and the longest delay is under 26 ms, so a
    // quarter of a line is always safe; blocks within the announced size
    // usually fit in one chunk.
    const int32_t chunk = static_cast<int32_t>(std::max<uint32_t>(1, lines.size / 4));
    lines.zeroWrites =
        block.silent ? std::min(lines.size + 1, lines.zeroWrites + static_cast<uint32_t>(block.count)) : 0;
    ModulationBlock piece = block;
    while (piece.count > 0) {
        const int32_t n = std::min(piece.count, chunk);
        delayLineChunk({piece.low, piece.high, piece.lowPerc, piece.highPerc, n}, controls, lfoPhase, lines,
                       path);
        piece.low += n;
        piece.high += n;
        piece.lowPerc += n;
        piece.highPerc += n;
        piece.count -= n;
    }
}

namespace {

// Silence through stages that all hold zero stays zero, and leaves them so.
template <int kStages>
bool phaserSilence(const ModulationControls& controls, ModulationState& state, int32_t count) {
    int32_t any = 0;
    for (int k = 0; k <= kStages; ++k) any |= state.phaser.low[k] | state.phaser.high[k];
    if (any != 0) return false;
    state.lfoPhase += controls.lfoIncrement * static_cast<uint32_t>(count);
    return true;
}

// Silence into lines of zeros reads zeros and writes zeros with zero slopes.
bool delayLineSilence(const ModulationControls& controls, ModulationState& state, int32_t count) {
    DelayLines& lines = state.lines;
    const bool noLines = lines.low == nullptr || lines.high == nullptr || lines.size == 0;
    if (!noLines && lines.zeroWrites <= lines.size) return false;
    if (!noLines) lines.writePos = (lines.writePos - static_cast<uint32_t>(count)) & lines.mask;
    state.lfoPhase += controls.lfoIncrement * static_cast<uint32_t>(count);
    return true;
}

bool offSilence(const ModulationControls&, ModulationState&, int32_t) { return true; }

void offRoutine(const ModulationBlock& block, const ModulationControls&, ModulationState&) { modulateOff(block); }

template <int kStages, PhaserPath kPath>
void phaserRoutine(const ModulationBlock& block, const ModulationControls& controls, ModulationState& state) {
    modulatePhaser<kStages>(block, controls, state.lfoPhase, state.phaser, kPath);
}

template <PhaserPath kPath>
void delayLineRoutine(const ModulationBlock& block, const ModulationControls& controls,
                      ModulationState& state) {
    modulateDelayLine(block, controls, state.lfoPhase, state.lines, kPath);
}

}  // namespace

ModulationRoutines modulationRoutines(PhaserPath phaserPath) {
    constexpr SilenceRoutine kSilence[kModulationModes] = {offSilence, phaserSilence<8>, phaserSilence<12>,
                                                           delayLineSilence};
    if (phaserPath == PhaserPath::vector)
        return {{offRoutine, phaserRoutine<8, PhaserPath::vector>, phaserRoutine<12, PhaserPath::vector>,
                 delayLineRoutine<PhaserPath::vector>},
                {kSilence[0], kSilence[1], kSilence[2], kSilence[3]}};
    return {{offRoutine, phaserRoutine<8, PhaserPath::portable>, phaserRoutine<12, PhaserPath::portable>,
             delayLineRoutine<PhaserPath::portable>},
            {kSilence[0], kSilence[1], kSilence[2], kSilence[3]}};
}

}  // namespace fx
