#include "engine/portable_math.h"

#include <cmath>
#include <limits>

#include "engine/double_double.h"

namespace pmath {
namespace {

using namespace dd;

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

double pow(const Base& base, double y) {
    if (y == 0.0) return 1.0;
    if (!std::isfinite(y)) return std::numeric_limits<double>::quiet_NaN();
    return expDD(mul(base.log, y));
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
