// Elementary functions from + - * / and sqrt only, so that every build
// computes the same bits (the C libraries of the builds round sin, cos and
// exp differently).
#pragma once

namespace rotary::rmath {

constexpr double kPi = 3.14159265358979323846;

// sin(2 pi t) for any finite t, good to about 1e-15.
inline double sinTurns(double t) {
    // Nearest integer by a plain conversion: t - n lies in [-0.5, 0.5].
    const double n = static_cast<double>(static_cast<long long>(t + (t >= 0.0 ? 0.5 : -0.5)));
    double x = t - n;
    // sin(2 pi x) = sin(2 pi (0.5 - x)): fold into [-0.25, 0.25].
    if (x > 0.25) x = 0.5 - x;
    if (x < -0.25) x = -0.5 - x;
    const double a = 2.0 * kPi * x;
    const double a2 = a * a;
    // Taylor series to a^15; |a| <= pi/2 leaves an error below 1e-15.
    double s = 1.0 / 1307674368000.0;
    s = 1.0 / 6227020800.0 - a2 * s;
    s = 1.0 / 39916800.0 - a2 * s;
    s = 1.0 / 362880.0 - a2 * s;
    s = 1.0 / 5040.0 - a2 * s;
    s = 1.0 / 120.0 - a2 * s;
    s = 1.0 / 6.0 - a2 * s;
    s = 1.0 - a2 * s;
    return a * s;
}
inline double cosTurns(double t) { return sinTurns(t + 0.25); }
inline double sinRad(double x) { return sinTurns(x / (2.0 * kPi)); }
inline double cosRad(double x) { return cosTurns(x / (2.0 * kPi)); }
inline double tanRad(double x) { return sinRad(x) / cosRad(x); }

// e^x for |x| < 700.
inline double exp(double x) {
    if (x < -700.0) return 0.0;
    if (x > 700.0) x = 700.0;
    constexpr double kLn2 = 0.69314718055994530942;
    const double k = static_cast<double>(static_cast<long long>(x / kLn2 + (x >= 0.0 ? 0.5 : -0.5)));
    const double r = x - k * kLn2;  // |r| <= 0.35
    double s = 1.0;
    for (int i = 17; i >= 1; --i) s = 1.0 + r * s / i;
    // 2^k by repeated squaring of an exact power of two.
    long long e = static_cast<long long>(k);
    double base = e >= 0 ? 2.0 : 0.5;
    if (e < 0) e = -e;
    double scale = 1.0;
    while (e != 0) {
        if (e & 1) scale *= base;
        base *= base;
        e >>= 1;
    }
    return s * scale;
}

// 10^(dB / 20).
inline double gainFromDb(double db) { return exp(db * (0.11512925464970228420)); }

}  // namespace rotary::rmath
