#include "rotary/cabinet.h"

#include "rotary/parameters.h"

namespace rotary {

struct Cabinet::State {
    float values[kNumParams];
    double rate = 48000.0;
};

Cabinet::Cabinet() : state_(new State) {
    for (int i = 0; i < kNumParams; ++i) state_->values[i] = paramInfo(i).defaultValue;
}
Cabinet::~Cabinet() = default;

void Cabinet::setSampleRate(double rate) {
    state_->rate = !(rate >= 8000.0) ? 8000.0 : rate > 384000.0 ? 384000.0 : rate;
}
void Cabinet::reset() {}
void Cabinet::setParameter(int index, float plain) {
    if (index >= 0 && index < kNumParams) state_->values[index] = clampPlain(index, plain);
}
float Cabinet::parameter(int index) const {
    return index >= 0 && index < kNumParams ? state_->values[index] : 0.0f;
}
void Cabinet::receiveMidi(const std::uint8_t*, int) {}
void Cabinet::process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int frames) {
    for (int i = 0; i < frames; ++i) {
        const float l = inLeft[i], r = inRight[i];
        outLeft[i] = l;
        outRight[i] = r;
    }
}
int Cabinet::latency() const { return 0; }

}  // namespace rotary
