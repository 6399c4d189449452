// Asks a plug-in for a text through a buffer with a guard pattern, so that a
// text without its terminating zero or a write past the limit shows.
#pragma once

#include <string>

#include "vst/aeffect.h"

namespace validate {

struct TextProbe {
    VstIntPtr result = 0;
    std::string text;         // up to the terminating zero, or the whole buffer
    bool terminated = false;  // a zero within the buffer
    int lastWritten = -1;     // index of the last byte the plug-in changed
};

// The buffer is far larger than any limit, so that an overlong text is seen
// rather than written over the host's memory.
constexpr int kProbeBufferSize = 1024;

TextProbe probeText(AEffect* effect, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0);

// "what": "text of N characters" or a complaint when the text breaks the
// limit of maxChars characters plus its zero; empty when it fits.
std::string textLimitProblem(const TextProbe& probe, int maxChars);

// Control characters in a text (a plug-in writing garbage).
bool hasControlCharacters(const std::string& text);

}  // namespace validate
