// The configuration file's line reader. Each line names a key and gives one
// number; what the reader does not understand it ignores without a word.
// The same line logic runs over an open file and over a memory buffer (tests,
// fuzzing); neither allocates.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>

#include "config/config_keys.h"

// Lines are read in pieces of at most kLineBufferSize - 1 bytes; the rest of
// a longer line is the next piece, and every piece is taken as a line.
constexpr std::size_t kLineBufferSize = 192;

// Applies one zero-terminated piece to block: leading white space, then '#'
// for a comment or a key (matched without regard to case) and one number.
void applyConfigLine(ConfigBlock& block, const char* line);

void readConfigFile(ConfigBlock& block, std::FILE* file);
void readConfigText(ConfigBlock& block, const char* text, std::size_t size);

// The decimal number at the start of [first, last): optional sign, digits
// with an optional point, optional exponent; the text after it is not looked
// at. Independent of the process's locale. Empty when there is no such
// number or it is too large for a double; a number too small for a double
// reads as zero.
std::optional<double> parseConfigNumber(const char* first, const char* last);
