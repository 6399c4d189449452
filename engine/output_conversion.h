// The end of a block: the engine's integer channels into the host's floats,
// scaled by the output gain. Each conversion rounds the integer to the
// nearest float and multiplies in single precision.
//
// Every conversion has a portable form (four at a time where the build has
// SSE2) and one on the vector unit (eight at a time); both give the same
// floats, and `vector` picks the one the organ chose when it was made.
#pragma once

#include <cstdint>

namespace output {

// The two manual channels (low and high band) into outputs 0 and 1: joined
// into one signal on both, or one band on each (the crossover).
using BandRoutine = void (*)(float* out0, float* out1, const int32_t* low, const int32_t* high, int32_t count,
                             float gain, bool vector);
// The bands' sum, stopping at the 32-bit limits instead of wrapping.
void joinBands(float* out0, float* out1, const int32_t* low, const int32_t* high, int32_t count, float gain,
               bool vector);
void splitBands(float* out0, float* out1, const int32_t* low, const int32_t* high, int32_t count, float gain,
                bool vector);

// The pedal channel into outputs 2 and 3, the same on both.
void convertPedal(float* out2, float* out3, const int32_t* pedal, int32_t count, float gain, bool vector);

}  // namespace output
