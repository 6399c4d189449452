/*
 * Bulk writes to the bank: loading a full set of records, renaming one program and copying one
 * over another. Values move one atomic at a time, so a concurrent reader can see old and new
 * values mixed.
 */
#include "params/program_bank.h"

namespace params {
namespace {

// Stops at the source's zero or after kProgramNameSize - 1 characters, so `to` is terminated
// either way.
void copyName(char* to, const char* from) {
    int i = 0;
    for (; i < kProgramNameSize - 1 && from[i] != 0; ++i) to[i] = from[i];
    to[i] = 0;
}

}  // namespace

void ProgramBank::fill(const std::array<ProgramRecord, kPrograms>& records) {
    for (int p = 0; p < kPrograms; ++p) {
        for (int index = 0; index < param::kCount; ++index)
            programs[p].values[index].store(records[p].values[index], kRelaxed);
        copyName(programs[p].name, records[p].name);
    }
}

void ProgramBank::setName(int program, const char* name) { copyName(programs[program].name, name); }

void ProgramBank::copy(int from, int to) {
    for (int index = 0; index < param::kCount; ++index)
        programs[to].values[index].store(programs[from].values[index].load(kRelaxed), kRelaxed);
    copyName(programs[to].name, programs[from].name);
}

}  // namespace params
