// How far a double lies from a reference value, in units in the last place of
// the reference: for tests of maths functions against exact values or the C
// runtime's.
#pragma once

#include <cmath>
#include <limits>

// |a - ref| over the spacing of doubles at |ref|; 0 when they are equal.
inline double Ulps(double a, double ref) {
    if (a == ref)
        return 0.0;
    double m = std::fabs(ref);
    return std::fabs(a - ref) / (std::nextafter(m, std::numeric_limits<double>::infinity()) - m);
}
