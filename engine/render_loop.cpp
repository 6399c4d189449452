// The block callback: events at their frames, the control ramps, the
// tonewheels and voices into the accumulators, one integer sample per
// channel and frame; at the end the modulation and output routines.
//
// The host's float buffers are only ever written as floats. The block is
// rendered into the engine's own integer channels, at most a buffer's length
// at a time (a host may send more frames than it announced), and converted
// at the end of each piece; events keep their frames within the whole block.
#include <algorithm>

#include "engine/coefficients.h"
#include "engine/engine_parameters.h"
#include "plugin/organ_engine.h"

void OrganEngine::process(float** inputs, float** outputs, VstInt32 sampleFrames) {
    // Hosts that call the accumulating entry get the same overwritten output.
    processReplacing(inputs, outputs, sampleFrames);
}

void OrganEngine::processReplacing(float** /*inputs*/, float** outputs, VstInt32 sampleFrames) {
    if (sampleFrames <= 0) return;
    // The hand-over of parameter changes (see the change path): other
    // threads only store a parameter's words and mark it; its engine work
    // runs here, on the audio thread, at the start of every block, at every
    // ramp scan and right after each controller code. So the engine state
    // is this thread's alone and lives in plain arrays.
    applyPendingChanges();
    const int32_t piece = std::min(blockSize, blockBufferSize);
    for (int32_t offset = 0; offset < sampleFrames; offset += piece) {
        const int32_t count = std::min(piece, sampleFrames - offset);
        unwrittenFrames = 0;
        renderFrames(offset, count);
        float* out[4] = {outputs[0] + offset, outputs[1] + offset, outputs[2] + offset, outputs[3] + offset};
        if (unwrittenFrames == count && modulationRoutine == &OrganEngine::modulationOff) {
            // Nothing sounded and nothing modulates: every output is zero.
            for (float* o : out) std::fill(o, o + count, 0.0f);
            continue;
        }
        clearBlockBuffers(0, unwrittenFrames);
        (this->*modulationRoutine)(lowBuffer, highBuffer, lowBuffer + count, lowPercBuffer, highPercBuffer,
                                   count);
        (this->*outputRoutine)(out[0], out[1], lowBuffer, highBuffer, lowBuffer + count);
        convertPedal(out[2], out[3], pedalBuffer, count);
    }
}

void OrganEngine::renderFrames(int32_t blockOffset, int32_t count) {
    int32_t i = 0;  // the next frame of this piece; blockOffset + i within the whole block
    for (;;) {
        for (EvNode* e = eventQueue.earliest();
             e != nullptr && e->time <= static_cast<uint32_t>(blockOffset + i); e = eventQueue.earliest()) {
            const int32_t code = e->code;
            const int32_t value = e->value;
            eventQueue.consume(e);
            dispatchEvent(code, value);
        }
        int32_t until = count;
        if (!eventQueue.empty()) {
            const uint32_t due = eventQueue.earliestTime() - static_cast<uint32_t>(blockOffset);
            if (due < static_cast<uint32_t>(count)) until = static_cast<int32_t>(due);
        }
        renderSamples(i, until);
        i = until;
        if (i == count) return;
    }
}

void OrganEngine::clearBlockBuffers(int32_t from, int32_t to) {
    if (to <= from) return;
    for (int32_t* buffer : {lowBuffer, highBuffer, pedalBuffer, lowPercBuffer, highPercBuffer})
        std::fill(buffer + from, buffer + to, 0);
}

inline void OrganEngine::controlSample(uint32_t counter) {
    if ((counter & 1) == 0) {
        if (ramps.tick()) gainsDue = true;
        if (gainsDue) {
            gainsDue = false;
            masterGainQ30 = fx::mulQ30(ramps.current(ramp::kVolume), ramps.current(ramp::kExpression));
            const int32_t m = ramps.current(ramp::kVibMix);
            const int32_t dryPart = fx::wrapSub(fx::kQ30One, m);
            wetGainQ30 = fx::wrapSub(fx::kQ30One, fx::wrapShl(fx::hi32(dryPart, dryPart), 2));
            dryGainQ30 = fx::wrapSub(fx::kQ30One, fx::wrapShl(fx::hi32(m, m), 2));
        }
    } else if ((counter & 7) == 1) {
        // Changes made on other threads reach the engine here as well as at
        // the start of the block, so that each lands within eight samples.
        applyPendingChanges();
        ramps.scan();
    }
}

void OrganEngine::renderSamples(int32_t from, int32_t to) {
    framesRendered += static_cast<uint32_t>(to - from);
    if (!wheels.anyActive()) {
        // No wheel turns, so no voice sounds until the next event: the
        // controls move on and the frames are zero.
        for (int32_t size = to - from; size--;) controlSample(++sampleCounter);
        if (unwrittenFrames == from)
            unwrittenFrames = to;
        else
            clearBlockBuffers(from, to);
        return;
    }
    clearBlockBuffers(0, unwrittenFrames);
    unwrittenFrames = -1;
    int32_t* low = lowBuffer + from;
    int32_t* high = highBuffer + from;
    int32_t* pedal = pedalBuffer + from;
    int32_t* lowPerc = lowPercBuffer + from;
    int32_t* highPerc = highPercBuffer + from;
    for (int32_t size = to - from; size--;) {
        controlSample(++sampleCounter);
        acc = {};
        if (wheels.anyActive()) {
            const int32_t m = fx::mulQ30(ramps.current(ramp::kPitchBend), tuningFactorQ30);
            wheels.advance(static_cast<uint32_t>(m), sineTable);
            renderManualVoices();
            if (pedalVoices != 0) renderPedalVoices();
        }
        const int32_t gain = masterGainQ30;
        *pedal++ = fx::mulQ30(fx::bits32(acc.pedal, 26), gain);
        *lowPerc++ = fx::mulQ30(fx::bits32(acc.lowPerc, 26), gain);
        *highPerc++ = fx::mulQ30(fx::bits32(acc.highPerc, 26), gain);
        *low++ = fx::mulQ30(fx::bits32(acc.low, 26), gain);
        *high++ = fx::mulQ30(fx::bits32(acc.high, 26), gain);
    }
}

void OrganEngine::dispatchEvent(int32_t code, int32_t value) {
    using namespace evcode;
    switch (code) {
        case kDamperUp:
            sustainOff();
            return;
        case kDamperDown:
            sustain = true;
            return;
        case kReset:
            resetVoices();
            return;
        case kPitchBend:
            ramps.arm(ramp::kPitchBend, value);
            return;
        case kExpression:
            ramps.arm(ramp::kExpression, coeff::controllerGainQ30(value));
            return;
        case kVolume:
            ramps.arm(ramp::kVolume, coeff::controllerGainQ30(value));
            return;
        case kProgram:
            loadProgramFromMidi(value);
            return;
        case kUpperBase + kKeyDown:
            keyDown(division::kUpper, value);
            return;
        case kLowerBase + kKeyDown:
            keyDown(division::kLower, value);
            return;
        case kPedalBase + kKeyDown:
            keyDown(division::kPedal, value);
            return;
        case kUpperBase + kKeyUp:
            keyUp(division::kUpper, value);
            return;
        case kLowerBase + kKeyUp:
            keyUp(division::kLower, value);
            return;
        case kPedalBase + kKeyUp:
            keyUp(division::kPedal, value);
            return;
        default:
            break;
    }
    if (code >= kUpperBase + kFirstDrawbar && code < kUpperBase + kFirstDrawbar + voice::kManualDrawbars) {
        drawbarFromController(param::kUpperDrawbars + code - (kUpperBase + kFirstDrawbar), value);
    } else if (code >= kLowerBase + kFirstDrawbar &&
               code < kLowerBase + kFirstDrawbar + voice::kManualDrawbars) {
        drawbarFromController(param::kLowerDrawbars + code - (kLowerBase + kFirstDrawbar), value);
    } else if (code >= kPedalBase + kFirstDrawbar &&
               code < kPedalBase + kFirstDrawbar + voice::kPedalDrawbars) {
        drawbarFromController(param::kPedalDrawbars + code - (kPedalBase + kFirstDrawbar), value);
    } else if (code >= kParameter && code < kParameter + param::kCount) {
        setParameterFromController(code - kParameter, value);
    }
    // Every other code is taken off the queue without action.
}

void OrganEngine::suspend() {
    eventQueue.reset(eventHorizon);
    ramps.snapAll();
    resetVoices();
    clearModulationState();
    ramps.snapAll();
    gainsDue = true;  // the snapped values reach the gains at the next even sample
}

void OrganEngine::resume() {
    eventQueue.setEndTime(eventHorizon);
    ramps.restartScan();
    wantEvents(1);
}
