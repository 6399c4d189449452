#include "params/display_text.h"

#include <charconv>

namespace params {

namespace {
constexpr int kScratchSize = 32;
}

DisplayText& DisplayText::text(const char* s) {
    while (*s) *end++ = *s++;
    *end = 0;
    return *this;
}

DisplayText& DisplayText::character(char c) {
    *end++ = c;
    *end = 0;
    return *this;
}

DisplayText& DisplayText::integer(long long value, int width, char pad) {
    char digits[kScratchSize];
    const std::to_chars_result r = std::to_chars(digits, digits + kScratchSize - 1, value);
    for (int n = static_cast<int>(r.ptr - digits); n < width; ++n) *end++ = pad;
    *r.ptr = 0;
    return text(digits);
}

DisplayText& DisplayText::fixed(double value, int decimals, int width) {
    char digits[kScratchSize];
    const std::to_chars_result r =
        std::to_chars(digits, digits + kScratchSize - 1, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return text("?");
    for (int n = static_cast<int>(r.ptr - digits); n < width; ++n) *end++ = ' ';
    *r.ptr = 0;
    return text(digits);
}

}  // namespace params
