#include "rotary/fractional_delay.h"

#include <cmath>
#include <cstring>

#include "rotary/rotary_math.h"

namespace rotary {
namespace {

constexpr double kBeta = 7.0;  // Kaiser window: about 70 dB of side lobes

double besselI0(double x) {
    double sum = 1.0, term = 1.0;
    const double q = 0.25 * x * x;
    for (int k = 1; k < 60; ++k) {
        term *= q / (static_cast<double>(k) * k);
        sum += term;
    }
    return sum;
}

double windowedSinc(double t) {
    constexpr double half = SincTable::kTaps / 2;
    if (t <= -half || t >= half) return 0.0;
    const double u = t / half;
    const double window = besselI0(kBeta * std::sqrt(1.0 - u * u)) / besselI0(kBeta);
    const double sinc = t == 0.0 ? 1.0 : rmath::sinRad(rmath::kPi * t) / (rmath::kPi * t);
    return window * sinc;
}

}  // namespace

SincTable::SincTable() : taps_(static_cast<std::size_t>(kPhases + 1) * 2 * kTaps) {
    // A read at delay n + mu takes the samples n - 7 .. n + 8 back; the tap
    // of the sample j back from n weighs x(t - n - mu) at j - mu from it.
    for (int p = 0; p <= kPhases; ++p) {
        const double mu = static_cast<double>(p) / kPhases;
        double h[kTaps], sum = 0.0;
        for (int i = 0; i < kTaps; ++i) {
            const int j = kTaps / 2 - i;  // oldest first: i = 0 is 8 samples further back
            h[i] = windowedSinc(static_cast<double>(j) - mu);
            sum += h[i];
        }
        // Each phase passes a constant exactly, so a slow read adds no ripple
        // at low frequencies.
        for (int i = 0; i < kTaps; ++i) {
            const float tap = static_cast<float>(h[i] / sum);
            taps_[static_cast<std::size_t>(p) * 2 * kTaps + 2 * i] = tap;
            taps_[static_cast<std::size_t>(p) * 2 * kTaps + 2 * i + 1] = tap;
        }
    }
}

void PairDelayLine::resize(int minimumLength) {
    int n = 64;
    while (n < minimumLength) n *= 2;
    mask_ = n - 1;
    data_.assign(static_cast<std::size_t>(4) * n, 0.0f);
    at_ = 0;
}

void PairDelayLine::clear() {
    for (float& v : data_) v = 0.0f;
    at_ = 0;
}

void PairDelayLine::read(const SincTable& table, double delay, float& a, float& b) const {
    const int whole = static_cast<int>(delay);
    const double position = (delay - whole) * SincTable::kPhases;
    const int p = static_cast<int>(position);
    const float f = static_cast<float>(position - p);
    const float* t0 = table.phase(p);
    const float* t1 = table.phase(p + 1);
    // Oldest sample of the run: kTaps/2 further back than the whole delay.
    const int start = (at_ - whole - SincTable::kTaps / 2) & mask_;
    const float* x = &data_[2 * static_cast<std::size_t>(start)];
    // Four lanes (a, b of two taps) at a time with the compiler's vector
    // type: the same single-precision operations in the same order on every
    // build, in vector registers where there are any.
    typedef float Lanes __attribute__((vector_size(16)));
    Lanes acc0 = {0, 0, 0, 0}, acc1 = {0, 0, 0, 0};
    const Lanes weight = {f, f, f, f};
    for (int i = 0; i < 2 * SincTable::kTaps; i += 8) {
        Lanes a0, a1, b0, b1, x0, x1;
        std::memcpy(&a0, t0 + i, 16);
        std::memcpy(&a1, t0 + i + 4, 16);
        std::memcpy(&b0, t1 + i, 16);
        std::memcpy(&b1, t1 + i + 4, 16);
        std::memcpy(&x0, x + i, 16);
        std::memcpy(&x1, x + i + 4, 16);
        acc0 += (a0 + weight * (b0 - a0)) * x0;
        acc1 += (a1 + weight * (b1 - a1)) * x1;
    }
    const Lanes sum = acc0 + acc1;
    const float sa = sum[0] + sum[2];
    const float sb = sum[1] + sum[3];
    a = sa;
    b = sb;
}

}  // namespace rotary
