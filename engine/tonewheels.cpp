#include "engine/tonewheels.h"

#include "engine/fixed_point.h"

void ToneWheelBank::assignBands(int crossover) {
    for (int w = 0; w < wheel::kCount; ++w) band[w] = w < crossover ? wheel::kLowBand : wheel::kHighBand;
}

void ToneWheelBank::advance(uint32_t m, const SineEntry* sineTable) {
    const uint8_t* w = active;
    int count = activeCount;
    while (count--) {
        const int i = *w++;
        const uint64_t p = phase[i] + fx::mulU64(increment[i], m);
        phase[i] = p;
        const SineEntry& e = sineTable[(p >> 32) & (kSineTableSize - 1)];
        // Bits 1..31 of the phase interpolate towards the next entry.
        const int32_t f = static_cast<int32_t>(static_cast<uint32_t>(p) >> 1);
        const int32_t s = fx::wrapAdd(e.value, fx::hi32(f, e.slope));
        sample[i] = fx::hi32(s, level[i]);
    }
}
