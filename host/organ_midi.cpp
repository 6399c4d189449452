/*
 * Works out which division plays a MIDI channel and which controllers have an effect there.
 * Configured channels, from a file or a text, pass through settleChannels to become a Routing,
 * which divisionOf then searches. Only an unopenable file bypasses this and yields the default
 * Routing.
 */
#include "host/organ_midi.h"

#include <cstdio>

#include "config/config_reader.h"

namespace host::organ {
namespace {

constexpr int kChannels = 16;

}  // namespace

// Any value other than kUpper and kLower gives "pedal", -1 included, so check divisionOf's result
// first.
const char* divisionName(int division) {
    return division == kUpper ? "upper" : division == kLower ? "lower" : "pedal";
}

int Routing::divisionOf(int channel0) const {
    // A division without a channel holds 0 and cannot match, since channel0 + 1 is at least 1.
    for (int d = kDivisions - 1; d >= 0; --d)
        if (channel[d] == channel0 + 1) return d;
    return -1;
}

// Example: 1, 1, 1 becomes 1, 2, 3, the pedal moving twice. From 16, 16, 16 the lower reaches 17
// and the pedal 18, so both end as 0.
Routing settleChannels(int upper, int lower, int pedal) {
    if (lower == upper) ++lower;
    if (pedal == upper) ++pedal;
    if (pedal == lower) ++pedal;
    if (pedal == lower) ++pedal;
    Routing r;
    r.channel = {upper, lower, pedal};
    for (int& c : r.channel)
        if (c > kChannels) c = 0;
    return r;
}

Routing routingFromConfig(std::string_view text) {
    ConfigBlock block = defaultConfigBlock();
    readConfigText(block, text.data(), text.size());
    return settleChannels(block[ConfigKey::UprChnl], block[ConfigKey::LwrChnl], block[ConfigKey::PdlChnl]);
}

Routing routingFromFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return Routing{};
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    std::fclose(file);
    return routingFromConfig(text);
}

// Manuals take 12..20, 31 and 70..77 as drawbars, the pedal 12..17, 31 and 70..74.
bool takesController(int division, int c) {
    // Volume, expression, drawbars on 12.. and on 31, 70.., the damper, the
    // resets, and parameters on 78..82 (manuals only), 85..89 and 92..95.
    const int drawbars = division == kPedal ? 6 : 9;
    if (c == 7 || c == 11 || c == 64 || (c >= 120 && c <= 122)) return true;
    if (c >= 12 && c < 12 + drawbars) return true;
    if (c == 31 || (c >= 70 && c < 70 + drawbars - 1)) return true;
    if (division != kPedal && c >= 78 && c <= 82) return true;
    return (c >= 85 && c <= 89) || (c >= 92 && c <= 95);
}

}  // namespace host::organ
