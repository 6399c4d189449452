// Double-double arithmetic: a value as the unevaluated sum of two doubles,
// about 106 bits, for the portable elementary functions. Every operation is
// constexpr, so that the compiler can work out constants (the series'
// coefficients, the logarithms of fixed bases) with exactly the arithmetic
// the program would use at run time.
#pragma once

#include <cmath>
#include <type_traits>

namespace pmath::dd {

// x = m * 2^e with m in [0.5, 1), for a positive finite x; exact.
constexpr double fraction(double x, int& e) {
    if (!std::is_constant_evaluated()) return std::frexp(x, &e);
    e = 0;
    while (x >= 1.0) {
        x *= 0.5;
        ++e;
    }
    while (x < 0.5) {
        x *= 2.0;
        --e;
    }
    return x;
}

// An unevaluated sum hi + lo with |lo| <= half an ulp of hi.
struct DD {
    double hi;
    double lo;
};

constexpr DD twoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

constexpr DD quickTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// Dekker's exact product, without relying on a fused multiply-add.
constexpr DD twoProd(double a, double b) {
    constexpr double kSplitter = 134217729.0;  // 2^27 + 1
    const double p = a * b;
    const double ta = kSplitter * a;
    const double ah = ta - (ta - a);
    const double al = a - ah;
    const double tb = kSplitter * b;
    const double bh = tb - (tb - b);
    const double bl = b - bh;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

constexpr DD add(DD a, DD b) {
    DD s = twoSum(a.hi, b.hi);
    const DD t = twoSum(a.lo, b.lo);
    s.lo += t.hi;
    s = quickTwoSum(s.hi, s.lo);
    s.lo += t.lo;
    return quickTwoSum(s.hi, s.lo);
}

constexpr DD neg(DD a) { return {-a.hi, -a.lo}; }

constexpr DD mul(DD a, DD b) {
    DD p = twoProd(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return quickTwoSum(p.hi, p.lo);
}

constexpr DD mul(DD a, double b) {
    DD p = twoProd(a.hi, b);
    p.lo += a.lo * b;
    return quickTwoSum(p.hi, p.lo);
}

constexpr DD div(DD a, DD b) {
    const double q1 = a.hi / b.hi;
    DD r = add(a, neg(mul(b, q1)));
    const double q2 = r.hi / b.hi;
    r = add(r, neg(mul(b, q2)));
    const double q3 = r.hi / b.hi;
    return add(quickTwoSum(q1, q2), DD{q3, 0.0});
}

inline constexpr DD kLn2{0.6931471805599453094, 2.3190468138462996e-17};

// 1 / (2k + 1), the atanh series' coefficients, worked out by the compiler
// with the same double-double division the series would use.
constexpr int kLogTerms = 28;
struct InverseOdds {
    DD value[kLogTerms];
};
inline constexpr InverseOdds kInverseOdds = [] {
    InverseOdds t{};
    for (int k = 0; k < kLogTerms; ++k) t.value[k] = div(DD{1.0, 0.0}, DD{2.0 * k + 1.0, 0.0});
    return t;
}();

// Natural logarithm of a positive finite x.
constexpr DD logDD(double x) {
    int e = 0;
    double m = fraction(x, e);  // x = m * 2^e, m in [0.5, 1)
    if (m < 0.70710678118654752) {
        m *= 2.0;
        e -= 1;
    }
    // log(m) = 2 atanh(z), z = (m - 1) / (m + 1), |z| < 0.1716.
    const DD z = div(DD{m - 1.0, 0.0}, twoSum(m, 1.0));
    const DD z2 = mul(z, z);
    DD sum{0.0, 0.0};
    for (int k = kLogTerms - 1; k >= 0; --k) sum = add(kInverseOdds.value[k], mul(sum, z2));
    const DD logM = mul(mul(sum, z), 2.0);
    return add(mul(kLn2, static_cast<double>(e)), logM);
}


}  // namespace pmath::dd
