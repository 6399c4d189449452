// Half-band filters of two paths of first-order allpass sections (elliptic,
// 100 dB in the stop band, zero latency) for the preamp's oversampling.
// Each stage doubles or halves the rate; the coefficients were designed for
// a pass band to 20 kHz and aliases kept out of 0..20 kHz at a 48 kHz base
// rate, and scale with any other rate.
#pragma once

namespace rotary {

struct HalfbandCoefficients {
    int count;
    double c[8];  // even indices: path 0, odd: path 1
};

// Stage 1: base rate <-> 2x, transition 20..28 kHz of 96 kHz.
constexpr HalfbandCoefficients kHalfband1 = {
    8,
    {0.039731081211079274, 0.1474421552465335, 0.29545647816383785, 0.4541324830524552, 0.6027873484946391,
     0.7327846359108521, 0.845343614211982, 0.9483093249579164}};
// Stage 2: 2x <-> 4x, transition 20..76 kHz of 192 kHz.
constexpr HalfbandCoefficients kHalfband2 = {
    5,
    {0.04177134123940078, 0.15943524273448276, 0.3359015955948823, 0.5581727132877464, 0.8322508098020066}};
// Stage 3: 4x <-> 8x, transition 20..172 kHz of 384 kHz.
constexpr HalfbandCoefficients kHalfband3 = {
    5,
    {0.03352670314316256, 0.13166289020370597, 0.2898078490338628, 0.5086870366256986, 0.8063274104381806}};

// One path: a chain of sections y = c (x - y1) + x1 at the lower rate.
struct AllpassPath {
    double x1[4] = {}, y1[4] = {};
    double run(const HalfbandCoefficients& k, int first, double x) {
        for (int i = first, s = 0; i < k.count; i += 2, ++s) {
            const double y = k.c[i] * (x - y1[s]) + x1[s];
            x1[s] = x;
            y1[s] = y;
            x = y;
        }
        return x;
    }
    void flush() {
        for (int s = 0; s < 4; ++s) {
            if (x1[s] < 1e-25 && x1[s] > -1e-25) x1[s] = 0.0;
            if (y1[s] < 1e-25 && y1[s] > -1e-25) y1[s] = 0.0;
        }
    }
};

// Doubles the rate: one sample in, two out (gain 1 in the pass band).
struct Upsampler2 {
    AllpassPath p0, p1;
    void run(const HalfbandCoefficients& k, double x, double& out0, double& out1) {
        out0 = p0.run(k, 0, x);
        out1 = p1.run(k, 1, x);
    }
    void flush() {
        p0.flush();
        p1.flush();
    }
};

// Halves the rate: two samples in (in time order), one out.
struct Downsampler2 {
    AllpassPath p0, p1;
    double odd = 0.0;  // the previous pair's second sample, for path 1
    double run(const HalfbandCoefficients& k, double in0, double in1) {
        const double y = 0.5 * (p0.run(k, 0, in0) + p1.run(k, 1, odd));
        odd = in1;
        return y;
    }
    void flush() {
        p0.flush();
        p1.flush();
        if (odd < 1e-25 && odd > -1e-25) odd = 0.0;
    }
};

}  // namespace rotary
