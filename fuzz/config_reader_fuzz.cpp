// The configuration file reader on any bytes: it must never crash, and
// every value it stores lies within its key's range in the stored unit.
#include <cstdint>
#include <cstdlib>

#include "config/config_keys.h"
#include "config/config_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ConfigBlock block = defaultConfigBlock();
    readConfigText(block, reinterpret_cast<const char*>(data), size);
    for (const ConfigKeyInfo& info : configKeyTable) {
        if (info.kind == ConfigKind::flags) continue;
        const double value = block[info.key];
        const double low = info.kind == ConfigKind::real ? info.low * info.scale : info.low;
        const double high = info.kind == ConfigKind::real ? info.high * info.scale : info.high;
        if (value < low - 1e-9 || value > high + 1e-9) std::abort();
    }
    return 0;
}
