// The noise turbulences' own sine and cosine: against values rounded from a
// 400-bit evaluation (worked out apart from this code) and against the C
// runtime's functions, which they replace.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/double_ulps.h"
#include "vantor/interface/NoiseTrig.h"

namespace {

struct Exact {
    double x, sin, cos;  // sin and cos correctly rounded
};

// Small, negative, at and next to multiples of pi/2 (the double nearest pi
// and the float nearest it, 355 and 710 next to multiples of pi), floats,
// and up to the end of the reduced range.
const Exact kExact[] = {
    {0.0, 0.0, 1.0},
    {1e-08, 1e-08, 1.0},
    {-3e-05, -2.99999999955e-05, 0.99999999955},
    {0.5, 0.479425538604203, 0.8775825618903728},
    {-0.5, -0.479425538604203, 0.8775825618903728},
    {0.7853981633974483, 0.7071067811865475, 0.7071067811865476},
    {-0.7853981633974483, -0.7071067811865475, 0.7071067811865476},
    {1.0, 0.8414709848078965, 0.5403023058681398},
    {-1.0, -0.8414709848078965, 0.5403023058681398},
    {1.5707963267948966, 1.0, 6.123233995736766e-17},
    {-1.5707963267948966, -1.0, 6.123233995736766e-17},
    {2.356194490192345, 0.7071067811865476, -0.7071067811865475},
    {3.141592653589793, 1.2246467991473532e-16, -1.0},
    {-3.141592653589793, -1.2246467991473532e-16, -1.0},
    {3.1415927410125732, -8.742278000372475e-08, -0.9999999999999962},
    {4.71238898038469, -1.0, -1.8369701987210297e-16},
    {6.283185307179586, -2.4492935982947064e-16, 1.0},
    {10.0, -0.5440211108893698, -0.8390715290764524},
    {-10.0, 0.5440211108893698, -0.8390715290764524},
    {33.0, 0.9999118601072672, -0.013276747223059479},
    {100.1, -0.4177476827983737, 0.9085630817486419},
    {-257.75, -0.13895134226517336, 0.9902992095739078},
    {355.0, -3.014435335948845e-05, -0.999999999545659},
    {-710.0, -6.0288706691585265e-05, 0.999999998182636},
    {1000.3, 0.9561425780290661, 0.2929016395992541},
    {1234.5677490234375, 0.07808427022042184, -0.9969467622416677},
    {12345.678, -0.7040813137533816, 0.7101193587160628},
    {-31415.9265, 3.589793097993253e-05, 0.9999999993556693},
    {45056.125, -0.5620297658317154, 0.8271170064260239},
    {52174.0, -0.9999999999848337, 5.507508792203807e-06},
    {-65535.5, -0.9534105882011037, -0.3016757370191137},
};

}  // namespace

// Within 1 ulp of the correctly rounded value everywhere in the reduced
// range, also next to the zeros, where the result is tiny.
TEST(NoiseTrig, WithinOneUlpOfTheExactValues) {
    double worst = 0.0;
    for (const Exact &e : kExact) {
        SCOPED_TRACE(e.x);
        double s, c;
        NoiseTrig::SinCos(e.x, &s, &c);
        EXPECT_LE(Ulps(NoiseTrig::Sin(e.x), e.sin), 1.0);
        EXPECT_LE(Ulps(NoiseTrig::Cos(e.x), e.cos), 1.0);
        EXPECT_EQ(s, NoiseTrig::Sin(e.x));
        EXPECT_EQ(c, NoiseTrig::Cos(e.x));
        worst = std::fmax(worst, std::fmax(Ulps(s, e.sin), Ulps(c, e.cos)));
    }
    RecordProperty("worst_ulps", std::to_string(worst));
}

// Against the runtime over a sweep of arguments in both signs, doubles and
// floats, up to the end of the reduced range: at most 2 ulps of the result
// where the result is at least 1/4, and at most 2^-53 apart anywhere. (Next
// to a zero the runtime's own x87 reduction, with a 66-bit pi, is off by far
// more ulps of its tiny result than this code is: see the exact table.)
// Beyond the range, and for infinities and NaNs, the runtime answers.
TEST(NoiseTrig, AgreesWithTheRuntime) {
    double worstUlps = 0.0, worstAbs = 0.0;
    int n = 0;
    for (double limit : {1.0, 8.0, 100.0, 4096.0, 65535.0}) {
        for (int i = -2000; i <= 2000; ++i) {
            double x = limit * (double(i) / 2000.0) + 1e-3 * double(i % 7);
            for (double a : {x, double(float(x))}) {
                if (!(std::fabs(a) < 65536.0))
                    continue;
                const double s = std::sin(a), c = std::cos(a);
                const double fs = NoiseTrig::Sin(a), fc = NoiseTrig::Cos(a);
                if (std::fabs(s) >= 0.25)
                    worstUlps = std::fmax(worstUlps, Ulps(fs, s));
                if (std::fabs(c) >= 0.25)
                    worstUlps = std::fmax(worstUlps, Ulps(fc, c));
                worstAbs = std::fmax(worstAbs, std::fmax(std::fabs(fs - s), std::fabs(fc - c)));
                ++n;
            }
        }
    }
    EXPECT_GT(n, 30000);
    EXPECT_LE(worstUlps, 2.0);
    EXPECT_LE(worstAbs, std::ldexp(1.0, -53));
    for (double x : {65536.0, -65536.0, 1e6, -123456789.25, 1e300}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(NoiseTrig::Sin(x), std::sin(x));
        EXPECT_EQ(NoiseTrig::Cos(x), std::cos(x));
    }
    for (double x : {std::numeric_limits<double>::infinity(), std::nan("")}) {
        EXPECT_TRUE(std::isnan(NoiseTrig::Sin(x)));
        EXPECT_TRUE(std::isnan(NoiseTrig::Cos(x)));
    }
}
