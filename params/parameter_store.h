// What the host reads back of every parameter — its value, step and shown
// value — and the program bank with the current program. Any thread may
// change a parameter while others read: every entry is one word, written and
// read whole, and no side takes a lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "params/parameter_model.h"
#include "params/program_bank.h"

namespace params {

class ParameterStore {
public:
    // Every parameter at step 1 and the factory programs in the bank,
    // program 0 current but not loaded.
    ParameterStore();
    ParameterStore(const ParameterStore&) = delete;
    ParameterStore& operator=(const ParameterStore&) = delete;

    // The change path: quantises the value and stores the step, the value the
    // step is kept as and its shown value, and the value into the current
    // program. True when the parameter's engine work is due: its step
    // changed, or a program load is running. Indices outside 0..73 change
    // nothing.
    bool set(int index, float value);

    // 0 outside 0..73.
    float value(int index) const;
    std::int32_t step(int index) const;
    std::int32_t shown(int index) const;
    // The display text of the stored step (kDisplayTextSize bytes).
    void display(int index, char* text) const;

    ProgramBank& bank() { return programs; }
    const ProgramBank& bank() const { return programs; }
    int currentProgram() const { return current.load(kRelaxed); }

    // A program load makes `program` current; until endLoad every set()
    // reports its engine work as due, changed step or not, so that the whole
    // engine follows the program.
    void beginLoad(int program);
    void endLoad() { loading.store(false, kRelaxed); }

    // Copies every current value into the current program.
    void storeCurrentValues();
    bool currentValuesDifferFromProgram() const;

private:
    static constexpr auto kRelaxed = std::memory_order_relaxed;
    void storeStep(int index, std::int32_t step);

    std::atomic<float> values[param::kCount];
    std::atomic<std::int32_t> steps[param::kCount];
    std::atomic<std::int32_t> shownValues[param::kCount];
    std::atomic<bool> loading{false};
    // Program switches come from the host's user-interface thread and from
    // MIDI on the audio thread, and the change path on both reads it.
    std::atomic<int> current{0};
    ProgramBank programs;
};

}  // namespace params
