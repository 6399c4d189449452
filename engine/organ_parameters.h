// The organ's 74 parameters by index: the number the host, the programs, the
// MIDI controllers and the engine work all use. A parameter's value is one of
// its steps 0..highestStep; what the step does is the engine's (organ.h),
// what it is called and shows is the parameter model's (params/).
#pragma once

#include <array>
#include <cstdint>

namespace param {

// The upper manual's block; the lower manual's is the same, 20 further on.
constexpr int kUpperDrawbars = 0;  // 0..8, footages S1 S3 H1 H2 H3 H4 H5 H6 H8
constexpr int kUVelEnb = 9;
constexpr int kUPrcEnb = 10;
constexpr int kUPrcMode = 11;
constexpr int kUPrcHrm1 = 12;
constexpr int kUPrcLvl1 = 13;
constexpr int kUPrcDcy1 = 14;
constexpr int kUPrcHrm2 = 15;
constexpr int kUPrcLvl2 = 16;
constexpr int kUPrcDcy2 = 17;
constexpr int kUClckEnb = 18;
constexpr int kUClckLvl = 19;
constexpr int kLowerDrawbars = 20;  // 20..28
constexpr int kLVelEnb = 29;
constexpr int kLPrcEnb = 30;
constexpr int kLPrcMode = 31;
constexpr int kLPrcHrm1 = 32;
constexpr int kLPrcLvl1 = 33;
constexpr int kLPrcDcy1 = 34;
constexpr int kLPrcHrm2 = 35;
constexpr int kLPrcLvl2 = 36;
constexpr int kLPrcDcy2 = 37;
constexpr int kLClckEnb = 38;
constexpr int kLClckLvl = 39;
// Modulation and the settings both manuals share.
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
// The pedals.
constexpr int kPedalDrawbars = 50;  // 50..55, footages S1 S3 H1 H2 H3 H4
constexpr int kPVelEnb = 56;
constexpr int kPPrcEnb = 57;
constexpr int kPAtkRel = 58;
constexpr int kPPrcHrm1 = 59;  // harmonic, level and decay of pedal percussion voice k at 59 + 3k ...
constexpr int kPPrcLvl1 = 60;
constexpr int kPPrcDcy1 = 61;
// Global.
constexpr int kDBHFTrm = 71;
constexpr int kWhlMode = 72;
constexpr int kTune = 73;
constexpr int kCount = 74;

// MIDI program changes select one of the programs 0..kPrograms-1.
constexpr int kPrograms = 32;

constexpr int kManualDrawbarCount = 9;
constexpr int kPedalDrawbarCount = 6;
constexpr int kManualStride = kLowerDrawbars - kUpperDrawbars;

constexpr bool isIndex(int index) { return index >= 0 && index < kCount; }

// The eight percussion voices: 0, 1 the upper manual's, 2, 3 the lower's,
// 4..7 the pedals'. Each has a harmonic, a level and a decay parameter.
constexpr int kPercussionVoices = 8;
constexpr int percussionHarmonic(int voice) {
    return voice < 4 ? kUPrcHrm1 + kManualStride * (voice / 2) + 3 * (voice % 2) : kPPrcHrm1 + 3 * (voice - 4);
}
constexpr int percussionLevel(int voice) { return percussionHarmonic(voice) + 1; }
constexpr int percussionDecay(int voice) { return percussionHarmonic(voice) + 2; }
// The percussion voice a harmonic, level or decay parameter belongs to.
constexpr int percussionVoiceOf(int index) {
    if (index < kLowerDrawbars) return (index - kUPrcHrm1) / 3;
    if (index < kVibMode) return 2 + (index - kLPrcHrm1) / 3;
    return 4 + (index - kPPrcHrm1) / 3;
}

// The highest step of each parameter; it has highestStep + 1 steps.
inline constexpr std::array<std::int32_t, kCount> kHighestStep = [] {
    std::array<std::int32_t, kCount> top{};
    for (int manual = 0; manual < 2; ++manual) {
        const int base = kManualStride * manual;
        for (int d = 0; d < kManualDrawbarCount; ++d) top[base + d] = 24;
        top[base + kUVelEnb] = 1;
        top[base + kUPrcEnb] = 1;
        top[base + kUPrcMode] = 3;
        for (int v = 0; v < 2; ++v) {
            top[base + kUPrcHrm1 + 3 * v] = 8;
            top[base + kUPrcLvl1 + 3 * v] = 62;
            top[base + kUPrcDcy1 + 3 * v] = 62;
        }
        top[base + kUClckEnb] = 1;
        top[base + kUClckLvl] = 62;
    }
    for (int index = kVibMode; index <= kXOvrFreq; ++index) top[index] = 62;
    top[kVibMode] = 3;
    top[kXOvrEnb] = 1;
    for (int d = 0; d < kPedalDrawbarCount; ++d) top[kPedalDrawbars + d] = 24;
    top[kPVelEnb] = 1;
    top[kPPrcEnb] = 1;
    top[kPAtkRel] = 62;
    for (int v = 4; v < kPercussionVoices; ++v) {
        top[percussionHarmonic(v)] = 5;
        top[percussionLevel(v)] = 62;
        top[percussionDecay(v)] = 62;
    }
    top[kDBHFTrm] = 62;
    top[kWhlMode] = 4;
    top[kTune] = 62;
    return top;
}();

constexpr std::int32_t highestStep(int index) { return kHighestStep[static_cast<std::size_t>(index)]; }

// The order in which a program load runs the engine work: modulation, the
// shared, pedal and global settings (40..73) before the manuals' drawbars,
// percussion and click (0..39), so that what the manuals derive from is in
// place first.
inline constexpr std::array<int, kCount> kLoadOrder = [] {
    std::array<int, kCount> order{};
    int n = 0;
    for (int index = kVibMode; index < kCount; ++index) order[n++] = index;
    for (int index = 0; index < kVibMode; ++index) order[n++] = index;
    return order;
}();

}  // namespace param
