#include "lv2/rotary_lv2.h"

#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>

#include <cstring>

RotaryLv2::RotaryLv2(double rate, const LV2_URID_Map& map)
    : midiEvent(map.map(map.handle, LV2_MIDI__MidiEvent)) {
    cabinet.setSampleRate(rate);
    cabinet.reset();
}

void RotaryLv2::connectPort(std::uint32_t port, void* data) {
    switch (port) {
        case lv2rotary::kMidiIn:
            midiIn = static_cast<const LV2_Atom_Sequence*>(data);
            return;
        case lv2rotary::kInLeft:
            inLeft = static_cast<const float*>(data);
            return;
        case lv2rotary::kInRight:
            inRight = static_cast<const float*>(data);
            return;
        case lv2rotary::kOutLeft:
            outLeft = static_cast<float*>(data);
            return;
        case lv2rotary::kOutRight:
            outRight = static_cast<float*>(data);
            return;
        case lv2rotary::kLatency:
            latency = static_cast<float*>(data);
            return;
        default:
            break;
    }
    if (port >= lv2rotary::kFirstControl && port < lv2rotary::kFirstControl + rotary::kNumParams)
        controls[port - lv2rotary::kFirstControl] = static_cast<const float*>(data);
}

void RotaryLv2::activate() {
    // From here the cabinet renders as a new one would.
    cabinet.reset();
}

void RotaryLv2::readControls() {
    for (int i = 0; i < rotary::kNumParams; ++i) {
        if (controls[i] == nullptr) continue;
        const float value = rotary::clampPlain(i, *controls[i]);
        if (seenAny[i] && value == seen[i]) continue;
        seen[i] = value;
        seenAny[i] = true;
        cabinet.setParameter(i, value);
    }
}

void RotaryLv2::run(std::uint32_t sampleFrames) {
    readControls();
    if (latency) *latency = static_cast<float>(cabinet.latency());
    const int frames = static_cast<int>(sampleFrames);
    if (outLeft == nullptr || outRight == nullptr || inLeft == nullptr || inRight == nullptr) {
        // Nowhere to read or write: the events still take effect.
        if (midiIn) LV2_ATOM_SEQUENCE_FOREACH(midiIn, ev) {
                if (ev->body.type == midiEvent)
                    cabinet.receiveMidi(static_cast<const std::uint8_t*>(LV2_ATOM_BODY_CONST(&ev->body)),
                                        static_cast<int>(ev->body.size));
            }
        return;
    }
    int done = 0;
    if (midiIn) {
        LV2_ATOM_SEQUENCE_FOREACH(midiIn, ev) {
            if (ev->body.type != midiEvent) continue;
            // An event outside the block, or before one already taken,
            // takes effect at the nearest frame that keeps the order.
            std::int64_t at = ev->time.frames;
            if (at > frames) at = frames;
            if (at > done) {
                cabinet.process(inLeft + done, inRight + done, outLeft + done, outRight + done,
                                static_cast<int>(at) - done);
                done = static_cast<int>(at);
            }
            cabinet.receiveMidi(static_cast<const std::uint8_t*>(LV2_ATOM_BODY_CONST(&ev->body)),
                                static_cast<int>(ev->body.size));
        }
    }
    if (frames > done)
        cabinet.process(inLeft + done, inRight + done, outLeft + done, outRight + done, frames - done);
}
