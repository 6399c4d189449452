/*
 * Appends text at a moving end pointer that rests on the terminating zero, so calls can be chained
 * and the next character replaces that zero; the size of the caller's buffer is not checked.
 */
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
    // Own digit code: the library's integer conversion would leave a symbol
    // of its own exported from the plug-in.
    char digits[kScratchSize];
    char* first = digits + kScratchSize - 1;
    *first = 0;
    // Subtracting in unsigned arithmetic gives the right magnitude even for the smallest long
    // long, whose negation would overflow.
    unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value) : value;
    do {
        *--first = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--first = '-';
    for (int n = static_cast<int>(digits + kScratchSize - 1 - first); n < width; ++n) *end++ = pad;
    return text(first);
}

DisplayText& DisplayText::fixed(double value, int decimals, int width) {
    char digits[kScratchSize];
    // to_chars writes no terminator, so one place is held back for the zero added below.
    const std::to_chars_result r =
        std::to_chars(digits, digits + kScratchSize - 1, value, std::chars_format::fixed, decimals);
    // A number longer than 31 characters does not fit and shows as "?", without padding.
    if (r.ec != std::errc()) return text("?");
    for (int n = static_cast<int>(r.ptr - digits); n < width; ++n) *end++ = ' ';
    *r.ptr = 0;
    return text(digits);
}

}  // namespace params
