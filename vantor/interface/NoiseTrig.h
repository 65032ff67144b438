// Sine and cosine in double for the noise turbulences, which take several of
// them per octave and shading sample: the C runtime's own go through the x87
// unit and cost several times these. Accurate to within one unit in the last
// place of the double result (the tests measure them against the runtime's).
//
// The argument is reduced by the nearest multiple n of pi/2 with pi/2 held in
// three 33-bit parts and a tail (n times a part is exact for |x| below 2^16,
// so the reduced argument keeps its bits even next to a multiple of pi/2); on
// [-pi/4, pi/4] the sine and cosine are their Taylor series up to x^17 and
// x^16, whose next terms lie below 1e-19 there. From 2^16 on, and for
// infinities and NaNs, the runtime's functions answer.
#pragma once

#include <cmath>

namespace NoiseTrig {

// pi/2 = kPio2_1 + kPio2_2 + kPio2_3 + kPio2_3t, the first three with 33
// significant bits each.
constexpr double kPio2_1 = 1.5707963267341256;
constexpr double kPio2_2 = 6.077100506303966e-11;
constexpr double kPio2_3 = 2.0222662487111665e-21;
constexpr double kPio2_3t = 8.4784276603689e-32;
constexpr double kTwoOverPi = 0.6366197723675814;
// Adding and subtracting 1.5 * 2^52 rounds a double below 2^51 to an integer.
constexpr double kRoundMagic = 6755399441055744.0;
constexpr double kReducedLimit = 65536.0;  // 2^16

// An argument reduced to [-pi/4, pi/4] (a little beyond, by rounding) as
// hi + lo, and its quadrant n mod 4.
struct Reduced {
    double hi, lo;
    int quadrant;
};

inline Reduced Reduce(double x) {
    const double fn = (x * kTwoOverPi + kRoundMagic) - kRoundMagic;
    const double r1 = x - fn * kPio2_1;  // exact
    const double t = fn * kPio2_2;       // exact
    // hi + lo = r1 - t exactly (two-sum), then the rest of n pi/2 off lo.
    const double hi = r1 - t;
    const double back = hi - r1;
    double lo = (r1 - (hi - back)) + (-t - back);
    lo -= fn * kPio2_3 + fn * kPio2_3t;
    Reduced r;
    r.hi = hi + lo;
    r.lo = (hi - r.hi) + lo;
    r.quadrant = int(static_cast<long long>(fn) & 3);
    return r;
}

// sin(x + y) for |x| <= pi/4 + a little and |y| below half an ulp of x.
inline double SinKernel(double x, double y) {
    const double z = x * x;
    double p = 2.8114572543455206e-15;  // 1/17!, and so on down to -1/3!
    p = -7.647163731819816e-13 + z * p;
    p = 1.6059043836821613e-10 + z * p;
    p = -2.505210838544172e-08 + z * p;
    p = 2.7557319223985893e-06 + z * p;
    p = -0.0001984126984126984 + z * p;
    p = 0.008333333333333333 + z * p;
    p = -0.16666666666666666 + z * p;
    return x + (x * z * p + y * (1.0 - 0.5 * z));
}

// cos(x + y) under the same bounds; 1 - z/2 is taken with its rounding error.
inline double CosKernel(double x, double y) {
    const double z = x * x;
    double p = 4.779477332387385e-14;  // 1/16!, and so on down to 1/4!
    p = -1.1470745597729725e-11 + z * p;
    p = 2.08767569878681e-09 + z * p;
    p = -2.755731922398589e-07 + z * p;
    p = 2.48015873015873e-05 + z * p;
    p = -0.001388888888888889 + z * p;
    p = 0.041666666666666664 + z * p;
    const double hz = 0.5 * z;
    const double w = 1.0 - hz;
    return w + (((1.0 - w) - hz) + (z * z * p - x * y));
}

inline bool Reducible(double x) {
    return std::fabs(x) < kReducedLimit;  // false for NaN too
}

inline double Sin(double x) {
    if (!Reducible(x))
        return std::sin(x);
    const Reduced r = Reduce(x);
    switch (r.quadrant) {
        case 0:
            return SinKernel(r.hi, r.lo);
        case 1:
            return CosKernel(r.hi, r.lo);
        case 2:
            return -SinKernel(r.hi, r.lo);
        default:
            return -CosKernel(r.hi, r.lo);
    }
}

inline double Cos(double x) {
    if (!Reducible(x))
        return std::cos(x);
    const Reduced r = Reduce(x);
    switch (r.quadrant) {
        case 0:
            return CosKernel(r.hi, r.lo);
        case 1:
            return -SinKernel(r.hi, r.lo);
        case 2:
            return -CosKernel(r.hi, r.lo);
        default:
            return SinKernel(r.hi, r.lo);
    }
}

// Both of one argument, reduced once.
inline void SinCos(double x, double *s, double *c) {
    if (!Reducible(x)) {
        *s = std::sin(x);
        *c = std::cos(x);
        return;
    }
    const Reduced r = Reduce(x);
    const double sk = SinKernel(r.hi, r.lo), ck = CosKernel(r.hi, r.lo);
    switch (r.quadrant) {
        case 0:
            *s = sk, *c = ck;
            break;
        case 1:
            *s = ck, *c = -sk;
            break;
        case 2:
            *s = -sk, *c = -ck;
            break;
        default:
            *s = -ck, *c = sk;
            break;
    }
}

}  // namespace NoiseTrig
