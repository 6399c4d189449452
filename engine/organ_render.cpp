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
        modulation.routine({buffers.low, buffers.high, buffers.lowPerc, buffers.highPerc, count, silent},
                           controls, modulation.state);
        renderState.bandRoutine(out[0], out[1], buffers.low, buffers.high, count, renderState.outputGain,
                                renderState.vectorConversion);
        output::convertPedal(out[2], out[3], buffers.pedal, count, renderState.outputGain,
                             renderState.vectorConversion);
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
    for (int32_t size = to - from; size--;) {
        controlSample(++renderState.sampleCounter);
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
