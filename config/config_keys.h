// The configuration keys: their order (which is also the order of the
// configuration block and of the dump), kinds, ranges, scales and defaults,
// and how a number read for a key is stored.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

enum class ConfigKey : std::uint8_t {
    UprChnl,
    LwrChnl,
    PdlChnl,
    KbrdSplit,
    KbrdLink,
    LwrOfs,
    PdlOfs,
    UprNomVel,
    LwrNomVel,
    PdlNomVel,
    VbPhzStgs,
    VbFeedback,
    PWhlRng,
    KClkTrk,
    KClkFMP,
    KClkRel,
    ZipperMS,
    TriggerMS,
    Set16Hz,
    Set80Hz,
    Set400Hz,
    Set1KHz,
    Set3KHz,
    Set4KHz,
    Set6KHz,
    Set8KHz,
    Set10KHz,
    Set19K2Hz,
    PrstChng,
    FBckEQ,
    OutTrim,
    CfgFlags,
};

constexpr std::size_t kNumConfigKeys = 32;

// Bits of CfgFlags.
constexpr std::int32_t kCfgFlagWriteDump = 1;
constexpr std::int32_t kCfgFlagOpenDebugLog = 2;

enum class ConfigKind : std::uint8_t {
    integer,  // truncated toward zero, then clamped to [low, high]
    real,     // clamped to [low, high], times scale, truncated toward zero
    flags,    // truncated toward zero and ORed in
};

struct ConfigKeyInfo {
    ConfigKey key;
    const char* name;
    ConfigKind kind;
    double low;
    double high;
    double scale;
    std::int32_t defaultValue;  // in the stored unit
};

inline constexpr std::array<ConfigKeyInfo, kNumConfigKeys> configKeyTable{{
    {ConfigKey::UprChnl, "UprChnl", ConfigKind::integer, 1, 16, 1, 1},
    {ConfigKey::LwrChnl, "LwrChnl", ConfigKind::integer, 1, 16, 1, 2},
    {ConfigKey::PdlChnl, "PdlChnl", ConfigKind::integer, 1, 16, 1, 3},
    {ConfigKey::KbrdSplit, "KbrdSplit", ConfigKind::integer, 0, 120, 1, 0},
    {ConfigKey::KbrdLink, "KbrdLink", ConfigKind::integer, 0, 2, 1, 0},
    {ConfigKey::LwrOfs, "LwrOfs", ConfigKind::real, -3, 3, 12, 0},  // octaves, stored in semitones
    {ConfigKey::PdlOfs, "PdlOfs", ConfigKind::real, -3, 3, 12, 0},
    {ConfigKey::UprNomVel, "UprNomVel", ConfigKind::integer, 1, 121, 1, 72},
    {ConfigKey::LwrNomVel, "LwrNomVel", ConfigKind::integer, 1, 121, 1, 72},
    {ConfigKey::PdlNomVel, "PdlNomVel", ConfigKind::integer, 1, 121, 1, 72},
    {ConfigKey::VbPhzStgs, "VbPhzStgs", ConfigKind::integer, 0, 4, 1, 3},
    {ConfigKey::VbFeedback, "VbFeedback", ConfigKind::integer, 0, 99, 1, 2},  // percent
    {ConfigKey::PWhlRng, "PWhlRng", ConfigKind::integer, -1, 2, 1, 0},
    {ConfigKey::KClkTrk, "KClkTrk", ConfigKind::real, 0, 6, 100, 200},  // dB/octave, stored in 0.01 dB
    {ConfigKey::KClkFMP, "KClkFMP", ConfigKind::integer, 0, 6, 1, 0},
    {ConfigKey::KClkRel, "KClkRel", ConfigKind::integer, 0, 100, 1, 0},   // percent
    {ConfigKey::ZipperMS, "ZipperMS", ConfigKind::real, 3, 20, 10, 100},  // ms, stored in 0.1 ms
    {ConfigKey::TriggerMS, "TriggerMS", ConfigKind::integer, 10, 120, 1, 65},
    // Tonewheel level bands in dB, stored in half decibels.
    {ConfigKey::Set16Hz, "Set16Hz", ConfigKind::real, -18, 12, 2, 24},
    {ConfigKey::Set80Hz, "Set80Hz", ConfigKind::real, -18, 12, 2, 15},
    {ConfigKey::Set400Hz, "Set400Hz", ConfigKind::real, -18, 12, 2, 3},
    {ConfigKey::Set1KHz, "Set1KHz", ConfigKind::real, -18, 12, 2, 0},
    {ConfigKey::Set3KHz, "Set3KHz", ConfigKind::real, -18, 12, 2, -15},
    {ConfigKey::Set4KHz, "Set4KHz", ConfigKind::real, -18, 12, 2, -16},
    {ConfigKey::Set6KHz, "Set6KHz", ConfigKind::real, -18, 12, 2, -5},
    {ConfigKey::Set8KHz, "Set8KHz", ConfigKind::real, -18, 12, 2, 6},
    {ConfigKey::Set10KHz, "Set10KHz", ConfigKind::real, -18, 12, 2, 5},
    {ConfigKey::Set19K2Hz, "Set19K2Hz", ConfigKind::real, -18, 12, 2, 8},
    {ConfigKey::PrstChng, "PrstChng", ConfigKind::integer, 0, 1, 1, 0},
    {ConfigKey::FBckEQ, "FBckEQ", ConfigKind::real, -6, 6, 2, 0},      // dB, stored in half decibels
    {ConfigKey::OutTrim, "OutTrim", ConfigKind::real, -3, 15, 10, 0},  // dB, stored in 0.1 dB
    {ConfigKey::CfgFlags, "CfgFlags", ConfigKind::flags, 0, 0, 1, 0},
}};

constexpr bool configKeyTableIsInKeyOrder() {
    for (std::size_t i = 0; i < configKeyTable.size(); ++i)
        if (static_cast<std::size_t>(configKeyTable[i].key) != i) return false;
    return true;
}
static_assert(configKeyTableIsInKeyOrder());

// The 32 stored values, indexed by key.
struct ConfigBlock {
    std::array<std::int32_t, kNumConfigKeys> values{};

    std::int32_t& operator[](ConfigKey key) { return values[static_cast<std::size_t>(key)]; }
    std::int32_t operator[](ConfigKey key) const { return values[static_cast<std::size_t>(key)]; }
    bool operator==(const ConfigBlock&) const = default;
};

ConfigBlock defaultConfigBlock();

// Stores the number x read for key as the key's kind says. x must be finite.
// A CfgFlags number outside the 32-bit range has no bit pattern and changes
// nothing.
void applyConfigValue(ConfigBlock& block, ConfigKey key, double x);
