#include "rotary/fractional_delay.h"

#include <cmath>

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

SincTable::SincTable() : taps_(static_cast<std::size_t>(kPhases + 1) * kTaps) {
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
        for (int i = 0; i < kTaps; ++i) taps_[static_cast<std::size_t>(p) * kTaps + i] = static_cast<float>(h[i] / sum);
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
    float sa = 0.0f, sb = 0.0f;
    for (int i = 0; i < SincTable::kTaps; ++i) {
        const float c = t0[i] + f * (t1[i] - t0[i]);
        sa += c * x[2 * i];
        sb += c * x[2 * i + 1];
    }
    a = sa;
    b = sb;
}

}  // namespace rotary
