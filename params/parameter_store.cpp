#include "params/parameter_store.h"

namespace params {

// The store relies on whole words that no lock guards, on both targets.
static_assert(std::atomic<float>::is_always_lock_free && std::atomic<std::int32_t>::is_always_lock_free &&
              std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

ParameterStore::ParameterStore() {
    for (int index = 0; index < param::kCount; ++index) {
        steps[index].store(1, kRelaxed);
        values[index].store(valueOf(index, 1), kRelaxed);
        shownValues[index].store(shownValue(index, 1), kRelaxed);
    }
    programs.fill(kFactoryPrograms);
}

bool ParameterStore::set(int index, float value) {
    if (!param::isIndex(index)) return false;
    const std::int32_t s = stepOf(index, value);
    if (s == steps[index].load(kRelaxed) && !loading.load(kRelaxed)) return false;
    steps[index].store(s);
    storeStep(index, s);
    return true;
}

void ParameterStore::storeStep(int index, std::int32_t step) {
    // Two threads may change the same parameter at once (automation and a
    // MIDI controller). The last step stored wins, and the words that follow
    // from it are written again until none is left from the other step; the
    // sequentially consistent order makes that check sound.
    for (std::int32_t stored = step;;) {
        // Every accepted change goes into the current program too.
        const float kept = valueOf(index, stored);
        programs.setValue(current.load(kRelaxed), index, kept);
        values[index].store(kept);
        shownValues[index].store(shownValue(index, stored));
        const std::int32_t latest = steps[index].load();
        if (latest == stored) return;
        stored = latest;
    }
}

float ParameterStore::value(int index) const { return param::isIndex(index) ? values[index].load(kRelaxed) : 0.0f; }

std::int32_t ParameterStore::step(int index) const { return param::isIndex(index) ? steps[index].load(kRelaxed) : 0; }

std::int32_t ParameterStore::shown(int index) const {
    return param::isIndex(index) ? shownValues[index].load(kRelaxed) : 0;
}

void ParameterStore::display(int index, char* text) const { formatDisplay(index, shown(index), text); }

void ParameterStore::beginLoad(int program) {
    current.store(program, kRelaxed);
    loading.store(true, kRelaxed);
}

void ParameterStore::storeCurrentValues() {
    const int program = current.load(kRelaxed);
    for (int index = 0; index < param::kCount; ++index) programs.setValue(program, index, values[index].load(kRelaxed));
}

bool ParameterStore::currentValuesDifferFromProgram() const {
    const int program = current.load(kRelaxed);
    for (int index = 0; index < param::kCount; ++index)
        if (programs.value(program, index) != values[index].load(kRelaxed)) return true;
    return false;
}

}  // namespace params
