// The exponential in double for the shaping of noise values, which takes one
// or two of them per shading sample: the C runtime's goes through the x87 unit
// (with a change of its rounding mode) and costs several times this. Within
// about one unit in the last place of the double result, so a float taken from
// it is the float taken from the runtime's but for a one-in-many-millions tie
// (the tests measure both).
//
// x = k ln2 / 8 + r with k the nearest integer to 8 x / ln2 and |r| <= ln2 / 16
// (ln2 / 8 held in two parts, the first with 39 significant bits, so k times
// it is exact for every k reached); exp(x) = 2^(k div 8) * 2^((k mod 8) / 8) *
// exp(r), the middle factor from a table of eight and exp(r) - 1 its Taylor
// series up to r^8, whose next term lies below 2e-18 there. From 708 in
// magnitude on (where the result leaves the normal doubles), and for
// infinities and NaNs, the runtime's function answers.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace NoiseExp {

constexpr double kEightOverLn2 = 11.541560327111707;
constexpr double kLn2Over8Hi = 0.08664339756978734;     // 39 significant bits
constexpr double kLn2Over8Lo = 2.0582436978621353e-13;  // ln2 / 8 - kLn2Over8Hi
// Adding and subtracting 1.5 * 2^52 rounds a double below 2^51 to an integer,
// which the low bits of the sum then hold.
constexpr double kRoundMagic = 6755399441055744.0;
constexpr double kLimit = 708.0;

// 2^(j / 8), correctly rounded.
constexpr double kPowers[8] = {1.0,
                               1.0905077326652577,
                               1.189207115002721,
                               1.2968395546510096,
                               1.4142135623730951,
                               1.5422108254079407,
                               1.681792830507429,
                               1.8340080864093424};

inline double Exp(double x) {
    if (!(std::fabs(x) < kLimit))  // NaN too
        return std::exp(x);
    const double shifted = x * kEightOverLn2 + kRoundMagic;
    const double fk = shifted - kRoundMagic;
    uint64_t bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    const int k = int(int32_t(uint32_t(bits)));  // |k| below 8200
    const double r = (x - fk * kLn2Over8Hi) - fk * kLn2Over8Lo;
    // exp(r) - 1 = r + r^2 (1/2! + r/3! + ... + r^6/8!), the sum in pairs
    // (Estrin's scheme), which waits on fewer products in a row than Horner's.
    const double r2 = r * r, r4 = r2 * r2;
    const double a = 1.0 / 2.0 + r * (1.0 / 6.0);
    const double b = 1.0 / 24.0 + r * (1.0 / 120.0);
    const double c = 1.0 / 720.0 + r * (1.0 / 5040.0);
    const double em1 = r + r2 * ((a + r2 * b) + r4 * (c + r2 * (1.0 / 40320.0)));
    const double t = kPowers[k & 7];
    // k div 8 (rounded down) lies in -1022 to 1021: a normal power of 2.
    const uint64_t scaleBits = uint64_t(int64_t(((k - (k & 7)) / 8) + 1023)) << 52;
    double scale;
    std::memcpy(&scale, &scaleBits, sizeof scale);
    return (t + t * em1) * scale;
}

// The float of Exp at a float, as a float exp gives it.
inline float Exp(float x) {
    return float(Exp(double(x)));
}

}  // namespace NoiseExp
