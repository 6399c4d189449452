// The hand-over of parameter changes to the audio thread. The caller's
// thread marks a parameter once its words are stored (ParameterStore); the
// audio thread takes the marks and runs the marked parameters' engine work
// on the step stored last. Changes that arrive faster than the audio thread
// takes them merge into one run of the engine work.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/organ_parameters.h"

namespace params {

// A set of parameter indices.
struct ParameterSet {
    static constexpr int kWords = (param::kCount + 31) / 32;
    std::uint32_t words[kWords] = {};
    bool contains(int index) const { return (words[index >> 5] >> (index & 31)) & 1u; }
    bool empty() const {
        for (std::uint32_t word : words)
            if (word != 0) return false;
        return true;
    }
};

class ChangeHandOver {
public:
    // Any thread, after the parameter's words are stored: release order.
    void mark(int index) { pending[index >> 5].fetch_or(1u << (index & 31), std::memory_order_release); }
    // The audio thread: the parameters marked since the last call, with
    // acquire order; the set is emptied.
    ParameterSet take() {
        ParameterSet taken;
        for (int w = 0; w < ParameterSet::kWords; ++w)
            // A plain load first: the usual answer is "nothing", and it costs
            // no locked instruction.
            if (pending[w].load(std::memory_order_relaxed) != 0)
                taken.words[w] = pending[w].exchange(0, std::memory_order_acquire);
        return taken;
    }

private:
    std::atomic<std::uint32_t> pending[ParameterSet::kWords] = {};
};

}  // namespace params
