// Stand-in for the configuration block until the configuration reader is
// merged: the same key names and defaults, no file. Removed at that merge.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

enum class ConfigKey : std::uint8_t {
    UprChnl, LwrChnl, PdlChnl, KbrdSplit, KbrdLink, LwrOfs, PdlOfs, UprNomVel, LwrNomVel, PdlNomVel,
    VbPhzStgs, VbFeedback, PWhlRng, KClkTrk, KClkFMP, KClkRel, ZipperMS, TriggerMS, Set16Hz, Set80Hz,
    Set400Hz, Set1KHz, Set3KHz, Set4KHz, Set6KHz, Set8KHz, Set10KHz, Set19K2Hz, PrstChng, FBckEQ,
    OutTrim, CfgFlags,
};

struct ConfigBlock {
    std::array<std::int32_t, 32> values{1, 2, 3, 0, 0, 0, 0, 72, 72, 72, 3, 2, 0, 200, 0, 0,
                                        100, 65, 24, 15, 3, 0, -15, -16, -5, 6, 5, 8, 0, 0, 0, 0};
    std::int32_t& operator[](ConfigKey key) { return values[static_cast<std::size_t>(key)]; }
    std::int32_t operator[](ConfigKey key) const { return values[static_cast<std::size_t>(key)]; }
};
