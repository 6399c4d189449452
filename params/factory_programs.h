// The 32 factory registrations: every parameter's value and the name.
#pragma once

#include <array>

#include "engine/organ_parameters.h"
#include "params/parameter_model.h"

namespace params {

constexpr int kProgramNameSize = 24;  // terminating zero included

struct ProgramRecord {
    float values[param::kCount];  // step / highest step, as the change path keeps them
    char name[kProgramNameSize];
};

extern const std::array<ProgramRecord, param::kPrograms> kFactoryPrograms;

}  // namespace params
