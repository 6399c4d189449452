// Where every control of the window lies, what it is and what it draws
// with. The tables are the window; open builds from them.
#pragma once

#include "gui/geometry.h"

namespace editor {

constexpr long kBackgroundBitmap = 101;
constexpr long kFirstBitmap = 102;  // the 20 bitmaps loaded by every open: 102..121
constexpr long kLastBitmap = 121;
constexpr int kOpenBitmaps = static_cast<int>(kLastBitmap - kFirstBitmap + 1);

constexpr long kPanelTabsBitmap = 102;
constexpr long kPageTabsBitmap = 103;
constexpr long kManualPanelBitmap = 104;
constexpr long kGlobalPanelBitmap = 105;
constexpr long kManualPageBitmap = 109;
constexpr long kPedalPageBitmap = 110;
constexpr long kKnobBitmap = 120;

constexpr long kTagPanelTabs = 4096;
constexpr long kTagPageTabs = 4097;

// The strip between panel and page belongs to the background.
constexpr int kPageTop = 196;
constexpr CRect kPageTabsRect{13, 172, 179, 192};
constexpr CRect kPanelTabsRect{498, 157, 606, 177};
constexpr int kPageTabCount = 3;
constexpr int kPanelTabCount = 2;
constexpr int kTabHeight = 20;

constexpr CColor kKnobKey{0, 255, 0};

enum class Kind { kVerticalSwitch, kAnimKnob, kOnOffButton };

// One parameter control. For switches frames = positions; knobs use the
// knob strip's 63 frames of 33 pixels.
struct ControlRow {
    int index;  // parameter index, and the control's tag
    Kind kind;
    CRect rect;  // in its container
    long bitmap;
    int frames;
    int frameHeight;
};

constexpr ControlRow knob(int index, int left, int top) {
    return {index, Kind::kAnimKnob, {left, top, left + 33, top + 33}, kKnobBitmap, 63, 33};
}
constexpr ControlRow onOff(int index, int left, int top, long bitmap) {
    return {index, Kind::kOnOffButton, {left, top, left + 14, top + 50}, bitmap, 2, 50};
}
constexpr ControlRow vswitch(int index, CRect rect, long bitmap, int frames, int frameHeight) {
    return {index, Kind::kVerticalSwitch, rect, bitmap, frames, frameHeight};
}
// Drawbar n of a page: 25 positions of a 184-pixel strip, 32 pixels apart.
constexpr ControlRow drawbar(int index, int n, long bitmap) {
    return vswitch(index, {14 + 32 * n, 59, 42 + 32 * n, 243}, bitmap, 25, 184);
}

constexpr ControlRow kManualPanelRows[] = {
    vswitch(40, {27, 24, 60, 128}, 121, 4, 104),  // VibMode
    knob(41, 110, 60),                            // VibMix
    knob(42, 175, 60),                            // VibSpeed
    knob(43, 240, 60),                            // VibDepth
    knob(44, 305, 60),                            // VibDelay
    knob(45, 406, 60),                            // MnAtkRel
    knob(46, 471, 60),                            // ClickFrq
    knob(47, 536, 60),                            // ClickAux
};

constexpr ControlRow kGlobalPanelRows[] = {
    vswitch(72, {41, 26, 81, 130}, 106, 5, 104),  // WhlMode
    knob(71, 190, 60),                            // DBHFTrm
    knob(73, 306, 60),                            // Tune
    onOff(48, 480, 49, 108),                      // XOvrEnb
    knob(49, 536, 60),                            // XOvrFreq
};

// The Upper page; the Lower page is the same with every index raised by
// kLowerIndexOffset.
constexpr int kLowerIndexOffset = 20;
constexpr ControlRow kManualPageRows[] = {
    drawbar(0, 0, 111),
    drawbar(1, 1, 112),
    drawbar(2, 2, 113),
    drawbar(3, 3, 113),
    drawbar(4, 4, 114),
    drawbar(5, 5, 113),
    drawbar(6, 6, 114),
    drawbar(7, 7, 114),
    drawbar(8, 8, 113),
    onOff(9, 579, 18, 108),                          // UVelEnb
    onOff(10, 338, 40, 107),                         // UPrcEnb
    vswitch(11, {320, 111, 356, 215}, 117, 4, 104),  // UPrcMode
    vswitch(12, {435, 36, 464, 233}, 115, 9, 197),   // UPrcHrm1
    knob(13, 395, 121),                              // UPrcLvl1
    knob(14, 395, 187),                              // UPrcDcy1
    vswitch(15, {464, 36, 493, 233}, 116, 9, 197),   // UPrcHrm2
    knob(16, 498, 121),                              // UPrcLvl2
    knob(17, 498, 187),                              // UPrcDcy2
    onOff(18, 579, 120, 108),                        // UClckEnb
    knob(19, 570, 187),                              // UClckLvl
};

constexpr ControlRow kPedalPageRows[] = {
    drawbar(50, 0, 111),
    drawbar(51, 1, 112),
    drawbar(52, 2, 113),
    drawbar(53, 3, 113),
    drawbar(54, 4, 114),
    drawbar(55, 5, 113),
    onOff(56, 579, 18, 108),                        // PVelEnb
    onOff(57, 378, 38, 107),                        // PPrcEnb
    knob(58, 570, 121),                             // PAtkRel
    vswitch(59, {265, 85, 294, 204}, 118, 6, 119),  // PPrcHrm1
    knob(60, 225, 121),                             // PPrcLvl1
    knob(61, 225, 187),                             // PPrcDcy1
    vswitch(62, {294, 85, 323, 204}, 119, 6, 119),  // PPrcHrm2
    knob(63, 328, 121),                             // PPrcLvl2
    knob(64, 328, 187),                             // PPrcDcy2
    vswitch(65, {445, 85, 474, 204}, 118, 6, 119),  // PPrcHrm3
    knob(66, 405, 121),                             // PPrcLvl3
    knob(67, 405, 187),                             // PPrcDcy3
    vswitch(68, {474, 85, 503, 204}, 119, 6, 119),  // PPrcHrm4
    knob(69, 508, 121),                             // PPrcLvl4
    knob(70, 508, 187),                             // PPrcDcy4
};

}  // namespace editor
