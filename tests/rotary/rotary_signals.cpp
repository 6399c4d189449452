/*
 * Turns rendered samples into numbers that can be checked against bounds. One path windows a
 * stretch of samples, transforms it and sums power over bands. The other mixes a sine down to one
 * complex value per block; the turn of phase between blocks then yields frequency or delay, and
 * two channels' delays together yield an angle. The line fit and the speed fit work on such evenly
 * spaced series. Nothing is kept between calls, so hz, block and rate must match from step to
 * step.
 */
#include "tests/rotary/rotary_signals.h"

#include <cmath>

namespace rotary_test {
namespace {

constexpr double kPi = 3.14159265358979323846;

// In-place radix-2 transform. The length must be a power of two, or the butterflies would index
// past the end.
void fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    // j runs through the bit-reversed counterpart of i by carrying from the top bit down: for n =
    // 8 it goes 0, 4, 2, 6, 1, 5, 3, 7.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        // Swapping only when i < j handles each pair once; a second swap would undo the first.
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * kPi / static_cast<double>(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0, 0.0);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

}  // namespace

std::vector<double> powerSpectrum(const std::vector<float>& x, int from, int n) {
    std::vector<std::complex<double>> a(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Dividing by n makes the window periodic: its weight is 0.00006 at i = 0 and 1 at i = n /
        // 2.
        const double t = 2.0 * kPi * i / n;
        const double w =
            0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        a[static_cast<std::size_t>(i)] = w * x[static_cast<std::size_t>(from + i)];
    }
    fft(a);
    // The input is real, so the upper bins mirror these. The kept bins are not doubled or scaled,
    // which suits ratios between bands.
    std::vector<double> p(static_cast<std::size_t>(n / 2 + 1));
    for (int k = 0; k <= n / 2; ++k)
        p[static_cast<std::size_t>(k)] = std::norm(a[static_cast<std::size_t>(k)]);
    return p;
}

double bandPower(const std::vector<double>& spectrum, int n, double lo, double hi, double rate) {
    double sum = 0.0;
    for (std::size_t k = 0; k < spectrum.size(); ++k) {
        // n is the transform length, not the spectrum's size. Both band edges count, so a bin on
        // an edge shared by two bands enters both sums.
        const double f = static_cast<double>(k) * rate / n;
        if (f >= lo && f <= hi) sum += spectrum[k];
    }
    return sum;
}

std::vector<std::complex<double>> demodulate(const std::vector<float>& x, double hz, int from, int block,
                                             double rate) {
    std::vector<std::complex<double>> z;
    // A last block that does not fit whole is dropped.
    for (std::size_t start = static_cast<std::size_t>(from); start + block <= x.size(); start += block) {
        std::complex<double> sum(0.0, 0.0);
        for (int i = 0; i < block; ++i) {
            // Time counts from the start of x, so phases of different blocks compare directly. A
            // steady sine of amplitude A gives magnitude A / 2, as its image at twice hz averages
            // out.
            const double t = 2.0 * kPi * hz * static_cast<double>(start + i) / rate;
            sum += static_cast<double>(x[start + i]) * std::complex<double>(std::cos(t), -std::sin(t));
        }
        z.push_back(sum / static_cast<double>(block));
    }
    return z;
}

std::vector<double> frequencies(const std::vector<std::complex<double>>& z, double hz, int block,
                                double rate) {
    std::vector<double> f(z.size(), hz);
    // The phase step is known only within half a turn, so shifts up to rate / (2 * block) are
    // readable: 50 Hz for blocks of 480 at 48000.
    for (std::size_t k = 1; k < z.size(); ++k)
        f[k] = hz + std::arg(z[k] * std::conj(z[k - 1])) * rate / (2.0 * kPi * block);
    if (f.size() > 1) f[0] = f[1];
    return f;
}

double modulationDb(const std::vector<std::complex<double>>& z) {
    std::complex<double> mean(0.0, 0.0);
    for (const auto& v : z) mean += v;
    mean /= static_cast<double>(z.size());
    double deviation = 0.0;
    for (const auto& v : z) deviation += std::norm(v - mean);
    deviation /= static_cast<double>(z.size());
    // A deviation of a tenth of the mean's magnitude reads -20 dB. z must not be empty.
    return 10.0 * std::log10(deviation / std::norm(mean));
}

namespace {

// Delay (s) per block, up to a constant, from the unwrapped phase.
std::vector<double> delays(const std::vector<std::complex<double>>& z, double hz) {
    std::vector<double> d(z.size());
    double phase = 0.0;
    for (std::size_t k = 0; k < z.size(); ++k) {
        if (k == 0)
            phase = std::arg(z[0]);
        else
            phase += std::arg(z[k] * std::conj(z[k - 1]));
        // A later arrival lowers the phase, hence the minus: a quarter turn back at 1000 Hz is
        // 0.25 ms.
        d[k] = -phase / (2.0 * kPi * hz);
    }
    return d;
}

}  // namespace

std::vector<double> sourceAngles(const std::vector<std::complex<double>>& left,
                                 const std::vector<std::complex<double>>& right, double hz, const Geometry& g,
                                 int calibrateFrom, int calibrateTo) {
    const std::vector<double> dl = delays(left, hz), dr = delays(right, hz);
    auto cosines = [&](const std::vector<double>& d) {
        double lo = 1e300, hi = -1e300;
        for (int k = calibrateFrom; k < calibrateTo; ++k) {
            lo = std::fmin(lo, d[static_cast<std::size_t>(k)]);
            hi = std::fmax(hi, d[static_cast<std::size_t>(k)]);
        }
        // Centring the extremes on g.distance cancels the constant delay, so the calibration range
        // must hold at least one block and lie inside d.
        const double middle = 0.5 * (lo + hi);
        std::vector<double> c(d.size());
        for (std::size_t k = 0; k < d.size(); ++k) {
            // The law of cosines turns path length into the cosine of the angle to that
            // microphone. With radius 0.2 and distance 1, a path of 0.8 gives 1.
            const double m = g.distance + g.soundSpeed * (d[k] - middle);
            const double v =
                (g.radius * g.radius + g.distance * g.distance - m * m) / (2.0 * g.radius * g.distance);
            // Noise can push the value slightly past a cosine's range.
            c[k] = std::fmax(-1.0, std::fmin(1.0, v));
        }
        return c;
    };
    const std::vector<double> cl = cosines(dl), cr = cosines(dr);
    const double psi = g.halfAngle * kPi / 180.0;
    std::vector<double> angle(cl.size());
    double last = 0.0;
    for (std::size_t k = 0; k < cl.size(); ++k) {
        // With cosines of the angle minus and plus psi, the difference holds the sine and the sum
        // the cosine. For psi = 60 degrees, 0.866 and -0.866 give 90 degrees. psi must lie
        // strictly between 0 and 90 degrees.
        double a =
            std::atan2((cl[k] - cr[k]) / (2.0 * std::sin(psi)), (cl[k] + cr[k]) / (2.0 * std::cos(psi)));
        if (k > 0) {
            while (a - last > kPi) a -= 2.0 * kPi;
            while (a - last < -kPi) a += 2.0 * kPi;
        }
        angle[k] = last = a;
    }
    return angle;
}

double slope(const std::vector<double>& y, int from, int to, double period) {
    double st = 0, sy = 0, stt = 0, sty = 0;
    const double n = to - from;
    for (int k = from; k < to; ++k) {
        const double t = k * period, v = y[static_cast<std::size_t>(k)];
        st += t;
        sy += v;
        stt += t * t;
        sty += t * v;
    }
    // Needs two samples or more, else the divisor is zero. Values 1, 3, 5 one second apart give
    // (39 - 27) / (15 - 9) = 2.
    return (n * sty - st * sy) / (n * stt - st * st);
}

SpeedFit fitSpeedChange(const std::vector<double>& angle, int from, int to, double period, double w0,
                        double w1) {
    // Solving the offset directly leaves tau as the only unknown to search.
    auto residual = [&](double tau) {
        // The offset a is the mean difference; the residual the rms after it.
        double mean = 0.0;
        const int n = to - from;
        std::vector<double> r(static_cast<std::size_t>(n));
        for (int k = from; k < to; ++k) {
            // Time starts at from, so from must be the sample of the speed change.
            const double t = (k - from) * period;
            r[static_cast<std::size_t>(k - from)] =
                angle[static_cast<std::size_t>(k)] - (w1 * t + (w0 - w1) * tau * (1.0 - std::exp(-t / tau)));
            mean += r[static_cast<std::size_t>(k - from)];
        }
        mean /= n;
        double sum = 0.0;
        for (double v : r) sum += (v - mean) * (v - mean);
        return std::sqrt(sum / n);
    };
    // Golden-section search on the logarithm of tau.
    double a = std::log(0.005), b = std::log(50.0);
    // This ratio, about 0.618, has its square equal to one minus itself, so one inner point
    // carries over and each step costs a single new residual.
    const double g = 0.5 * (std::sqrt(5.0) - 1.0);
    double c = b - g * (b - a), d = a + g * (b - a);
    double fc = residual(std::exp(c)), fd = residual(std::exp(d));
    for (int i = 0; i < 100; ++i) {
        // The smaller residual tells which outer part to drop, assuming a single minimum; tau
        // cannot leave the starting bracket.
        if (fc < fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - g * (b - a);
            fc = residual(std::exp(c));
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + g * (b - a);
            fd = residual(std::exp(d));
        }
    }
    const double tau = std::exp(0.5 * (a + b));
    return {tau, residual(tau)};
}

}  // namespace rotary_test
