/*
 * Measures level, pitch and tone amplitude in one rendered channel, all in double precision and
 * without changing the samples. The level functions walk the samples directly, while the tone
 * functions correlate a Hann-windowed stretch with a sinusoid at a chosen frequency.
 */
#include "tests/support/signal_measures.h"

#include <algorithm>
#include <cmath>
#include <complex>

double rms(const std::vector<float>& x, int from) {
    double sum = 0;
    for (std::size_t i = static_cast<std::size_t>(from); i < x.size(); ++i) sum += double{x[i]} * x[i];
    // Nothing left after `from` gives 0 instead of a division by zero.
    const double n = static_cast<double>(x.size()) - from;
    return n > 0 ? std::sqrt(sum / n) : 0.0;
}

double peak(const std::vector<float>& x, int from) {
    double p = 0;
    for (std::size_t i = static_cast<std::size_t>(from); i < x.size(); ++i)
        p = std::max(p, std::fabs(double{x[i]}));
    return p;
}

double dominantFrequency(const std::vector<float>& x, double sampleRate, double guess, int from) {
    // Goertzel-style magnitude scan around the guess with a Hann window,
    // then a finer scan around the best bin.
    const int n = static_cast<int>(x.size()) - from;
    // The window divides by n - 1, so at least two samples are needed.
    auto magnitude = [&](double f) {
        std::complex<double> sum = 0;
        for (int i = 0; i < n; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / (n - 1));
            sum += w * double{x[static_cast<std::size_t>(from + i)]} *
                   std::polar(1.0, -2 * M_PI * f * i / sampleRate);
        }
        return std::abs(sum);
    };
    double best = guess;
    double span = guess * 0.1;
    // Each pass tries 41 frequencies around the last best one, then narrows tenfold. From a guess
    // of 440 the first pass covers 396 to 484 in steps of 2.2, the second 4.4 either side in steps
    // of 0.22.
    for (int pass = 0; pass < 6; ++pass) {
        double bestMagnitude = -1;
        const double centre = best;
        for (int k = -20; k <= 20; ++k) {
            const double f = centre + span * k / 20;
            const double m = magnitude(f);
            if (m > bestMagnitude) {
                bestMagnitude = m;
                best = f;
            }
        }
        span /= 10;
    }
    return best;
}

double toneAmplitude(const std::vector<float>& x, int from, int n, double hz, double sampleRate) {
    double re = 0, im = 0, weight = 0;
    for (int i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / (n - 1));
        const double v = x[static_cast<std::size_t>(from + i)];
        const double angle = 2 * M_PI * hz * i / sampleRate;
        re += w * v * std::cos(angle);
        im += w * v * std::sin(angle);
        weight += w;
    }
    // A sine of amplitude A correlates to about A / 2 times the window's sum, hence the factor 2
    // and the division by weight.
    return 2 * std::hypot(re, im) / weight;
}

double peakOf(const std::vector<float>& x, int from, int to) {
    if (to < 0) to = static_cast<int>(x.size());
    double p = 0;
    for (int i = from; i < to; ++i) p = std::max(p, std::fabs(double{x[static_cast<std::size_t>(i)]}));
    return p;
}

// Twelve notes double the frequency: 69 gives 440, 57 gives 220.
double noteHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }
