// Where every control of the cabinet's window lies and what it draws with.
// The face (bitmap 122) is drawn for these places by resources/make_bitmaps.py.
#pragma once

#include <iterator>

#include "gui/geometry.h"
#include "rotary/parameters.h"

namespace rotary_editor {

constexpr long kFaceBitmap = 122;
constexpr long kSpeedSwitchBitmap = 123;
constexpr long kOnOffBitmap = 107;  // the organ's lever on a dark field
constexpr long kKnobBitmap = 120;   // the organ's knob strip
constexpr CColor kKnobKey{0, 255, 0};

enum class Kind { kSpeedSwitch, kKnob, kOnOff };

struct ControlRow {
    int index;  // parameter index, and the control's tag
    Kind kind;
    int left, top;
};

// Three positions, top to bottom Stop, Slow, Fast, of 26 pixels each.
constexpr int kSpeedFrames = 3;
constexpr int kSpeedFrameHeight = 78;
constexpr int kSpeedWidth = 33;
// The knob strip: 63 frames of 33 x 33 pixels.
constexpr int kKnobFrames = 63;
constexpr int kKnobSize = 33;
// The lever: two frames of 14 x 50.
constexpr int kOnOffWidth = 14;
constexpr int kOnOffHeight = 50;

constexpr int kRotorKnobs[] = {148, 196, 244, 292, 340};
constexpr int kRightKnobs[] = {414, 488, 562};

// Every parameter has one control.
constexpr ControlRow kControls[] = {
    {rotary::kSpeed, Kind::kSpeedSwitch, 20, 74},
    {rotary::kBypass, Kind::kOnOff, 96, 80},
    {rotary::kSpeedController, Kind::kKnob, 16, 224},
    {rotary::kSwitchController, Kind::kKnob, 62, 224},
    {rotary::kSwitchMode, Kind::kOnOff, 106, 226},
    {rotary::kHornSlow, Kind::kKnob, kRotorKnobs[0], 84},
    {rotary::kHornFast, Kind::kKnob, kRotorKnobs[1], 84},
    {rotary::kHornAccel, Kind::kKnob, kRotorKnobs[2], 84},
    {rotary::kHornDecel, Kind::kKnob, kRotorKnobs[3], 84},
    {rotary::kHornLevel, Kind::kKnob, kRotorKnobs[4], 84},
    {rotary::kDrumSlow, Kind::kKnob, kRotorKnobs[0], 224},
    {rotary::kDrumFast, Kind::kKnob, kRotorKnobs[1], 224},
    {rotary::kDrumAccel, Kind::kKnob, kRotorKnobs[2], 224},
    {rotary::kDrumDecel, Kind::kKnob, kRotorKnobs[3], 224},
    {rotary::kDrumLevel, Kind::kKnob, kRotorKnobs[4], 224},
    {rotary::kMicDistance, Kind::kKnob, kRightKnobs[0], 84},
    {rotary::kMicAngle, Kind::kKnob, kRightKnobs[1], 84},
    {rotary::kBrakeAngle, Kind::kKnob, kRightKnobs[2], 84},
    {rotary::kDrive, Kind::kKnob, kRightKnobs[0], 224},
    {rotary::kBias, Kind::kKnob, kRightKnobs[1], 224},
    {rotary::kOutputLevel, Kind::kKnob, kRightKnobs[2], 224},
};
static_assert(std::size(kControls) == rotary::kNumParams);

constexpr CRect controlRect(const ControlRow& row) {
    switch (row.kind) {
        case Kind::kSpeedSwitch:
            return {row.left, row.top, row.left + kSpeedWidth, row.top + kSpeedFrameHeight};
        case Kind::kKnob:
            return {row.left, row.top, row.left + kKnobSize, row.top + kKnobSize};
        case Kind::kOnOff:
            break;
    }
    return {row.left, row.top, row.left + kOnOffWidth, row.top + kOnOffHeight};
}

}  // namespace rotary_editor
