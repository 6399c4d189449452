// Locale-independent text for the tool's output: the same bytes on every
// build and under every locale, whatever a plug-in does to the C locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// Shortest decimal text that reads back as exactly the same float.
std::string formatFloat(float value);
// Fixed-point text with the given number of decimals.
std::string formatFixed(double value, int decimals);
std::string formatInt(std::int64_t value);
// "0x" and eight lower-case hex digits.
std::string formatHex32(std::uint32_t value);
// Double-quoted, with '"', '\' and every byte outside printable ASCII
// escaped (\" \\ \xNN), so that trailing spaces and odd bytes stay visible.
std::string quoteText(std::string_view text);
// The level of a linear peak in dB full scale, "-inf" for silence.
std::string formatDecibels(double peak);

// Parsers that accept the whole text or fail; no locale, no leading '+'.
bool parseInt(std::string_view text, std::int64_t& value);
bool parseFloat(std::string_view text, float& value);
bool parseDouble(std::string_view text, double& value);

}  // namespace host
