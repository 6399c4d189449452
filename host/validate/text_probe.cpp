/*
 * Fills a buffer with a guard byte, has the plug-in write a text into it through the dispatcher
 * and works out what changed. probeText gathers the facts in a TextProbe, which textLimitProblem
 * then measures against a limit.
 */
#include "host/validate/text_probe.h"

#include <cstring>
#include <vector>

#include "host/text_format.h"

namespace validate {
namespace {
constexpr unsigned char kGuard = 0xA5;
}

TextProbe probeText(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value) {
    std::vector<unsigned char> buffer(kProbeBufferSize, kGuard);
    TextProbe probe;
    probe.result = effect->dispatcher(effect, opcode, index, value, buffer.data(), 0.0f);
    // Searches from the end, so that bytes written after the text's zero are found too.
    for (int i = kProbeBufferSize - 1; i >= 0; --i) {
        if (buffer[static_cast<std::size_t>(i)] != kGuard) {
            probe.lastWritten = i;
            break;
        }
    }
    if (probe.lastWritten < 0) {  // nothing written: the host's buffer counts as empty
        probe.terminated = true;
        return probe;
    }
    const void* zero = std::memchr(buffer.data(), 0, buffer.size());
    probe.terminated = zero != nullptr;
    const std::size_t length =
        zero ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - buffer.data())
             : buffer.size();
    probe.text.assign(reinterpret_cast<const char*>(buffer.data()), length);
    return probe;
}

std::string textLimitProblem(const TextProbe& probe, int maxChars) {
    if (!probe.terminated) return "no terminating zero within " + std::to_string(kProbeBufferSize) + " bytes";
    if (static_cast<int>(probe.text.size()) > maxChars)
        return host::quoteText(probe.text) + " has " + std::to_string(probe.text.size()) +
               " characters, more than the limit of " + std::to_string(maxChars);
    // A short text can still have stray bytes behind its zero. With maxChars 8 the zero may lie at
    // index 8; a lastWritten of 9 means 10 bytes where 9 fit.
    if (probe.lastWritten > maxChars)
        return "wrote " + std::to_string(probe.lastWritten + 1) + " bytes, past the limit of " +
               std::to_string(maxChars + 1);
    return {};
}

bool hasControlCharacters(const std::string& text) {
    // As unsigned char, bytes from 0x80 up do not turn negative and pass for control characters.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

}  // namespace validate
