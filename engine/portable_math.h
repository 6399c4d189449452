// Elementary functions for the set-up arithmetic that give the same double
// on every platform. The C libraries of the two builds round pow, sin and
// log2 differently in the last place, and several engine coefficients
// truncate a result that lies on an integer edge, so the Windows DLL and the
// Linux build would compute different integers. These evaluate in
// double-double arithmetic (about 100 bits) and round once at the end, so
// they are correctly rounded except in vanishingly rare cases, and identical
// wherever IEEE double arithmetic is (SSE2, no contraction).
#pragma once

#include "engine/double_double.h"

namespace pmath {

// x^y for x > 0; pow(x, 0) = 1; x = 0 gives 0 for y > 0. Other inputs
// (x < 0, not-a-number, infinities) are never formed by the engine and give
// a quiet not-a-number.
double pow(double x, double y);

// A base fixed when the program is built: the compiler works out its
// logarithm with the same arithmetic pow uses, so pow(Base(x), y) equals
// pow(x, y) and costs one exponential instead of a logarithm and an
// exponential.
class Base {
public:
    explicit consteval Base(double x) : log(dd::logDD(x)) {
        if (!(x > 0.0) || x == 1.0 || x - x != 0.0) throw "a base is positive, finite and not 1";
    }
    dd::DD log;
};
double pow(const Base& base, double y);
double log2(double x);  // x > 0
double sin(double x);   // |x| <= 4 (the sine table's angles); other x reduce with less accuracy

// The smallest k with 2^k >= x, for x >= 1 (ceil(log2(x)) without rounding).
int ceilLog2(double x);

}  // namespace pmath
