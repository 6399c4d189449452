// The block: events at their frames, the control ramps, the tonewheels and
// voices into the accumulators, one integer sample per channel and frame;
// at the end the modulation routine and the conversion to the host's floats.
//
// The host's float buffers are only ever written as floats. The block is
// rendered into the organ's own integer channels, at most a buffer's length
// at a time (a host may send more frames than it announced), and converted
// at the end of each piece; events keep their frames within the whole block.
#include <algorithm>

#include "engine/organ.h"

#ifdef VARNOXEL_VECTOR_PATH
#include <immintrin.h>
#endif

namespace {

// The run's accumulators of the five channels to their integer samples:
// mulQ30(bits32(sum, 26), gain) per sample, the first `length` written.
void convertRunPortable(const int64_t* const (&acc)[5], const int32_t* gain, int32_t length,
                        int32_t* const (&out)[5]) {
    for (int c = 0; c < 5; ++c)
        for (int32_t i = 0; i < length; ++i) out[c][i] = fx::mulQ30(fx::bits32(acc[c][i], 26), gain[i]);
}

#ifdef VARNOXEL_VECTOR_PATH
// Four samples per register; the logical shifts leave the low 32 bits the
// arithmetic ones would, and those are all the products and the result read.
__attribute__((target("avx2"))) void convertRunVector(const int64_t* const (&acc)[5], const int32_t* gain,
                                                      int32_t length, int32_t* const (&out)[5]) {
    const __m256i g0 = _mm256_cvtepi32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(gain)));
    const __m256i g1 = _mm256_cvtepi32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(gain + 4)));
    const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(length), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    for (int c = 0; c < 5; ++c) {
        const auto* in = reinterpret_cast<const __m256i*>(acc[c]);
        const __m256i a =
            _mm256_srli_epi64(_mm256_mul_epi32(_mm256_srli_epi64(_mm256_loadu_si256(in), 26), g0), 30);
        const __m256i b =
            _mm256_srli_epi64(_mm256_mul_epi32(_mm256_srli_epi64(_mm256_loadu_si256(in + 1), 26), g1), 30);
        // a0 b0 a1 b1 a2 b2 a3 b3, then in sample order.
        const __m256i mixed = _mm256_blend_epi32(a, _mm256_slli_epi64(b, 32), 0xAA);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(out[c]), mask, _mm256_permutevar8x32_epi32(mixed, order));
    }
}
#endif

}  // namespace

void Organ::render(float* const outputs[kOutputs], int32_t frames) {
    if (frames <= 0) return;
    const int32_t piece = std::min(rate.blockSize, buffers.size);
    for (int32_t offset = 0; offset < frames; offset += piece) {
        const int32_t count = std::min(piece, frames - offset);
        renderState.unwrittenFrames = 0;
        renderFrames(offset, count);
        float* out[kOutputs] = {outputs[0] + offset, outputs[1] + offset, outputs[2] + offset,
                                outputs[3] + offset};
        const bool silent = renderState.unwrittenFrames == count;
        const fx::ModulationControls controls = modulationControls();
        if (silent &&
            modulation.routines.passSilence(modulation.routine, controls, modulation.state, count)) {
            // Nothing sounded and the effect adds nothing: every output is zero.
            for (float* o : out) std::fill(o, o + count, 0.0f);
            continue;
        }
        buffers.clear(0, renderState.unwrittenFrames);
        // The organ's choice of path, made with its wheel bank.
        const bool vectorUnit = tones.wheels.usesVectorUnit();
        modulation.routine({buffers.low, buffers.high, buffers.lowPerc, buffers.highPerc, count, silent},
                           controls, modulation.state);
        renderState.bandRoutine(out[0], out[1], buffers.low, buffers.high, count, renderState.outputGain,
                                vectorUnit);
        output::convertPedal(out[2], out[3], buffers.pedal, count, renderState.outputGain,
                             vectorUnit);
    }
}

void Organ::renderFrames(int32_t blockOffset, int32_t count) {
    int32_t i = 0;  // the next frame of this piece; blockOffset + i within the whole block
    for (;;) {
        for (EventNode* e = midi.queue.earliest();
             e != nullptr && e->time <= static_cast<uint32_t>(blockOffset + i); e = midi.queue.earliest()) {
            const int32_t code = e->code;
            const int32_t value = e->value;
            midi.queue.consume(e);
            dispatchEvent(code, value);
        }
        int32_t until = count;
        if (!midi.queue.empty()) {
            const uint32_t due = midi.queue.earliestTime() - static_cast<uint32_t>(blockOffset);
            if (due < static_cast<uint32_t>(count)) until = static_cast<int32_t>(due);
        }
        renderSamples(i, until);
        i = until;
        if (i == count) return;
    }
}

inline void Organ::controlSample(uint32_t counter) {
    if ((counter & 1) == 0) {
        if (ramps.tick()) renderState.gainsDue = true;
        if (renderState.gainsDue) {
            renderState.gainsDue = false;
            renderState.masterGainQ30 = fx::mulQ30(ramps.current(ramp::kVolume), ramps.current(ramp::kExpression));
            const int32_t m = ramps.current(ramp::kVibMix);
            const int32_t dryPart = fx::wrapSub(fx::kQ30One, m);
            renderState.wetGainQ30 = fx::wrapSub(fx::kQ30One, fx::wrapShl(fx::hi32(dryPart, dryPart), 2));
            renderState.dryGainQ30 = fx::wrapSub(fx::kQ30One, fx::wrapShl(fx::hi32(m, m), 2));
        }
    } else if ((counter & 7) == 1) {
        // Changes the owner took on other threads reach the engine here as
        // well as at its block starts, so that each lands within eight samples.
        listener.changesMayBeHandedOver();
        ramps.scan();
    }
}

void Organ::skipControls(int32_t samples) {
    uint32_t& counter = renderState.sampleCounter;
    while (samples > 0) {
        if (renderState.gainsDue || !ramps.settled()) {
            controlSample(++counter);
            --samples;
            continue;
        }
        // Until a hand-over or a setter changes the bank, the samples up to
        // the next hand-over only count: every tick clears the idle visits
        // and moves nothing, and no scan starts a ramp. So one tick stands
        // for all of them, and the hand-over and the scan run at their own
        // sample, the next with counter % 8 == 1.
        const int32_t untilHandOver = static_cast<int32_t>(-counter & 7) + 1;
        if (samples < untilHandOver) {
            if (samples > 1 || ((counter + 1) & 1) == 0) ramps.tick();
            counter += static_cast<uint32_t>(samples);
            break;
        }
        if (untilHandOver > 1) ramps.tick();
        counter += static_cast<uint32_t>(untilHandOver);
        samples -= untilHandOver;
        listener.changesMayBeHandedOver();
        ramps.scan();
    }
}

void Organ::renderSamples(int32_t from, int32_t to) {
    renderState.framesRendered += static_cast<uint32_t>(to - from);
    ToneWheelBank& wheels = tones.wheels;
    if (!wheels.anyActive()) {
        // No wheel turns, so no voice sounds until the next event: the
        // controls move on and the frames are zero.
        skipControls(to - from);
        if (renderState.unwrittenFrames == from)
            renderState.unwrittenFrames = to;
        else
            buffers.clear(from, to);
        return;
    }
    buffers.clear(0, renderState.unwrittenFrames);
    renderState.unwrittenFrames = -1;
    int32_t* low = buffers.low + from;
    int32_t* high = buffers.high + from;
    int32_t* pedal = buffers.pedal + from;
    int32_t* lowPerc = buffers.lowPerc + from;
    int32_t* highPerc = buffers.highPerc + from;
    RenderState::Accumulators& acc = renderState.acc;
    for (int32_t size = to - from; size > 0; --size) {
        controlSample(++renderState.sampleCounter);
        if (wheels.anyActive() && !ramps.anyMoving()) {
            // A run up to the next hand-over point (counter % 8 == 1): until
            // then no ramp moves (an idle visit leaves its value), so only the
            // gains are taken per sample.
            const int32_t limit = static_cast<int32_t>(wheel::kRun - ((renderState.sampleCounter - 1) & 7));
            const int32_t length = runLength(std::min(size, limit));
            int32_t gain[wheel::kRun] = {};
            gain[0] = renderState.masterGainQ30;
            for (int32_t i = 1; i < length; ++i) {
                controlSample(++renderState.sampleCounter);
                gain[i] = renderState.masterGainQ30;
            }
            renderRun(length);
            const RenderState::RunAccumulators& r = renderState.run;
            const int64_t* const sums[5] = {r.pedal, r.lowPerc, r.highPerc, r.low, r.high};
            int32_t* const outs[5] = {pedal, lowPerc, highPerc, low, high};
#ifdef VARNOXEL_VECTOR_PATH
            if (wheels.usesVectorUnit())
                convertRunVector(sums, gain, length, outs);
            else
#endif
                convertRunPortable(sums, gain, length, outs);
            pedal += length;
            lowPerc += length;
            highPerc += length;
            low += length;
            high += length;
            size -= length - 1;
            continue;
        }
        acc = {};
        if (wheels.anyActive()) {
            const int32_t m = fx::mulQ30(ramps.current(ramp::kPitchBend), tones.tuningFactorQ30);
            wheels.advance(static_cast<uint32_t>(m), tones.sineTable);
            renderDivision<true>(voices.manual, voices.manualEnvelopeStepQ28);
            if (voices.pedalVoices != 0) renderDivision<false>(voices.pedal, voices.pedalEnvelopeStepQ28);
        }
        const int32_t gain = renderState.masterGainQ30;
        *pedal++ = fx::mulQ30(fx::bits32(acc.pedal, 26), gain);
        *lowPerc++ = fx::mulQ30(fx::bits32(acc.lowPerc, 26), gain);
        *highPerc++ = fx::mulQ30(fx::bits32(acc.highPerc, 26), gain);
        *low++ = fx::mulQ30(fx::bits32(acc.low, 26), gain);
        *high++ = fx::mulQ30(fx::bits32(acc.high, 26), gain);
    }
}

fx::ModulationControls Organ::modulationControls() const {
    fx::ModulationControls c;
    c.lfoIncrement = static_cast<uint32_t>(ramps.current(ramp::kVibSpeed));
    c.swing = ramps.current(ramp::kVibDepth);
    c.delay = static_cast<uint32_t>(ramps.current(ramp::kVibDelay));
    c.centreQ30 = modulation.centreQ30;
    c.depthQ30 = modulation.depthQ30;
    c.feedbackQ30 = modulation.feedbackQ30;
    c.wetGainQ30 = renderState.wetGainQ30;
    c.dryGainQ30 = renderState.dryGainQ30;
    return c;
}
