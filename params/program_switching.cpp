// The program bank: filling it, switching, naming and copying programs.
#include "params/parameter_indices.h"
#include "platform/question.h"
#include "plugin/organ_engine.h"

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;
}

// Must run before the first loadProgram, which reads its values from this bank.
void OrganEngine::fillProgramBank() {
    for (int p = 0; p < kNumPrograms; ++p) {
        for (VstInt32 index = 0; index < kNumParameters; ++index)
            programs[p].values[index].store(factoryPrograms[p].values[index], kRelaxed);
        vst_strncpy(programs[p].name, factoryPrograms[p].name, kProgramNameSize);
    }
}

// An index outside the bank changes nothing. Otherwise each stored value passes through
// setParameter, just as a change from the host does.
void OrganEngine::loadProgram(VstInt32 program) {
    if (!params::isProgramIndex(program)) return;
    // Switched before the values are applied: setParameter writes accepted changes into the
    // current program, so with the old index still in place the load would overwrite the program
    // being left.
    curProgram.store(program, kRelaxed);
    // Every setter runs, changed step or not, so that the whole engine
    // follows the program.
    forceSetters.store(true, kRelaxed);
    for (VstInt32 index : params::kProgramLoadOrder)
        setParameter(index, programs[program].values[index].load(kRelaxed));
    forceSetters.store(false, kRelaxed);
}

// Copies the live values into whichever program is current at the call; its name stays as it is.
void OrganEngine::storeCurrentValues() {
    BankProgram& current = programs[curProgram.load(kRelaxed)];
    for (VstInt32 index = 0; index < kNumParameters; ++index)
        current.values[index].store(paramValue[index].load(kRelaxed), kRelaxed);
}

// Compares the floats exactly, with no tolerance, and stops at the first difference.
bool OrganEngine::currentValuesDifferFromProgram() const {
    const BankProgram& current = programs[curProgram.load(kRelaxed)];
    for (VstInt32 index = 0; index < kNumParameters; ++index)
        if (current.values[index].load(kRelaxed) != paramValue[index].load(kRelaxed)) return true;
    return false;
}

void OrganEngine::setProgram(VstInt32 program) {
    if (!params::isProgramIndex(program)) return;
    // Stays true when PrstChng is 0 or nothing differs, so the store below then runs without a
    // question.
    bool keepEdits = true;
    // Since every accepted change is also written into the current program,
    // the two agree and the question does not come up; it guards the values
    // should they ever part.
    if (configValue(ConfigKey::PrstChng) != 0 && currentValuesDifferFromProgram()) {
        switch (platform::askYesNoCancel("Do you wish to update?", "Varnoxel Preset Has Changed")) {
            case platform::Answer::yes:
                break;
            case platform::Answer::no:
                // The bank keeps its own values for the program being left, and the load replaces
                // the live edits.
                keepEdits = false;
                break;
            case platform::Answer::cancel:
                // Leaves before anything is stored or loaded, so the current program and the live
                // values stay as they were.
                return;
        }
    }
    // Has to come before loadProgram, which moves curProgram; afterwards the old edits would land
    // in the new program.
    if (keepEdits) storeCurrentValues();
    loadProgram(program);
}

const char* OrganEngine::programName(VstInt32 program) const {
    return params::isProgramIndex(program) ? programs[program].name : "";
}

void OrganEngine::getProgramName(char* name) {
    if (name) vst_strncpy(name, programName(curProgram.load(kRelaxed)), kProgramNameSize);
}

void OrganEngine::setProgramName(char* name) {
    // Longer names are cut to 23 characters.
    if (name) vst_strncpy(programs[curProgram.load(kRelaxed)].name, name, kProgramNameSize);
}

// The category plays no part; a bad index or null text returns false with nothing written.
bool OrganEngine::getProgramNameIndexed(VstInt32 /*category*/, VstInt32 index, char* text) {
    if (!params::isProgramIndex(index) || !text) return false;
    vst_strncpy(text, programs[index].name, kProgramNameSize);
    return true;
}

// Copies the current program as the bank holds it, values and name, and leaves the current
// selection alone.
bool OrganEngine::copyProgram(VstInt32 destination) {
    if (!params::isProgramIndex(destination)) return false;
    const VstInt32 current = curProgram.load(kRelaxed);
    // Copying a program onto itself counts as success, with nothing to move.
    if (destination == current) return true;
    const BankProgram& source = programs[current];
    BankProgram& target = programs[destination];
    for (VstInt32 index = 0; index < kNumParameters; ++index)
        target.values[index].store(source.values[index].load(kRelaxed), kRelaxed);
    vst_strncpy(target.name, source.name, kProgramNameSize);
    return true;
}
