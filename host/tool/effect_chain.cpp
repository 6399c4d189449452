/*
 * Loads and checks the --through effect with loadPlugin and host::stereoEffectProblem, and words
 * the line that tells the user its latency.
 */
#include "host/tool/effect_chain.h"

#include "host/effect_chain.h"
#include "host/text_format.h"

namespace tool {

bool loadEffect(const std::string& path, LoadedPlugin& loaded, std::string& error) {
    if (!loadPlugin(path, "", loaded, error)) {
        error = "the effect: " + error;
        return false;
    }
    if (std::string why = host::stereoEffectProblem(*loaded.instance->effect()); !why.empty()) {
        error = "the effect " + path + " cannot follow the instrument: " + why;
        // An unsuitable effect is given up again, so loaded holds no instance after this failure.
        loaded.instance.reset();
        return false;
    }
    return true;
}

std::string effectLine(const std::string& name, std::int32_t latency, std::uint32_t sampleRate,
                       bool compensated) {
    std::string line = "through " + host::quoteText(name) + ", latency " +
                       host::formatInt(latency) + " frames";
    if (latency > 0) {
        // 441 frames at 44100 Hz give 10.000 ms; sampleRate must not be zero.
        line += " (" + host::formatFixed(1000.0 * latency / sampleRate, 3) + " ms)";
        if (compensated) line += ", rendered that much longer and taken off the start";
    }
    return line;
}

}  // namespace tool
