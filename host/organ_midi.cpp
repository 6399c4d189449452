#include "host/organ_midi.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <system_error>

namespace host::organ {
namespace {

constexpr int kChannels = 16;
// The organ reads its file in pieces of at most 191 bytes, each a line.
constexpr std::size_t kPieceSize = 191;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// A decimal number (sign, digits, point, exponent) at the start of text;
// none for text that is not one or a number too large for a double, zero
// for one too small.
std::optional<double> readNumber(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size() || !(isDigit(text[i]) || text[i] == '.')) return std::nullopt;
    double value = 0;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Too large or too small: the decimal exponent of the first
        // significant digit tells.
        long magnitude = 0;
        const char* p = first;
        bool significant = false;
        for (; p != end && isDigit(*p); ++p) {
            significant = significant || *p != '0';
            if (significant) ++magnitude;
        }
        if (significant) {
            --magnitude;
        } else if (p != end && *p == '.') {
            for (++p; p != end && *p == '0'; ++p) --magnitude;
            --magnitude;
        }
        while (p != end && (isDigit(*p) || *p == '.')) ++p;
        if (p != end && (*p == 'e' || *p == 'E')) {
            ++p;
            const bool negativeExponent = p != end && *p == '-';
            if (p != end && (*p == '-' || *p == '+')) ++p;
            long exponent = 0;
            for (; p != end && isDigit(*p); ++p)
                if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
            magnitude += negativeExponent ? -exponent : exponent;
        }
        if (magnitude > 0) return std::nullopt;
        value = 0;
    } else if (error != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// A channel key's value: truncated toward zero, then clamped to 1..16.
int channelOf(double x) {
    if (!(x >= 1)) return 1;
    if (x >= kChannels) return kChannels;
    return static_cast<int>(x);
}

void applyPiece(std::string_view piece, int (&channels)[kDivisions]) {
    static constexpr std::string_view kKeys[kDivisions] = {"UprChnl", "LwrChnl", "PdlChnl"};
    std::size_t i = 0;
    while (i < piece.size() && isSpace(piece[i])) ++i;
    if (i == piece.size() || piece[i] == '#') return;
    const std::size_t keyStart = i;
    while (i < piece.size() && !isSpace(piece[i])) ++i;
    const std::string_view key = piece.substr(keyStart, i - keyStart);
    for (int d = 0; d < kDivisions; ++d) {
        if (!equalIgnoringCase(key, kKeys[d])) continue;
        while (i < piece.size() && isSpace(piece[i])) ++i;
        if (std::optional<double> x = readNumber(piece.substr(i))) channels[d] = channelOf(*x);
        return;
    }
}

}  // namespace

const char* divisionName(int division) {
    return division == kUpper ? "upper" : division == kLower ? "lower" : "pedal";
}

int Routing::divisionOf(int channel0) const {
    for (int d = kDivisions - 1; d >= 0; --d)
        if (channel[d] == channel0 + 1) return d;
    return -1;
}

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
    int channels[kDivisions] = {1, 2, 3};
    // The pieces a line reader with a buffer of 192 bytes gives.
    while (!text.empty()) {
        std::size_t length = 0;
        while (length < kPieceSize && length < text.size()) {
            if (text[length++] == '\n') break;
        }
        // A zero byte ends the organ's piece early.
        std::string_view piece = text.substr(0, length);
        piece = piece.substr(0, piece.find('\0'));
        applyPiece(piece, channels);
        text.remove_prefix(length);
    }
    return settleChannels(channels[kUpper], channels[kLower], channels[kPedal]);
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
