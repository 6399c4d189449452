// The host's MIDI events into the queue: channel to division, message to
// internal events, each at its frame.
#include <algorithm>

#include "engine/coefficients.h"
#include "engine/engine_parameters.h"
#include "plugin/organ_engine.h"

namespace {

// Controllers that set a parameter (to value / 127), beyond the drawbar,
// volume, expression, damper and reset controllers: on every channel the
// modulation, crossover, drawbar trim and wheel-set controls; on a manual's
// channel the manual attack, the click frequency and sweep, and that
// manual's own click switch and level.
int parameterOfController(int controller, int32_t base) {
    const bool manual = base != evcode::kPedalBase;
    switch (controller) {
        case 78:
            return manual ? param::kMnAtkRel : -1;
        case 79:
            return manual ? param::kClickFrq : -1;
        case 80:
            return manual ? param::kClickAux : -1;
        case 81:
            return !manual ? -1 : base == evcode::kUpperBase ? param::kUClckEnb : param::kLClckEnb;
        case 82:
            return !manual ? -1 : base == evcode::kUpperBase ? param::kUClckLvl : param::kLClckLvl;
        case 85:
        case 86:
        case 87:
        case 88:
        case 89:
            return param::kVibMode + controller - 85;
        case 92:
            return param::kXOvrEnb;
        case 93:
            return param::kXOvrFreq;
        case 94:
            return param::kDBHFTrm;
        case 95:
            return param::kWhlMode;
        default:
            return -1;
    }
}

}  // namespace

VstInt32 OrganEngine::processEvents(VstEvents* events) {
    if (events == nullptr) return 1;
    // Frames outside the announced block would keep a node queued for ever:
    // before the block counts as its first frame, beyond it as its last.
    const uint32_t lastFrame = static_cast<uint32_t>(blockSize - 1);
    int dropped = 0;
    // The host sizes the list for its events; the declared two entries are
    // only the interface's placeholder, so the list is walked by pointer.
    VstEvent* const* list = events->events;
    for (VstInt32 i = 0; i < events->numEvents; ++i) {
        const VstEvent* event = list[i];
        if (event == nullptr || event->type != kVstMidiType) continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
        const uint8_t status = static_cast<uint8_t>(midi->midiData[0]);
        const uint8_t d1 = static_cast<uint8_t>(midi->midiData[1]);
        const uint8_t d2 = static_cast<uint8_t>(midi->midiData[2]);
        const uint32_t t =
            midi->deltaFrames < 0 ? 0 : std::min(static_cast<uint32_t>(midi->deltaFrames), lastFrame);
        const int channel = status & 0x0F;
        const int32_t b = routing.divisionOf(channel + 1);
        if (b < 0) continue;

        switch (status & 0xF0) {
            case 0x80:
                if (!routing.keyUp(eventQueue, channel, t, b, d1, dropped))
                    reports.record(DeferredReports::kUnusedChannel);
                break;
            case 0x90: {
                const int32_t value = d1 + 256 * d2;
                const bool ok = d2 == 0 ? routing.keyUp(eventQueue, channel, t, b, value, dropped)
                                        : routing.keyDown(eventQueue, channel, t, b, value, dropped);
                if (!ok) reports.record(DeferredReports::kUnusedChannel);
                break;
            }
            case 0xB0: {
                const int c = static_cast<int8_t>(d1);
                const int32_t v = static_cast<int8_t>(d2);
                const bool pedal = b == evcode::kPedalBase;
                if (c < 7 || c > 122) break;
                if (c == 7) {
                    AddEvNode(t, evcode::kVolume, v);
                } else if (c == 11) {
                    AddEvNode(t, evcode::kExpression, v);
                } else if (c >= 12 && c <= 20) {
                    // Drawbars 1..9; the pedals have six.
                    if (!(pedal && c >= 18)) AddEvNode(t, b + c - 3, v);
                } else if (c == 31) {
                    AddEvNode(t, b + evcode::kFirstDrawbar, v);
                } else if (c >= 70 && c <= 77) {
                    // A second set of drawbar controllers: 31, then 70 onwards.
                    if (!pedal || c <= 74) AddEvNode(t, b + evcode::kFirstDrawbar + 1 + c - 70, v);
                } else if (c == 64) {
                    AddEvNode(t, v >= 64 ? evcode::kDamperDown : evcode::kDamperUp, v);
                } else if (c >= 120) {
                    AddEvNode(t, evcode::kReset, 0);
                } else if (const int p = parameterOfController(c, b); p >= 0) {
                    AddEvNode(t, evcode::kParameter + p, v);
                }
                break;
            }
            case 0xC0: {
                const int program = static_cast<int8_t>(d1);
                // A data byte above 127 is no program number either.
                if (program >= 0 && program < kNumPrograms) AddEvNode(t, evcode::kProgram, program);
                break;
            }
            case 0xE0:
                AddEvNode(t, evcode::kPitchBend, pitchWheel.factorQ17(d1 + 128 * d2));
                break;
            default:
                break;
        }
    }
    if (dropped != 0) reports.record(DeferredReports::kNodesExhausted);
    return 1;
}

void OrganEngine::AddEvNode(uint32_t time, int32_t code, int32_t value) {
    if (!eventQueue.add(time, code, value)) reports.record(DeferredReports::kNodesExhausted);
}

VstIntPtr OrganEngine::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    switch (opcode) {
        // Calls that hosts make on their user-interface thread: a report box
        // may wait there. (effProcessEvents and its like come from the audio thread.)
        case effIdle:
        case effEditIdle:
        case effEditOpen:
        case effEditClose:
        case effMainsChanged:
        case effSetProgram:
            reports.showDue();
            break;
        default:
            break;
    }
    return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
}

void OrganEngine::buildRouting() {
    routing.build({configBlock[ConfigKey::UprChnl], configBlock[ConfigKey::LwrChnl],
                   configBlock[ConfigKey::PdlChnl], configBlock[ConfigKey::KbrdSplit],
                   configBlock[ConfigKey::KbrdLink]});
}

void OrganEngine::setupPitchWheel() { pitchWheel.setup(configBlock[ConfigKey::PWhlRng]); }

void OrganEngine::buildVelocityGains() {
    static constexpr ConfigKey kNominal[division::kCount] = {ConfigKey::UprNomVel, ConfigKey::LwrNomVel,
                                                             ConfigKey::PdlNomVel};
    for (int d = 0; d < division::kCount; ++d)
        for (int v = 0; v < 128; ++v)
            velocityGainQ30[d][v] = coeff::velocityGainQ30(v, configBlock[kNominal[d]]);
}
