// The routines at the end of a block: the Off modulation routine and the two
// output routines that turn the integer manual channels into the host's
// floats.
#include "plugin/organ_engine.h"

void OrganEngine::modulationOff(int32_t* low, int32_t* high, const int32_t* /*lowEnd*/, const int32_t* lowPerc,
                                const int32_t* highPerc, int32_t count) {
    fx::modulateOff({low, high, lowPerc, highPerc, count});
}

void OrganEngine::joinOutputs(float* out0, float* out1, const int32_t* in0, const int32_t* in1,
                              const int32_t* inEnd) {
    const float gain = outputGain;
    while (in0 != inEnd) {
        // The bands' sum saturates instead of wrapping before the conversion.
        const float f = static_cast<float>(fx::saturatingAdd(*in0++, *in1++)) * gain;
        *out0++ = f;
        *out1++ = f;
    }
}

void OrganEngine::splitOutputs(float* out0, float* out1, const int32_t* in0, const int32_t* in1,
                               const int32_t* inEnd) {
    const float gain = outputGain;
    while (in0 != inEnd) {
        *out0++ = static_cast<float>(*in0++) * gain;
        *out1++ = static_cast<float>(*in1++) * gain;
    }
}
