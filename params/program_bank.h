// The 32 programs an instance holds: each parameter's value and the name.
// Values are written by the change path on either thread (every accepted
// change goes into the current program) and read whole; names only by the
// host's program calls.
#pragma once

#include <atomic>

#include "params/factory_programs.h"

namespace params {

class ProgramBank {
public:
    static constexpr int kPrograms = param::kPrograms;
    static constexpr bool isProgram(int program) { return program >= 0 && program < kPrograms; }

    // The factory programs.
    void fill(const std::array<ProgramRecord, kPrograms>& records);

    float value(int program, int index) const { return programs[program].values[index].load(kRelaxed); }
    void setValue(int program, int index, float value) { programs[program].values[index].store(value); }
    // "" outside the bank.
    const char* name(int program) const { return isProgram(program) ? programs[program].name : ""; }
    // Cut to 23 characters.
    void setName(int program, const char* name);
    // Values and name of `from` into `to`.
    void copy(int from, int to);

private:
    static constexpr auto kRelaxed = std::memory_order_relaxed;
    struct Program {
        std::atomic<float> values[param::kCount];
        char name[kProgramNameSize];
    };
    Program programs[kPrograms];
};

}  // namespace params
