/*
 * Fills a configuration block with the table's defaults and lays single numbers over it, each
 * converted by its key's kind, range and scale.
 */
#include "config/config_keys.h"

#include <cmath>

ConfigBlock defaultConfigBlock() {
    ConfigBlock block;
    for (const ConfigKeyInfo& info : configKeyTable) block[info.key] = info.defaultValue;
    return block;
}

void applyConfigValue(ConfigBlock& block, ConfigKey key, double x) {
    const ConfigKeyInfo& info = configKeyTable[static_cast<std::size_t>(key)];
    // Every comparison stays in double, so that no out-of-range number is
    // ever converted to a 32-bit integer.
    switch (info.kind) {
        case ConfigKind::integer: {
            double n = std::trunc(x);
            block[key] = static_cast<std::int32_t>(n < info.low ? info.low : n > info.high ? info.high : n);
            break;
        }
        case ConfigKind::real: {
            double y = x < info.low ? info.low : x > info.high ? info.high : x;
            // The limits are in the file's unit, the result in the stored one: 7 for KClkTrk
            // clamps to 6 and stores 600.
            block[key] = static_cast<std::int32_t>(std::trunc(y * info.scale));
            break;
        }
        case ConfigKind::flags: {
            double n = std::trunc(x);
            if (n < -2147483648.0 || n > 2147483647.0) break;
            // Bits add up over repeated lines: 1 and then 2 leave 3, and no line can clear a bit.
            block[key] |= static_cast<std::int32_t>(n);
            break;
        }
    }
}
