// Builds display texts character by character. printf's numeric conversions
// follow the process's locale, which hosts set: a decimal comma would turn
// "8.00" into "8,00". These never look at the locale.
#pragma once

namespace params {

class DisplayText {
public:
    // buffer must hold the whole text and its terminating zero.
    explicit DisplayText(char* buffer) : end(buffer) { *end = 0; }

    DisplayText& text(const char* s);
    DisplayText& character(char c);
    // value right-aligned in width places, padded with pad ('0' only for
    // values that are not negative), as "%*d" and "%0*d".
    DisplayText& integer(long long value, int width = 0, char pad = ' ');
    // value with the given decimals, right-aligned in width places, as "%*.*f".
    DisplayText& fixed(double value, int decimals, int width);

private:
    char* end;  // always on the terminating zero
};

}  // namespace params
