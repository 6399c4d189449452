// The one path every parameter change takes, and its hand-over to the audio
// thread.
//
// Threads: hosts call setParameter and setProgram on their user-interface
// thread while the audio thread renders, and the controller codes of the
// render loop call setParameterAutomated on the audio thread itself. The
// caller's thread quantises the value and stores the value, the step and the
// shown value (one atomic word each), then marks the parameter in
// pendingChanges with release order. The audio thread takes the marks with
// acquire order (applyPendingChanges) and runs each marked row's engine work,
// which reads the step stored last. So the display answers the new value as
// soon as setParameter returns, engine state is touched by the audio thread
// alone, and no side takes a lock. Changes that arrive faster than the audio
// thread takes them merge into one run of the engine work on the latest step.
#include <cmath>

#include "params/parameter_indices.h"
#include "plugin/organ_engine.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// The hand-over relies on whole words that no lock guards, on both targets.
static_assert(std::atomic<float>::is_always_lock_free && std::atomic<VstInt32>::is_always_lock_free &&
              std::atomic<std::uint32_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
// A program record is its 74 values and its name, without padding.
static_assert(sizeof(OrganEngine::ProgramRecord) ==
              kNumParameters * sizeof(float) + OrganEngine::kProgramNameSize);

// The bin of 0..1 that value falls into, 0..max. Values below 0 and values
// that are not numbers select step 0.
VstInt32 stepOf(float value, float max) {
    if (value >= 1.0f) return static_cast<VstInt32>(max);
    if (!(value > 0.0f)) return 0;
    return static_cast<VstInt32>(std::floor(static_cast<double>(value) * (static_cast<double>(max) + 1.0)));
}

}  // namespace

void OrganEngine::setParameter(VstInt32 index, float value) {
    if (!params::isParameterIndex(index)) return;
    const VstInt32 step = stepOf(value, parameterTable[index].max);
    if (step == paramStep[index].load(kRelaxed) && !forceSetters.load(kRelaxed)) return;
    paramStep[index].store(step);
    storeStep(index, step);
    markChanged(index);
}

void OrganEngine::storeStep(VstInt32 index, VstInt32 step) {
    const ParameterDescriptor& row = parameterTable[index];
    // Two threads may change the same parameter at once (automation and a
    // MIDI controller). The last step stored wins, and the words that follow
    // from it are written again until none is left from the other step; the
    // sequentially consistent order makes that check sound.
    for (VstInt32 stored = step;;) {
        // The value kept is the step itself, s / max, so that setting it
        // again gives the same step; every accepted change goes into the
        // current program too.
        const float kept = static_cast<float>(stored) / row.max;
        programs[curProgram.load(kRelaxed)].values[index].store(kept);
        paramValue[index].store(kept);
        paramShown[index].store((this->*row.setter.shown)(index, stored));
        const VstInt32 latest = paramStep[index].load();
        if (latest == stored) return;
        stored = latest;
    }
}

void OrganEngine::markChanged(VstInt32 index) {
    pendingChanges[index >> 5].fetch_or(1u << (index & 31), std::memory_order_release);
}

OrganEngine::ParameterSet OrganEngine::takePendingChanges() {
    ParameterSet taken;
    for (int w = 0; w < ParameterSet::kWords; ++w)
        // A plain load first: the usual answer is "nothing", and it costs no
        // locked instruction.
        if (pendingChanges[w].load(kRelaxed) != 0)
            taken.words[w] = pendingChanges[w].exchange(0, std::memory_order_acquire);
    return taken;
}

void OrganEngine::applyPendingChanges() {
    const ParameterSet changed = takePendingChanges();
    if (changed.empty()) return;
    for (VstInt32 index : params::kProgramLoadOrder)
        if (changed.contains(index))
            if (EngineWork work = parameterTable[index].setter.engine) (this->*work)(index);
}

float OrganEngine::getParameter(VstInt32 index) { return parameterValue(index); }

float OrganEngine::parameterValue(VstInt32 index) const {
    return params::isParameterIndex(index) ? paramValue[index].load(kRelaxed) : 0.0f;
}

VstInt32 OrganEngine::parameterStep(VstInt32 index) const {
    return params::isParameterIndex(index) ? paramStep[index].load(kRelaxed) : 0;
}

VstInt32 OrganEngine::parameterShown(VstInt32 index) const {
    return params::isParameterIndex(index) ? paramShown[index].load(kRelaxed) : 0;
}

void OrganEngine::resetParameterState() {
    for (VstInt32 index = 0; index < kNumParameters; ++index) {
        paramValue[index].store(0.0f, kRelaxed);
        paramStep[index].store(1, kRelaxed);
        paramShown[index].store(1, kRelaxed);
    }
}

void OrganEngine::runEverySetterOnce() {
    // Every derived engine value must exist before the first program is
    // applied; the setters see step 1 here, whatever value is stored.
    forceSetters.store(true, kRelaxed);
    for (VstInt32 index : params::kProgramLoadOrder) {
        paramValue[index].store(index >= 40 ? 0.5f : 0.0f, kRelaxed);
        const ShownWork shown = parameterTable[index].setter.shown;
        paramShown[index].store((this->*shown)(index, paramStep[index].load(kRelaxed)), kRelaxed);
        markChanged(index);
    }
    forceSetters.store(false, kRelaxed);
    // Construction is the only thread here, so the engine work runs now.
    applyPendingChanges();
}
