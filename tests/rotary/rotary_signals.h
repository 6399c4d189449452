// Measurements on the cabinet's rendered signals: spectra, demodulation of
// a test sine, the rotor's angle recovered from the delays to the two
// microphones, and a fit of the rotor's speed curve.
#pragma once

#include <complex>
#include <vector>

namespace rotary_test {

constexpr double kRate = 48000.0;

// Power spectrum (|X|^2 of bins 0..n/2) of x[from, from + n), n a power of
// two, under a 4-term Blackman-Harris window (side lobes 92 dB down).
std::vector<double> powerSpectrum(const std::vector<float>& x, int from, int n);
// Sum of the spectrum's bins whose frequency lies in [lo, hi] Hz.
double bandPower(const std::vector<double>& spectrum, int n, double lo, double hi, double rate = kRate);

// The sine at hz shifted to 0 Hz and averaged over blocks of `block` frames
// (a whole number of its periods): one complex value per block from `from`.
std::vector<std::complex<double>> demodulate(const std::vector<float>& x, double hz, int from, int block,
                                             double rate = kRate);
// Frequency of a demodulated sine per block (block k against k - 1; the
// first block repeats the second's).
std::vector<double> frequencies(const std::vector<std::complex<double>>& z, double hz, int block,
                                double rate = kRate);
// Modulation of a demodulated sine: the power of its deviation from its
// mean against the mean's power, in dB.
double modulationDb(const std::vector<std::complex<double>>& z);

struct Geometry {
    double radius;     // m, of the source's circle
    double distance;   // m, of the microphones from the axis
    double halfAngle;  // degrees, of each microphone from the front
    double soundSpeed = 343.0;
};

// The source's angle (radians, unwrapped) per block from the delays to the
// two microphones, read from the sine's phase in each channel. The unknown
// constant delay of the filters is taken from blocks [calibrateFrom,
// calibrateTo), which must cover whole turns: there the distance swings
// between distance - radius and distance + radius.
std::vector<double> sourceAngles(const std::vector<std::complex<double>>& left,
                                 const std::vector<std::complex<double>>& right, double hz, const Geometry& g,
                                 int calibrateFrom, int calibrateTo);

// The slope (per second) of a least-squares line through y[from, to),
// sampled every `period` seconds.
double slope(const std::vector<double>& y, int from, int to, double period);

// Fits angle(t) = a + w1 t + (w0 - w1) tau (1 - e^(-t / tau)) to angles
// sampled every `period` seconds from a speed change at t = 0 (w0, w1 in
// radians per second): returns tau, and the fit's rms residual in radians.
struct SpeedFit {
    double tau, residual;
};
SpeedFit fitSpeedChange(const std::vector<double>& angle, int from, int to, double period, double w0,
                        double w1);

}  // namespace rotary_test
