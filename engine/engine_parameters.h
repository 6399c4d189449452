// The parameter numbers the engine's own work refers to.
#pragma once

namespace param {
constexpr int kUpperDrawbars = 0;  // 0..8
constexpr int kUVelEnb = 9;
constexpr int kUPrcEnb = 10;
constexpr int kUPrcMode = 11;
constexpr int kUPrcHrm1 = 12;  // harmonic, level, decay of voice 1; 15..17 of voice 2
constexpr int kUClckEnb = 18;
constexpr int kUClckLvl = 19;
constexpr int kLowerDrawbars = 20;  // 20..28
constexpr int kLVelEnb = 29;
constexpr int kLPrcEnb = 30;
constexpr int kLPrcMode = 31;
constexpr int kLPrcHrm1 = 32;  // 32..37 as 12..17
constexpr int kLClckEnb = 38;
constexpr int kLClckLvl = 39;
constexpr int kVibMode = 40;
constexpr int kVibMix = 41;
constexpr int kVibSpeed = 42;
constexpr int kVibDepth = 43;
constexpr int kVibDelay = 44;
constexpr int kMnAtkRel = 45;
constexpr int kClickFrq = 46;
constexpr int kClickAux = 47;
constexpr int kXOvrEnb = 48;
constexpr int kXOvrFreq = 49;
constexpr int kPedalDrawbars = 50;  // 50..55
constexpr int kPVelEnb = 56;
constexpr int kPPrcEnb = 57;
constexpr int kPAtkRel = 58;
constexpr int kPPrcHrm1 = 59;  // harmonic, level, decay of pedal voice 1; three per voice up to 70
constexpr int kDBHFTrm = 71;
constexpr int kWhlMode = 72;
constexpr int kTune = 73;
constexpr int kCount = 74;

// The eight percussion voices' decay parameters in the order of their settings.
inline constexpr int kPercussionDecays[8] = {14, 17, 34, 37, 61, 64, 67, 70};
inline constexpr int kManualPercussionLevels[4] = {13, 16, 33, 36};
inline constexpr int kPedalPercussionLevels[4] = {60, 63, 66, 69};

// Which of the eight percussion settings a harmonic, level or decay parameter belongs to.
constexpr int percussionSetting(int index) {
    if (index < kLowerDrawbars) return (index - kUPrcHrm1) / 3;
    if (index < kVibMode) return 2 + (index - kLPrcHrm1) / 3;
    return 4 + (index - kPPrcHrm1) / 3;
}
}  // namespace param
