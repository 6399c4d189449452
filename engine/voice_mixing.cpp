// One sample of every sounding voice: envelope, drawbar mix, percussion and
// key click, summed into the accumulators.
//
// A voice's mix is the sum of its wheels' samples, each times the level of
// its drawbar, kept in two 64-bit sums by the band of the wheel. Below the
// fold every key's wheels lie at the fixed footage distances from its first
// wheel, and the crossover splits them by offset, so the mix reads them at
// constant offsets with the split fixed in the code; folded keys take the
// general path. Both give the same sums.
#include <utility>

#include "engine/organ.h"
#include "engine/setup_tables.h"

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
