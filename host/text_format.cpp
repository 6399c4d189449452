/*
 * Turns numbers and strings into text and back through std::to_chars and std::from_chars, which
 * take no notice of the locale. The floating-point formatters spell NaN and infinities themselves,
 * and the parsers succeed only when the whole text is used up. No state is kept between calls.
 */
#include "host/text_format.h"

#include <charconv>
#include <cmath>

namespace host {

std::string formatFloat(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[48];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string formatFixed(double value, int decimals) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // The largest double has 309 digits before the point, so beside sign and point 89 decimals
    // still fit; a longer result gives "?".
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return "?";
    return std::string(buffer, result.ptr);
}

std::string formatInt(std::int64_t value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string formatHex32(std::uint32_t value) {
    static const char digits[] = "0123456789abcdef";
    std::string text = "0x";
    for (int shift = 28; shift >= 0; shift -= 4) text += digits[(value >> shift) & 0xF];
    return text;
}

std::string quoteText(std::string_view text) {
    static const char digits[] = "0123456789abcdef";
    std::string quoted = "\"";
    for (char c : text) {
        // Without the cast a byte above 0x7F could be negative and index digits out of bounds;
        // 0xE9 becomes \xe9.
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte > 0x7E) {
            quoted += "\\x";
            quoted += digits[byte >> 4];
            quoted += digits[byte & 0xF];
        } else {
            quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

std::string formatDecibels(double peak) {
    // The negated test also catches NaN. A peak of 0.5 gives 20 * log10(0.5), printed as -6.02.
    if (!(peak > 0.0)) return "-inf";
    return formatFixed(20.0 * std::log10(peak), 2);
}

bool parseInt(std::string_view text, std::int64_t& value) {
    if (text.empty()) return false;
    // Reading stops at the first character that does not fit, so for "12x" value is already 12
    // when the result is false.
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool parseFloat(std::string_view text, float& value) {
    if (text.empty()) return false;
    // from_chars also takes "inf" and "nan", so callers that need a finite number must test for
    // it.
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool parseDouble(std::string_view text, double& value) {
    if (text.empty()) return false;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

}  // namespace host
