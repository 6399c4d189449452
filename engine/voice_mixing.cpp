// One sample of every sounding voice: envelope, drawbar mix, percussion and
// key click, summed into the accumulators.
//
// A voice's mix is the sum of its wheels' samples, each times the level of
// its drawbar, kept in two 64-bit sums by the band of the wheel. Most voices
// have all their wheels in one band and their wheels at the fixed footage
// distances from the first, so the common cases read the samples at
// constant offsets into one sum; every path gives the same sums.
#include "engine/setup_tables.h"
#include "plugin/organ_engine.h"

namespace {

constexpr int32_t kFullEnvelope = fx::kQ28One;
constexpr uint16_t kAllManualHigh = (1u << voice::kManualDrawbars) - 1;
constexpr uint16_t kAllPedalHigh = (1u << voice::kPedalDrawbars) - 1;

template <int kDrawbars>
inline int64_t sumAtFootages(const int32_t* first, const int64_t* level) {
    int64_t sum = 0;
    // Unrolled with constant offsets: no wheel index to load.
    [&]<int... d>(std::integer_sequence<int, d...>) {
        ((sum += first[tables::kFootage[d].offset] * level[d]), ...);
    }(std::make_integer_sequence<int, kDrawbars>{});
    return sum;
}

template <int kDrawbars>
inline int64_t sumOfWheels(const uint8_t* w, const int32_t* sample, const int64_t* level) {
    int64_t sum = 0;
    for (int d = 0; d < kDrawbars; ++d) sum += sample[w[d]] * level[d];
    return sum;
}

struct Sums {
    int64_t low;
    int64_t high;
};

inline Sums manualSums(const Voice& v, const int32_t* sample, const uint8_t* band, const int64_t* level) {
    if (v.unfolded) {
        const int32_t* first = sample + v.wheels[0];
        if (v.highBands == 0) return {sumAtFootages<voice::kManualDrawbars>(first, level), 0};
        if (v.highBands == kAllManualHigh) return {0, sumAtFootages<voice::kManualDrawbars>(first, level)};
    } else {
        if (v.highBands == 0) return {sumOfWheels<voice::kManualDrawbars>(v.wheels, sample, level), 0};
        if (v.highBands == kAllManualHigh) return {0, sumOfWheels<voice::kManualDrawbars>(v.wheels, sample, level)};
    }
    Sums s{0, 0};
    for (int d = 0; d < voice::kManualDrawbars; ++d) {
        const int w = v.wheels[d];
        const int64_t p = sample[w] * level[d];
        if (band[w] == wheel::kLowBand)
            s.low += p;
        else
            s.high += p;
    }
    return s;
}

inline int64_t pedalSum(const Voice& v, const int32_t* sample, const int64_t* level) {
    if (v.unfolded) return sumAtFootages<voice::kPedalDrawbars>(sample + v.wheels[0], level);
    return sumOfWheels<voice::kPedalDrawbars>(v.wheels, sample, level);
}

// The voice's contribution at envelope e (attack and release) and at full level (held).
inline int64_t withEnvelope(int64_t sum, int32_t envelope, int32_t velocityGain) {
    return fx::product64(fx::mulQ30(fx::bits32(sum, 28), envelope), velocityGain);
}
inline int64_t atFullLevel(int64_t sum, int32_t velocityGain) {
    return fx::product64(fx::bits32(sum, 30), velocityGain);
}

inline bool hasManualPercussion(const Voice& v) { return (v.perc[0].wheel & v.perc[1].wheel) != -1; }
inline bool hasPedalPercussion(const Voice& v) {
    return (v.perc[0].wheel & v.perc[1].wheel & v.perc[2].wheel & v.perc[3].wheel) != -1;
}

}  // namespace

void OrganEngine::refreshLevelCopies() {
    static constexpr int kRegistration[division::kCount] = {ramp::kUpperRegistration, ramp::kLowerRegistration,
                                                           ramp::kPedalRegistration};
    for (int division = 0; division < division::kCount; ++division)
        for (int d = 0; d < voice::kManualDrawbars; ++d)
            drawbarLevel[division][d] =
                d < voice::kPedalDrawbars || division != division::kPedal
                    ? ramps.current(kRegistration[division] + d)
                    : 0;
}

void OrganEngine::renderManualVoices() {
    const int32_t* sample = wheels.sample;
    const uint8_t* band = wheels.band;
    const int32_t step = manualEnvelopeStepQ28;
    Accumulators& a = acc;

    for (ListLink* link = manualAttack.first(); link != manualAttack.end();) {
        Voice* v = IntrusiveList<Voice>::item(link);
        link = link->next;
        const int32_t envelope = fx::wrapAdd(v->envelope, step);
        if (envelope > kFullEnvelope) {
            // Attack complete: rendered from the held list in this same sample.
            v->envelope = kFullEnvelope;
            v->state = voice::kHeld;
            IntrusiveList<Voice>::remove(v);
            manualHeld.pushBack(v);
            continue;
        }
        v->envelope = envelope;
        const Sums s = manualSums(*v, sample, band, drawbarLevel[v->division]);
        a.low += withEnvelope(s.low, envelope, v->velocityGain);
        a.high += withEnvelope(s.high, envelope, v->velocityGain);
        if (hasManualPercussion(*v))
            perc::render<PercussionPhase::attack>(v->perc, voice::kManualPercussion, v->velocityGain, step, wheels,
                                                  a.lowPerc, a.highPerc);
        click::renderKeyDown(*v, ramps.current(v->registration + 9), clickSettings, a.high);
    }

    for (ListLink* link = manualHeld.first(); link != manualHeld.end(); link = link->next) {
        Voice* v = IntrusiveList<Voice>::item(link);
        const Sums s = manualSums(*v, sample, band, drawbarLevel[v->division]);
        a.low += atFullLevel(s.low, v->velocityGain);
        a.high += atFullLevel(s.high, v->velocityGain);
        if (hasManualPercussion(*v))
            perc::render<PercussionPhase::held>(v->perc, voice::kManualPercussion, v->velocityGain, step, wheels,
                                                a.lowPerc, a.highPerc);
    }

    for (ListLink* link = manualRelease.first(); link != manualRelease.end();) {
        Voice* v = IntrusiveList<Voice>::item(link);
        link = link->next;
        if (v->envelope <= step) {
            endVoice(v);
            continue;
        }
        const int32_t envelope = v->envelope - step;
        v->envelope = envelope;
        const Sums s = manualSums(*v, sample, band, drawbarLevel[v->division]);
        a.low += withEnvelope(s.low, envelope, v->velocityGain);
        a.high += withEnvelope(s.high, envelope, v->velocityGain);
        if (hasManualPercussion(*v))
            perc::render<PercussionPhase::release>(v->perc, voice::kManualPercussion, v->velocityGain, step,
                                                   wheels, a.lowPerc, a.highPerc);
        click::renderKeyUp(*v, ramps.current(v->registration + 10), clickSettings, a.high);
    }
}

void OrganEngine::renderPedalVoices() {
    const int32_t* sample = wheels.sample;
    const int64_t* level = drawbarLevel[division::kPedal];
    const int32_t step = pedalEnvelopeStepQ28;
    Accumulators& a = acc;

    for (ListLink* link = pedalAttack.first(); link != pedalAttack.end();) {
        Voice* v = IntrusiveList<Voice>::item(link);
        link = link->next;
        const int32_t envelope = fx::wrapAdd(v->envelope, step);
        if (envelope > kFullEnvelope) {
            v->envelope = kFullEnvelope;
            v->state = voice::kHeld;
            IntrusiveList<Voice>::remove(v);
            pedalHeld.pushBack(v);
            continue;
        }
        v->envelope = envelope;
        a.pedal += withEnvelope(pedalSum(*v, sample, level), envelope, v->velocityGain);
        if (hasPedalPercussion(*v))
            perc::render<PercussionPhase::attack>(v->perc, voice::kPedalPercussion, v->velocityGain, step, wheels,
                                                  a.pedal, a.pedal);
    }

    for (ListLink* link = pedalHeld.first(); link != pedalHeld.end(); link = link->next) {
        Voice* v = IntrusiveList<Voice>::item(link);
        a.pedal += atFullLevel(pedalSum(*v, sample, level), v->velocityGain);
        if (hasPedalPercussion(*v))
            perc::render<PercussionPhase::held>(v->perc, voice::kPedalPercussion, v->velocityGain, step, wheels,
                                                a.pedal, a.pedal);
    }

    for (ListLink* link = pedalRelease.first(); link != pedalRelease.end();) {
        Voice* v = IntrusiveList<Voice>::item(link);
        link = link->next;
        if (v->envelope <= step) {
            endVoice(v);
            continue;
        }
        const int32_t envelope = v->envelope - step;
        v->envelope = envelope;
        a.pedal += withEnvelope(pedalSum(*v, sample, level), envelope, v->velocityGain);
        if (hasPedalPercussion(*v))
            perc::render<PercussionPhase::release>(v->perc, voice::kPedalPercussion, v->velocityGain, step,
                                                   wheels, a.pedal, a.pedal);
    }
}
