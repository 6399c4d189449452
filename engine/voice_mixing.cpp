// One sample of every sounding voice: envelope, drawbar mix, percussion and
// key click, summed into the accumulators.
//
// A voice's mix is the sum of its wheels' samples, each times the level of
// its drawbar, kept in two 64-bit sums by the band of the wheel. Below the
// fold every key's wheels lie at the fixed footage distances from its first
// wheel, and the crossover splits them by offset, so the mix reads them at
// constant offsets with the split fixed in the code; folded keys take the
// general path. Both give the same sums.
#include <cstdint>
#include <utility>

#include "engine/organ.h"
#include "engine/setup_tables.h"

#ifdef VARNOXEL_VECTOR_PATH
#include <immintrin.h>
#endif

namespace {

constexpr int32_t kFullEnvelope = fx::kQ28One;

struct Sums {
    int64_t low;
    int64_t high;
};

// The product of the j-th wheel by rising offset of an unfolded voice.
template <int j>
[[gnu::always_inline]] inline int64_t productAtFootage(const int32_t* first, const int64_t* level) {
    constexpr int d = tables::kDrawbarsByOffset[j];
    return first[tables::kFootage[d].offset] * level[d];
}

// An unfolded voice whose kLow lowest wheels (by offset) feed the low band.
template <int kLow, int... j>
[[gnu::always_inline]] inline Sums sumsAtFootages(const int32_t* first, const int64_t* level,
                                                  std::integer_sequence<int, j...>) {
    // Keeps the compiler from computing the products of all ten forms ahead
    // of the choice between them, which runs out of registers.
    asm volatile("" ::: "memory");
    Sums s{0, 0};
    (((j < kLow ? s.low : s.high) += productAtFootage<j>(first, level)), ...);
    return s;
}

template <int kLow>
[[gnu::always_inline]] inline Sums sumsAtFootages(const int32_t* first, const int64_t* level) {
    return sumsAtFootages<kLow>(first, level, std::make_integer_sequence<int, voice::kManualDrawbars>{});
}

[[gnu::always_inline]] inline Sums manualSums(const Voice& v, const int32_t* sample, const uint8_t* band) {
    const int32_t* first = v.firstSample;
    const int64_t* level = v.drawbarLevels;
    switch (v.mixForm) {
        case 0:
            return sumsAtFootages<0>(first, level);
        case 1:
            return sumsAtFootages<1>(first, level);
        case 2:
            return sumsAtFootages<2>(first, level);
        case 3:
            return sumsAtFootages<3>(first, level);
        case 4:
            return sumsAtFootages<4>(first, level);
        case 5:
            return sumsAtFootages<5>(first, level);
        case 6:
            return sumsAtFootages<6>(first, level);
        case 7:
            return sumsAtFootages<7>(first, level);
        case 8:
            return sumsAtFootages<8>(first, level);
        case 9:
            return sumsAtFootages<9>(first, level);
        default:
            break;
    }
    // A folded key: its wheels one by one.
    Sums s{0, 0};
    for (int d = 0; d < voice::kManualDrawbars; ++d) {
        const int w = v.wheels[d];
        (band[w] == wheel::kLowBand ? s.low : s.high) += sample[w] * level[d];
    }
    return s;
}

template <int... d>
[[gnu::always_inline]] inline int64_t pedalSumAtFootages(const int32_t* first, const int64_t* level,
                                                         std::integer_sequence<int, d...>) {
    return ((first[tables::kFootage[d].offset] * level[d]) + ...);
}

// The pedal sums its six drawbars regardless of band.
[[gnu::always_inline]] inline int64_t pedalSum(const Voice& v, const int32_t* sample) {
    const int64_t* level = v.drawbarLevels;
    int64_t sum = 0;
    if (v.mixForm != voice::kFoldedMix) {
        sum = pedalSumAtFootages(v.firstSample, level,
                                 std::make_integer_sequence<int, voice::kPedalDrawbars>{});
    } else {
        for (int d = 0; d < voice::kPedalDrawbars; ++d) sum += sample[v.wheels[d]] * level[d];
    }
    return sum;
}

// The voice's contribution at envelope e (attack and release) and at full level (held).
inline int64_t withEnvelope(int64_t sum, int32_t envelope, int32_t velocityGain) {
    return fx::product64(fx::mulQ30(fx::bits32(sum, 28), envelope), velocityGain);
}
inline int64_t atFullLevel(int64_t sum, int32_t velocityGain) {
    return fx::product64(fx::bits32(sum, 30), velocityGain);
}

// One sample of a voice's percussion voices in a phase of their key.
template <PercussionPhase kPhase, int kCount>
inline void renderPercussion(Voice& v, int32_t endLevel, const ToneWheelBank& wheels, int64_t& low,
                             int64_t& high) {
    perc::render<kPhase>(v.perc, kCount, v.velocityGain, endLevel, wheels, low, high);
    // A silent percussion voice's wheel is -1, all bits set.
    int32_t silent = v.perc[0].wheel & v.perc[1].wheel;
    if constexpr (kCount == voice::kPedalPercussion) silent &= v.perc[2].wheel & v.perc[3].wheel;
    v.percussive = silent != -1;
}

// One sample of a voice in a phase of its key, at envelope `envelope`
// (attack, release) or at full level (held), into the division's
// accumulators: the manuals' two bands and percussion sums, or the pedal sum.
template <bool kManual, PercussionPhase kPhase, typename Accumulators>
[[gnu::always_inline]] inline void mixVoice(Voice& v, int32_t envelope, int32_t step, const ToneWheelBank& wheels,
                                            Accumulators& a) {
    if constexpr (kManual) {
        const Sums s = manualSums(v, wheels.sample, wheels.band);
        const int32_t gain = v.velocityGain;
        if constexpr (kPhase == PercussionPhase::held) {
            a.low += atFullLevel(s.low, gain);
            a.high += atFullLevel(s.high, gain);
        } else {
            a.low += withEnvelope(s.low, envelope, gain);
            a.high += withEnvelope(s.high, envelope, gain);
        }
        if (v.percussive) renderPercussion<kPhase, voice::kManualPercussion>(v, step, wheels, a.lowPerc, a.highPerc);
    } else {
        const int64_t sum = pedalSum(v, wheels.sample);
        const int32_t gain = v.velocityGain;
        if constexpr (kPhase == PercussionPhase::held)
            a.pedal += atFullLevel(sum, gain);
        else
            a.pedal += withEnvelope(sum, envelope, gain);
        if (v.percussive) renderPercussion<kPhase, voice::kPedalPercussion>(v, step, wheels, a.pedal, a.pedal);
    }
}

}  // namespace

// The three phases of a division's voices; the manuals' attacks and
// releases also sound their key clicks.
template <bool kManual>
void Organ::renderDivision(VoiceLists& lists, int32_t step) {
    const ToneWheelBank& wheels = tones.wheels;
    RenderState::Accumulators& a = renderState.acc;

    for (ListLink* link = lists.attack.first(); link != lists.attack.end();) {
        Voice* v = IntrusiveList<Voice>::item(link);
        link = link->next;
        const int32_t envelope = fx::wrapAdd(v->envelope, step);
        if (envelope > kFullEnvelope) {
            // Attack complete: rendered from the held list in this same sample.
            v->envelope = kFullEnvelope;
            v->state = voice::kHeld;
            IntrusiveList<Voice>::remove(v);
            lists.held.pushBack(v);
            continue;
        }
        v->envelope = envelope;
        mixVoice<kManual, PercussionPhase::attack>(*v, envelope, step, wheels, a);
        if constexpr (kManual)
            click::renderKeyDown(*v, ramps.current(v->registration + ramp::kClickDownOffset), click.settings,
                                 a.high);
    }

    for (ListLink* link = lists.held.first(); link != lists.held.end(); link = link->next)
        mixVoice<kManual, PercussionPhase::held>(*IntrusiveList<Voice>::item(link), kFullEnvelope, step, wheels, a);

    for (ListLink* link = lists.release.first(); link != lists.release.end();) {
        Voice* v = IntrusiveList<Voice>::item(link);
        link = link->next;
        if (v->envelope <= step) {
            endVoice(v);
            continue;
        }
        const int32_t envelope = v->envelope - step;
        v->envelope = envelope;
        mixVoice<kManual, PercussionPhase::release>(*v, envelope, step, wheels, a);
        if constexpr (kManual)
            click::renderKeyUp(*v, ramps.current(v->registration + ramp::kClickUpOffset), click.settings, a.high);
    }
}

template void Organ::renderDivision<true>(VoiceLists&, int32_t);
template void Organ::renderDivision<false>(VoiceLists&, int32_t);

// ---- Runs ----
//
// In a run the drawbar levels, the gains and the click levels stand still,
// so a voice's mix is the same sum of products at every sample of it: the
// wheels' run samples times the drawbar levels, into per-sample sums, then
// the envelope of each sample and the velocity gain, with the same integer
// operations as mixVoice. The run never passes an attack that completes or
// a release that ends (runLength), so a voice keeps its phase through it.

namespace {

// A voice's wheels as the mix reads them: each wheel's run and its drawbar
// level, the low band's first. The order of the terms within a band only
// decides the order of the wrap-around 64-bit sums, which has no effect.
struct MixTerms {
    const int32_t* run[voice::kManualDrawbars];
    int64_t level[voice::kManualDrawbars];
    int count;
    int lowCount;  // the first lowCount terms feed the low band (all of them for the pedal)
    bool twoBands;  // the manuals' (a band without terms adds zero)
};

template <bool kManual>
inline void gatherTerms(const Voice& v, const ToneWheelBank& wheels, MixTerms& t) {
    const int64_t* level = v.drawbarLevels;
    if constexpr (kManual) {
        t.count = voice::kManualDrawbars;
        t.twoBands = true;
        if (v.mixForm != voice::kFoldedMix) {
            t.lowCount = v.mixForm;
            for (int j = 0; j < voice::kManualDrawbars; ++j) {
                const int d = tables::kDrawbarsByOffset[j];
                t.run[j] = v.firstRun + tables::kFootage[d].offset * wheel::kRun;
                t.level[j] = level[d];
            }
            return;
        }
        // Folded: the low band's wheels from the front, the high band's from the back.
        int lowEnd = 0;
        int highStart = voice::kManualDrawbars;
        for (int d = 0; d < voice::kManualDrawbars; ++d) {
            const int w = v.wheels[d];
            const int j = wheels.band[w] == wheel::kLowBand ? lowEnd++ : --highStart;
            t.run[j] = wheels.runSample[w];
            t.level[j] = level[d];
        }
        t.lowCount = lowEnd;
    } else {
        t.count = voice::kPedalDrawbars;
        t.twoBands = false;
        t.lowCount = voice::kPedalDrawbars;
        for (int d = 0; d < voice::kPedalDrawbars; ++d) {
            t.run[d] = v.mixForm != voice::kFoldedMix ? v.firstRun + tables::kFootage[d].offset * wheel::kRun
                                                      : wheels.runSample[v.wheels[d]];
            t.level[d] = level[d];
        }
    }
}

// The voice's share of each sample of a run: with `envelope` per sample
// (attack, release; 0 in the samples where the voice no longer sounds) or
// at full level when it is null (held). The pedal passes one accumulator.
void mixRunPortable(const MixTerms& t, const int32_t* envelope, int32_t gain, int64_t* lowAcc,
                    int64_t* highAcc) {
    for (int i = 0; i < wheel::kRun; ++i) {
        int64_t low = 0;
        int64_t high = 0;
        for (int j = 0; j < t.lowCount; ++j) low += t.run[j][i] * t.level[j];
        for (int j = t.lowCount; j < t.count; ++j) high += t.run[j][i] * t.level[j];
        if (envelope != nullptr) {
            lowAcc[i] += withEnvelope(low, envelope[i], gain);
            if (t.twoBands) highAcc[i] += withEnvelope(high, envelope[i], gain);
        } else {
            lowAcc[i] += atFullLevel(low, gain);
            if (t.twoBands) highAcc[i] += atFullLevel(high, gain);
        }
    }
}

#ifdef VARNOXEL_VECTOR_PATH
#define VARNOXEL_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

// Adds the 64-bit products of a run's even samples (lanes 0, 2, 4, 6) and of
// its odd samples (1, 3, 5, 7) to eight accumulators in sample order.
VARNOXEL_AVX2_INLINE void addInSampleOrder(__m256i evenProducts, __m256i oddProducts, int64_t* acc) {
    const __m256i lo = _mm256_unpacklo_epi64(evenProducts, oddProducts);  // 0 1 | 4 5
    const __m256i hi = _mm256_unpackhi_epi64(evenProducts, oddProducts);  // 2 3 | 6 7
    auto* out = reinterpret_cast<__m256i*>(acc);
    _mm256_storeu_si256(out, _mm256_add_epi64(_mm256_loadu_si256(out), _mm256_permute2x128_si256(lo, hi, 0x20)));
    _mm256_storeu_si256(out + 1,
                        _mm256_add_epi64(_mm256_loadu_si256(out + 1), _mm256_permute2x128_si256(lo, hi, 0x31)));
}

// Four samples per register: the products are signed 32 x 32 -> 64 of the
// low halves of the lanes, and a logical shift leaves the same low 32 bits
// as the arithmetic one that bits32 takes.
__attribute__((target("avx2"))) inline void addScaled(__m256i sum0, __m256i sum1, const int32_t* envelope,
                                                      __m256i gain, int64_t* acc) {
    __m256i a;
    __m256i b;
    if (envelope != nullptr) {
        const __m256i e0 = _mm256_cvtepi32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(envelope)));
        const __m256i e1 = _mm256_cvtepi32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(envelope + 4)));
        a = _mm256_srli_epi64(_mm256_mul_epi32(_mm256_srli_epi64(sum0, 28), e0), 30);
        b = _mm256_srli_epi64(_mm256_mul_epi32(_mm256_srli_epi64(sum1, 28), e1), 30);
    } else {
        a = _mm256_srli_epi64(sum0, 30);
        b = _mm256_srli_epi64(sum1, 30);
    }
    auto* out = reinterpret_cast<__m256i*>(acc);
    _mm256_storeu_si256(out, _mm256_add_epi64(_mm256_loadu_si256(out), _mm256_mul_epi32(a, gain)));
    _mm256_storeu_si256(out + 1, _mm256_add_epi64(_mm256_loadu_si256(out + 1), _mm256_mul_epi32(b, gain)));
}

// One wheel's run times its level into the sums of samples 0..3 and 4..7.
VARNOXEL_AVX2_INLINE void addTerm(__m256i& sum0, __m256i& sum1, const int32_t* run, int64_t level) {
    const __m256i l = _mm256_set1_epi64x(level);
    const __m256i x0 = _mm256_cvtepi32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(run)));
    const __m256i x1 = _mm256_cvtepi32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(run + 4)));
    sum0 = _mm256_add_epi64(sum0, _mm256_mul_epi32(x0, l));
    sum1 = _mm256_add_epi64(sum1, _mm256_mul_epi32(x1, l));
}

struct RunSums {
    __m256i low0, low1, high0, high1;
};

template <int kLow, int... j>
VARNOXEL_AVX2_INLINE void unfoldedRunSums(const int32_t* first, const int64_t* level, RunSums& s,
                                          std::integer_sequence<int, j...>) {
    ((j < kLow ? addTerm(s.low0, s.low1, first + tables::kFootage[tables::kDrawbarsByOffset[j]].offset * wheel::kRun,
                         level[tables::kDrawbarsByOffset[j]])
               : addTerm(s.high0, s.high1,
                         first + tables::kFootage[tables::kDrawbarsByOffset[j]].offset * wheel::kRun,
                         level[tables::kDrawbarsByOffset[j]])),
     ...);
}

template <int kLow>
VARNOXEL_AVX2_INLINE void unfoldedRunSums(const int32_t* first, const int64_t* level, RunSums& s) {
    unfoldedRunSums<kLow>(first, level, s, std::make_integer_sequence<int, voice::kManualDrawbars>{});
}

__attribute__((target("avx2"))) void manualRunVector(const Voice& v, const ToneWheelBank& wheels,
                                                     const int32_t* envelope, int64_t* lowAcc, int64_t* highAcc) {
    const __m256i zero = _mm256_setzero_si256();
    RunSums s{zero, zero, zero, zero};
    const int32_t* first = v.firstRun;
    const int64_t* level = v.drawbarLevels;
    switch (v.mixForm) {
        case 0: unfoldedRunSums<0>(first, level, s); break;
        case 1: unfoldedRunSums<1>(first, level, s); break;
        case 2: unfoldedRunSums<2>(first, level, s); break;
        case 3: unfoldedRunSums<3>(first, level, s); break;
        case 4: unfoldedRunSums<4>(first, level, s); break;
        case 5: unfoldedRunSums<5>(first, level, s); break;
        case 6: unfoldedRunSums<6>(first, level, s); break;
        case 7: unfoldedRunSums<7>(first, level, s); break;
        case 8: unfoldedRunSums<8>(first, level, s); break;
        case 9: unfoldedRunSums<9>(first, level, s); break;
        default:
            for (int d = 0; d < voice::kManualDrawbars; ++d) {
                const int w = v.wheels[d];
                if (wheels.band[w] == wheel::kLowBand)
                    addTerm(s.low0, s.low1, wheels.runSample[w], level[d]);
                else
                    addTerm(s.high0, s.high1, wheels.runSample[w], level[d]);
            }
            break;
    }
    const __m256i g = _mm256_set1_epi64x(v.velocityGain);
    addScaled(s.low0, s.low1, envelope, g, lowAcc);
    addScaled(s.high0, s.high1, envelope, g, highAcc);
}

template <int... d>
VARNOXEL_AVX2_INLINE void unfoldedPedalRunSums(const int32_t* first, const int64_t* level, __m256i& s0,
                                               __m256i& s1, std::integer_sequence<int, d...>) {
    (addTerm(s0, s1, first + tables::kFootage[d].offset * wheel::kRun, level[d]), ...);
}

__attribute__((target("avx2"))) void pedalRunVector(const Voice& v, const ToneWheelBank& wheels,
                                                    const int32_t* envelope, int64_t* acc) {
    __m256i s0 = _mm256_setzero_si256();
    __m256i s1 = s0;
    const int64_t* level = v.drawbarLevels;
    if (v.mixForm != voice::kFoldedMix) {
        unfoldedPedalRunSums(v.firstRun, level, s0, s1, std::make_integer_sequence<int, voice::kPedalDrawbars>{});
    } else {
        for (int d = 0; d < voice::kPedalDrawbars; ++d) addTerm(s0, s1, wheels.runSample[v.wheels[d]], level[d]);
    }
    addScaled(s0, s1, envelope, _mm256_set1_epi64x(v.velocityGain), acc);
}
#endif

template <bool kManual>
inline void mixRun(const Voice& v, const ToneWheelBank& wheels, const int32_t* envelope, int64_t* lowAcc,
                   int64_t* highAcc) {
#ifdef VARNOXEL_VECTOR_PATH
    if (wheels.usesVectorUnit()) {
        if constexpr (kManual)
            return manualRunVector(v, wheels, envelope, lowAcc, highAcc);
        else
            return pedalRunVector(v, wheels, envelope, lowAcc);
    }
#endif
    MixTerms t;
    gatherTerms<kManual>(v, wheels, t);
    mixRunPortable(t, envelope, v.velocityGain, lowAcc, highAcc);
}

// A percussion voice's share of each sample of a run:
// product64(mulQ30(wheel sample, gain), level), levels 0 where it is silent.
inline void percussionRunPortable(const int32_t* sample, const int32_t* levels, int32_t gain, int64_t* acc) {
    for (int i = 0; i < wheel::kRun; ++i) acc[i] += fx::product64(fx::mulQ30(sample[i], gain), levels[i]);
}

#ifdef VARNOXEL_VECTOR_PATH
__attribute__((target("avx2"))) void percussionRunVector(const int32_t* sample, const int32_t* levels, int32_t gain,
                                                         int64_t* acc) {
    const __m256i g = _mm256_set1_epi32(gain);
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sample));
    const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(levels));
    // mulQ30 of the even and the odd lanes, each kept in the low word of its 64-bit lane.
    const __m256i evenScaled = _mm256_srli_epi64(_mm256_mul_epi32(x, g), 30);
    const __m256i oddScaled = _mm256_srli_epi64(_mm256_mul_epi32(_mm256_srli_epi64(x, 32), g), 30);
    const __m256i evenProducts = _mm256_mul_epi32(evenScaled, l);
    const __m256i oddProducts = _mm256_mul_epi32(oddScaled, _mm256_srli_epi64(l, 32));
    addInSampleOrder(evenProducts, oddProducts, acc);
}
#endif

inline void percussionRun(bool vectorUnit, const int32_t* sample, const int32_t* levels, int32_t gain,
                          int64_t* acc) {
#ifdef VARNOXEL_VECTOR_PATH
    if (vectorUnit) return percussionRunVector(sample, levels, gain, acc);
#endif
    percussionRunPortable(sample, levels, gain, acc);
}

template <bool kManual, PercussionPhase kPhase, typename RunAccumulators>
inline void mixVoiceRun(Voice& v, const int32_t* envelope, int32_t step, int32_t length,
                        const ToneWheelBank& wheels, RunAccumulators& a) {
    if constexpr (kManual)
        mixRun<true>(v, wheels, envelope, a.low, a.high);
    else
        mixRun<false>(v, wheels, envelope, a.pedal, a.pedal);
    if (!v.percussive || length == 0) return;
    constexpr int kCount = kManual ? voice::kManualPercussion : voice::kPedalPercussion;
    for (int k = 0; k < kCount; ++k) {
        PercussionVoice& p = v.perc[k];
        const int32_t w = p.wheel;
        if (w < 0) continue;
        int32_t levels[wheel::kRun];
        perc::levelsRun<kPhase>(p, step, length, levels);
        int64_t* acc = kManual ? (wheels.band[w] == wheel::kLowBand ? a.lowPerc : a.highPerc) : a.pedal;
        percussionRun(wheels.usesVectorUnit(), wheels.runSample[w], levels, v.velocityGain, acc);
    }
    int32_t silent = v.perc[0].wheel & v.perc[1].wheel;
    if constexpr (kCount == voice::kPedalPercussion) silent &= v.perc[2].wheel & v.perc[3].wheel;
    v.percussive = silent != -1;
}

#ifdef VARNOXEL_VECTOR_PATH
// bits32(a * b, shift) of the eight 32-bit lanes (shift below 32): the even
// lanes' products shifted down, the odd ones' shifted up into the odd words.
template <int kShift>
VARNOXEL_AVX2_INLINE __m256i mulShiftLanes(__m256i a, __m256i b) {
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(a, b), kShift);
    const __m256i odd = _mm256_slli_epi64(_mm256_mul_epi32(_mm256_srli_epi64(a, 32), _mm256_srli_epi64(b, 32)),
                                          32 - kShift);
    return _mm256_blend_epi32(even, odd, 0xAA);
}

// The click of the first `length` samples of a run, eight lanes at once:
// the sweep LFO's phases are multiples of its increment, the click phase
// before each sample is the phase plus the sum of the earlier moves (a
// prefix sum of the eight moves), then the wave, its level by the envelope
// and the products as click::render takes them, lane by lane.
__attribute__((target("avx2"))) void clickRunVector(Voice& v, const int32_t* envelope, int32_t length,
                                                    int32_t levelQ28, const ClickSettings& s, int64_t* highAcc) {
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i lfoIncrement = _mm256_set1_epi32(static_cast<int32_t>(s.lfoIncrement));
    const __m256i lfo = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(v.clickLfoPhase)),
                                         _mm256_mullo_epi32(_mm256_add_epi32(lane, _mm256_set1_epi32(1)), lfoIncrement));
    // parabolicSine: t - 1 in quadrants 0 and 3, 1 - t in 1 and 2 (bit 31 differs from bit 30).
    const __m256i x = _mm256_slli_epi32(lfo, 1);
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(x, x), 32);
    const __m256i odd = _mm256_mul_epi32(_mm256_srli_epi64(x, 32), _mm256_srli_epi64(x, 32));
    const __m256i square = _mm256_blend_epi32(even, odd, 0xAA);
    const __m256i flip = _mm256_srai_epi32(_mm256_xor_si256(lfo, x), 31);
    const __m256i sine =
        _mm256_sub_epi32(_mm256_xor_si256(_mm256_sub_epi32(square, _mm256_set1_epi32(fx::kQ30One)), flip), flip);
    const __m256i sweep = mulShiftLanes<30>(sine, _mm256_set1_epi32(s.fmDepth));
    const __m256i move = _mm256_add_epi32(sweep, _mm256_set1_epi32(static_cast<int32_t>(s.baseIncrement)));
    // Inclusive prefix sums of the moves.
    __m256i sum = _mm256_add_epi32(move, _mm256_slli_si256(move, 4));
    sum = _mm256_add_epi32(sum, _mm256_slli_si256(sum, 8));
    sum = _mm256_add_epi32(sum, _mm256_permute2x128_si256(_mm256_shuffle_epi32(sum, 0xFF), sum, 0x08));
    const __m256i start = _mm256_set1_epi32(static_cast<int32_t>(v.clickPhase));
    const __m256i phase = _mm256_add_epi32(start, _mm256_sub_epi32(sum, move));  // before each sample's move
    // 0, +pulse, 0, -pulse over the cycle; silent lanes past the run.
    const __m256i bit30 = _mm256_set1_epi32(1 << 30);
    const __m256i on = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_and_si256(phase, bit30), bit30),
                                        _mm256_cmpgt_epi32(_mm256_set1_epi32(length), lane));
    const __m256i negative = _mm256_srai_epi32(phase, 31);
    const __m256i wave =
        _mm256_sub_epi32(_mm256_xor_si256(_mm256_and_si256(on, _mm256_set1_epi32(click::kPulse)), negative), negative);
    const __m256i scaled = mulShiftLanes<30>(wave, _mm256_set1_epi32(v.velocityGain));
    const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(envelope));
    const __m256i amplitude =
        mulShiftLanes<28>(_mm256_sub_epi32(_mm256_set1_epi32(fx::kQ28One), _mm256_srai_epi32(e, 3)),
                          _mm256_set1_epi32(fx::mulQ28(levelQ28, v.clickLevel)));
    // The 64-bit products in sample order: even samples, odd samples, interleaved.
    const __m256i evenProducts = _mm256_mul_epi32(scaled, amplitude);
    const __m256i oddProducts = _mm256_mul_epi32(_mm256_srli_epi64(scaled, 32), _mm256_srli_epi64(amplitude, 32));
    addInSampleOrder(evenProducts, oddProducts, highAcc);
    int32_t sums[wheel::kRun];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums), sum);
    v.clickPhase += static_cast<uint32_t>(sums[length - 1]);
    v.clickLfoPhase += s.lfoIncrement * static_cast<uint32_t>(length);
    v.envelope = envelope[length - 1];
}
#endif

// A manual voice's click over `length` samples of a run at one level; the
// click reads the voice's envelope of each sample.
inline void clickRun(bool vectorUnit, Voice& v, const int32_t* envelope, int32_t length, int32_t levelQ28,
                     const ClickSettings& s, int64_t* highAcc) {
    if (levelQ28 == 0 || length == 0) return;
#ifdef VARNOXEL_VECTOR_PATH
    if (vectorUnit) return clickRunVector(v, envelope, length, levelQ28, s, highAcc);
#endif
    for (int i = 0; i < length; ++i) {
        v.envelope = envelope[i];
        click::render(v, levelQ28, s, highAcc[i]);
    }
}

}  // namespace

namespace {

// The sample (from 0) of a run in which an attack at envelope e with step s
// completes, kRun when not within a run. Below the full envelope the sums
// of the steps do not wrap for the steps the rates give, so the count is a
// quotient; other steps take the per-sample loop.
inline int32_t attackCompletion(int32_t e, int32_t s) {
    constexpr int32_t kNoWrapStep = INT32_MAX - kFullEnvelope;
    if (s > 0 && s <= kNoWrapStep && e <= kFullEnvelope) {
        const int32_t samples = (kFullEnvelope - e) / s;
        return samples < wheel::kRun ? samples : wheel::kRun;
    }
    for (int32_t i = 0; i < wheel::kRun; ++i) {
        e = fx::wrapAdd(e, s);
        if (e > kFullEnvelope) return i;
    }
    return wheel::kRun;
}

// The sample (from 0) of a run in which a release at envelope e with step s
// ends, kRun when not within a run.
inline int32_t releaseEnd(int32_t e, int32_t s) {
    if (e <= s) return 0;
    if (s > 0) {
        const int32_t samples = (e - 1) / s;
        return samples < wheel::kRun ? samples : wheel::kRun;
    }
    for (int32_t i = 0; i < wheel::kRun; ++i) {
        if (e <= s) return i;
        e -= s;
    }
    return wheel::kRun;
}

// The envelope of each sample of a run, moving by `step` per sample (the
// release passes the negated step) in the first `count` samples, 0 after.
inline void envelopeRun(int32_t e, int32_t step, int32_t count, int32_t* envelope) {
    for (int32_t i = 0; i < wheel::kRun; ++i) {
        const uint32_t value = static_cast<uint32_t>(e) + static_cast<uint32_t>(i + 1) * static_cast<uint32_t>(step);
        envelope[i] = static_cast<int32_t>(value & (i < count ? ~0u : 0u));
    }
}

}  // namespace

int32_t Organ::runLength(int32_t limit) {
    int32_t length = limit;
    const struct {
        VoiceLists* lists;
        int32_t step;
    } divisions[2] = {{&voices.manual, voices.manualEnvelopeStepQ28}, {&voices.pedal, voices.pedalEnvelopeStepQ28}};
    for (const auto& d : divisions) {
        const int32_t step = d.step;
        for (ListLink* link = d.lists->attack.first(); link != d.lists->attack.end();) {
            Voice* v = IntrusiveList<Voice>::item(link);
            link = link->next;
            const int32_t completion = attackCompletion(v->envelope, step);
            if (completion == 0) {
                // Completes in this sample: held from it on, as in renderDivision.
                v->envelope = kFullEnvelope;
                v->state = voice::kHeld;
                IntrusiveList<Voice>::remove(v);
                d.lists->held.pushBack(v);
            } else if (completion < length) {
                length = completion;
            }
        }
        for (ListLink* link = d.lists->release.first(); link != d.lists->release.end(); link = link->next) {
            const int32_t end = releaseEnd(IntrusiveList<Voice>::item(link)->envelope, step);
            if (end < length) length = end + 1;
        }
    }
    return length;
}

void Organ::renderRun(int32_t length) {
    ToneWheelBank& wheels = tones.wheels;
    const int32_t m = fx::mulQ30(ramps.current(ramp::kPitchBend), tones.tuningFactorQ30);
    wheels.advanceRun(static_cast<uint32_t>(m), tones.sineTable, length);
    renderState.run = {};
    renderDivisionRun<true>(voices.manual, voices.manualEnvelopeStepQ28, length);
    if (voices.pedalVoices != 0) renderDivisionRun<false>(voices.pedal, voices.pedalEnvelopeStepQ28, length);
}

template <bool kManual>
void Organ::renderDivisionRun(VoiceLists& lists, int32_t step, int32_t length) {
    const ToneWheelBank& wheels = tones.wheels;
    RenderState::RunAccumulators& r = renderState.run;
    int32_t envelope[wheel::kRun];

    for (ListLink* link = lists.attack.first(); link != lists.attack.end(); link = link->next) {
        Voice* v = IntrusiveList<Voice>::item(link);
        envelopeRun(v->envelope, step, length, envelope);
        v->envelope = envelope[length - 1];
        mixVoiceRun<kManual, PercussionPhase::attack>(*v, envelope, step, length, wheels, r);
        if constexpr (kManual)
            clickRun(wheels.usesVectorUnit(), *v, envelope, length,
                     ramps.current(v->registration + ramp::kClickDownOffset), click.settings, r.high);
    }

    for (ListLink* link = lists.held.first(); link != lists.held.end(); link = link->next)
        mixVoiceRun<kManual, PercussionPhase::held>(*IntrusiveList<Voice>::item(link), nullptr, step, length, wheels,
                                                    r);

    for (ListLink* link = lists.release.first(); link != lists.release.end();) {
        Voice* v = IntrusiveList<Voice>::item(link);
        link = link->next;
        // The samples it sounds; when fewer than the run's, it ends in the last.
        const int32_t end = releaseEnd(v->envelope, step);
        const int32_t sounding = end < length ? end : length;
        envelopeRun(v->envelope, fx::wrapNeg(step), sounding, envelope);
        if (sounding != 0) {
            v->envelope = envelope[sounding - 1];
            mixVoiceRun<kManual, PercussionPhase::release>(*v, envelope, step, sounding, wheels, r);
            if constexpr (kManual)
                clickRun(wheels.usesVectorUnit(), *v, envelope, sounding, ramps.current(v->registration + ramp::kClickUpOffset) >> 1,
                         click.settings, r.high);
        }
        if (sounding < length) endVoice(v);
    }
}

template void Organ::renderDivisionRun<true>(VoiceLists&, int32_t, int32_t);
template void Organ::renderDivisionRun<false>(VoiceLists&, int32_t, int32_t);
