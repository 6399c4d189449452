// The organ's hand-over of parameter changes to the thread that owns it:
// the ring of handover/ sized for its parameters, each change carrying its
// step.
#pragma once

#include "engine/organ_parameters.h"
#include "handover/change_ring.h"

namespace params {

using ParameterSet = handover::ParameterSet<param::kCount>;
using Change = handover::Change;
using ChangeQueue = handover::ChangeRing<param::kCount>;

}  // namespace params
