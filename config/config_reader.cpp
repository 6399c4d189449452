#include "config/config_reader.h"

#include <charconv>
#include <cstring>
#include <string_view>
#include <system_error>

namespace {

// The C locale's white space, whatever locale the host has set.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

const ConfigKeyInfo* findKey(std::string_view name) {
    for (const ConfigKeyInfo& info : configKeyTable)
        if (equalIgnoringCase(name, info.name)) return &info;
    return nullptr;
}

// from_chars gives no value for a number outside double's range. Tells the
// too large from the too small by the decimal exponent of the first
// significant digit; the text is known to be a valid number.
bool tooLargeForDouble(const char* p, const char* last) {
    long magnitude = 0;
    bool significant = false;
    for (; p != last && isDigit(*p); ++p) {
        significant = significant || *p != '0';
        if (significant) ++magnitude;
    }
    if (significant) {
        --magnitude;  // 1 is 10^0
    } else if (p != last && *p == '.') {
        for (++p; p != last && *p == '0'; ++p) --magnitude;
        --magnitude;  // 0.1 is 10^-1
    }
    while (p != last && (isDigit(*p) || *p == '.')) ++p;
    if (p != last && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative = p != last && *p == '-';
        if (p != last && (*p == '-' || *p == '+')) ++p;
        long exponent = 0;
        for (; p != last && isDigit(*p); ++p)
            if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude > 0;
}

}  // namespace

std::optional<double> parseConfigNumber(const char* first, const char* last) {
    const char* p = first;
    bool negative = false;
    if (p != last && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // Only decimal notation: this also keeps out "inf", "nan" and a second sign.
    if (p == last || !(isDigit(*p) || *p == '.')) return std::nullopt;
    double value = 0.0;
    auto [end, error] = std::from_chars(p, last, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        if (tooLargeForDouble(p, end)) return std::nullopt;
        value = 0.0;
    } else if (error != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

void applyConfigLine(ConfigBlock& block, const char* line) {
    const char* last = line + std::strlen(line);
    const char* p = line;
    while (p != last && isSpace(*p)) ++p;
    if (p == last || *p == '#') return;
    const char* keyStart = p;
    while (p != last && !isSpace(*p)) ++p;
    const ConfigKeyInfo* info = findKey(std::string_view(keyStart, static_cast<std::size_t>(p - keyStart)));
    if (info == nullptr) return;
    while (p != last && isSpace(*p)) ++p;
    // A key without a number changes nothing.
    if (std::optional<double> x = parseConfigNumber(p, last)) applyConfigValue(block, info->key, *x);
}

void readConfigFile(ConfigBlock& block, std::FILE* file) {
    char line[kLineBufferSize];
    while (std::fgets(line, sizeof line, file) != nullptr) applyConfigLine(block, line);
}

void readConfigText(ConfigBlock& block, const char* text, std::size_t size) {
    // Cuts the text into the pieces fgets would give for the same bytes.
    char line[kLineBufferSize];
    std::size_t position = 0;
    while (position < size) {
        std::size_t length = 0;
        while (length < kLineBufferSize - 1 && position < size) {
            char c = text[position++];
            line[length++] = c;
            if (c == '\n') break;
        }
        line[length] = 0;
        applyConfigLine(block, line);
    }
}
