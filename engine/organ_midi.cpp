// MIDI into the organ: a message becomes internal events in the queue, at
// its frame (intake), and an event does its work when the render loop
// reaches that frame (dispatch): keys into voices, controllers into ramps or
// parameter changes, program changes to the owner.
#include <algorithm>

#include "engine/coefficients.h"
#include "engine/organ.h"
#include "engine/controller_map.h"

namespace {

// The division an event-code base stands for.
constexpr int divisionOfBase(int32_t base) {
    return base == evcode::kUpperBase ? division::kUpper : base == evcode::kLowerBase ? division::kLower
                                                                                     : division::kPedal;
}

}  // namespace

void Organ::receiveMidi(const MidiMessage& message) {
    // Frames outside the announced block would keep a node queued for ever:
    // before the block counts as its first frame, beyond it as its last.
    const uint32_t lastFrame = static_cast<uint32_t>(rate.blockSize - 1);
    const uint32_t t = message.frame < 0 ? 0 : std::min(static_cast<uint32_t>(message.frame), lastFrame);
    const int channel = message.status & 0x0F;
    const int32_t base = midi.routing.eventBaseOf(channel + 1);
    if (base < 0) return;
    const uint8_t d1 = message.data1;
    const uint8_t d2 = message.data2;
    int dropped = 0;
    switch (message.status & 0xF0) {
        case 0x80:
            if (!midi.routing.keyUp(midi.queue, channel, t, base, d1, dropped))
                listener.reportDue(OrganReport::noteToUnusedChannel);
            break;
        case 0x90: {
            const int32_t value = d1 + 256 * d2;
            const bool ok = d2 == 0 ? midi.routing.keyUp(midi.queue, channel, t, base, value, dropped)
                                    : midi.routing.keyDown(midi.queue, channel, t, base, value, dropped);
            if (!ok) listener.reportDue(OrganReport::noteToUnusedChannel);
            break;
        }
        case 0xB0: {
            // Data bytes are signed here: one with the top bit set is no
            // controller number, and as a value it counts as negative.
            const int32_t v = static_cast<int8_t>(d2);
            const midi::ControllerRole role = midi::controllerRole(divisionOfBase(base), static_cast<int8_t>(d1));
            switch (role.action) {
                case midi::ControllerAction::none:
                    break;
                case midi::ControllerAction::volume:
                    queueEvent(t, evcode::kVolume, v);
                    break;
                case midi::ControllerAction::expression:
                    queueEvent(t, evcode::kExpression, v);
                    break;
                case midi::ControllerAction::drawbar:
                    queueEvent(t, base + evcode::kFirstDrawbar + role.target, v);
                    break;
                case midi::ControllerAction::damper:
                    queueEvent(t, v >= 64 ? evcode::kDamperDown : evcode::kDamperUp, v);
                    break;
                case midi::ControllerAction::reset:
                    queueEvent(t, evcode::kReset, 0);
                    break;
                case midi::ControllerAction::parameter:
                    queueEvent(t, evcode::kParameter + role.target, v);
                    break;
            }
            break;
        }
        case 0xC0: {
            const int program = static_cast<int8_t>(d1);
            // A data byte above 127 is no program number either.
            if (program >= 0 && program < param::kPrograms) queueEvent(t, evcode::kProgram, program);
            break;
        }
        case 0xE0:
            queueEvent(t, evcode::kPitchBend, midi.pitchWheel.factorQ17(d1 + 128 * d2));
            break;
        default:
            break;
    }
    if (dropped != 0) listener.reportDue(OrganReport::eventPoolExhausted);
}

void Organ::queueEvent(uint32_t time, int32_t code, int32_t value) {
    if (!midi.queue.add(time, code, value)) listener.reportDue(OrganReport::eventPoolExhausted);
}

void Organ::dispatchEvent(int32_t code, int32_t value) {
    using namespace evcode;
    switch (code) {
        case kDamperUp:
            sustainOff();
            return;
        case kDamperDown:
            voices.sustain = true;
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
            listener.programChangeFromMidi(value);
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
    static constexpr struct {
        int32_t firstCode;
        int firstParameter;
        int count;
    } kDrawbarCodes[division::kCount] = {
        {kUpperBase + kFirstDrawbar, param::kUpperDrawbars, param::kManualDrawbarCount},
        {kLowerBase + kFirstDrawbar, param::kLowerDrawbars, param::kManualDrawbarCount},
        {kPedalBase + kFirstDrawbar, param::kPedalDrawbars, param::kPedalDrawbarCount}};
    for (const auto& d : kDrawbarCodes)
        if (code >= d.firstCode && code < d.firstCode + d.count)
            return drawbarFromController(d.firstParameter + code - d.firstCode, value);
    if (code >= kParameter && code < kParameter + param::kCount)
        return listener.controllerSetsParameter(code - kParameter, static_cast<float>(value * 0.00787401574803));
    // Every other code is taken off the queue without action.
}

int Organ::keyOf(int division, int32_t value) const {
    int k = value & 0xFF;
    if (division == division::kPedal) k += config[ConfigKey::PdlOfs];
    if (division == division::kLower) k += config[ConfigKey::LwrOfs];
    return k;
}

void Organ::keyDown(int division, int32_t value) {
    const int k = keyOf(division, value);
    if (k < key::kLowest || k > key::kHighest) return;
    int velocity = (value >> 8) & 0xFF;
    if (velocity > 127) velocity = 127;  // no data byte is larger
    const int32_t gain =
        voices.velocitySensitive[division] ? voices.velocityGainQ30[division][velocity] : fx::kQ30One;
    noteOn(tones.keySlots[k - key::kLowest], division, k, gain);
}

void Organ::keyUp(int division, int32_t value) {
    const int k = keyOf(division, value);
    if (k < key::kLowest || k > key::kHighest) return;
    noteOff(tones.keySlots[k - key::kLowest], division);
}

void Organ::drawbarFromController(int parameter, int32_t controllerValue) {
    // A drawbar moves only when the controller crosses into another of its steps.
    const int32_t s = coeff::drawbarControllerStep(controllerValue);
    if (s == step(parameter)) return;
    listener.controllerSetsParameter(parameter, static_cast<float>(s * (1.0 / 24)));
}
