#include "engine/portable_math.h"

#include <cmath>
#include <limits>

namespace pmath {
namespace {

// An unevaluated sum hi + lo with |lo| <= half an ulp of hi.
struct DD {
    double hi;
    double lo;
};

DD twoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

DD quickTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// Dekker's exact product, without relying on a fused multiply-add.
DD twoProd(double a, double b) {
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

DD add(DD a, DD b) {
    DD s = twoSum(a.hi, b.hi);
    const DD t = twoSum(a.lo, b.lo);
    s.lo += t.hi;
    s = quickTwoSum(s.hi, s.lo);
    s.lo += t.lo;
    return quickTwoSum(s.hi, s.lo);
}

DD neg(DD a) { return {-a.hi, -a.lo}; }

DD mul(DD a, DD b) {
    DD p = twoProd(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return quickTwoSum(p.hi, p.lo);
}

DD mul(DD a, double b) {
    DD p = twoProd(a.hi, b);
    p.lo += a.lo * b;
    return quickTwoSum(p.hi, p.lo);
}

DD div(DD a, DD b) {
    const double q1 = a.hi / b.hi;
    DD r = add(a, neg(mul(b, q1)));
    const double q2 = r.hi / b.hi;
    r = add(r, neg(mul(b, q2)));
    const double q3 = r.hi / b.hi;
    return add(quickTwoSum(q1, q2), DD{q3, 0.0});
}

constexpr DD kLn2{0.6931471805599453094, 2.3190468138462996e-17};

// Natural logarithm of a positive finite x.
DD logDD(double x) {
    int e = 0;
    double m = std::frexp(x, &e);  // x = m * 2^e, m in [0.5, 1)
    if (m < 0.70710678118654752) {
        m *= 2.0;
        e -= 1;
    }
    // log(m) = 2 atanh(z), z = (m - 1) / (m + 1), |z| < 0.1716.
    const DD z = div(DD{m - 1.0, 0.0}, twoSum(m, 1.0));
    const DD z2 = mul(z, z);
    DD sum{0.0, 0.0};
    for (int k = 27; k >= 0; --k) sum = add(div(DD{1.0, 0.0}, DD{2.0 * k + 1.0, 0.0}), mul(sum, z2));
    const DD logM = mul(mul(sum, z), 2.0);
    return add(mul(kLn2, static_cast<double>(e)), logM);
}

// e^y for a double-double y within the range of finite doubles.
double expDD(DD y) {
    if (y.hi > 709.8) return std::numeric_limits<double>::infinity();
    if (y.hi < -745.2) return 0.0;
    const double k = std::floor(y.hi / kLn2.hi + 0.5);
    DD r = add(y, neg(mul(kLn2, k)));
    r = {r.hi / 1024.0, r.lo / 1024.0};  // exact scaling; |r| < 3.4e-4
    // Taylor series of e^r - 1, then (e^r)^1024 by ten squarings.
    DD term = r;
    DD sum = r;
    for (int n = 2; n <= 12; ++n) {
        term = div(mul(term, r), DD{static_cast<double>(n), 0.0});
        sum = add(sum, term);
    }
    DD e = add(DD{1.0, 0.0}, sum);
    for (int i = 0; i < 10; ++i) e = mul(e, e);
    return std::ldexp(e.hi + e.lo, static_cast<int>(k));
}

}  // namespace

double pow(double x, double y) {
    if (y == 0.0 || x == 1.0) return 1.0;
    if (x == 0.0 && y > 0.0) return 0.0;
    if (!(x > 0.0) || !std::isfinite(x) || !std::isfinite(y)) return std::numeric_limits<double>::quiet_NaN();
    return expDD(mul(logDD(x), y));
}

double log2(double x) {
    if (!(x > 0.0) || !std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
    int e = 0;
    if (std::frexp(x, &e) == 0.5) return static_cast<double>(e - 1);  // exact powers of two
    const DD r = div(logDD(x), kLn2);
    return r.hi + r.lo;
}

double sin(double x) {
    if (!std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
    // Taylor series in double-double: x - x^3/3! + x^5/5! - ...
    const DD x2 = mul(DD{x, 0.0}, DD{x, 0.0});
    DD term{x, 0.0};
    DD sum{x, 0.0};
    for (int n = 3; n <= 61; n += 2) {
        term = div(mul(term, neg(x2)), DD{static_cast<double>(n) * (n - 1), 0.0});
        sum = add(sum, term);
    }
    return sum.hi + sum.lo;
}

int ceilLog2(double x) {
    int e = 0;
    const double m = std::frexp(x, &e);  // x = m * 2^e, m in [0.5, 1)
    return m == 0.5 ? e - 1 : e;
}

}  // namespace pmath
