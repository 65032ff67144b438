// The noise shaping's own exponential: against values rounded from an 80-digit
// evaluation (worked out apart from this code) and against the C runtime's
// function, which it replaces.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/double_ulps.h"
#include "vantor/interface/NoiseExp.h"

namespace {

struct Exact {
    double x, exp;  // exp correctly rounded
};

// Tiny, at the table's steps and the reduced range's ends (+-ln2 / 16), at
// +-ln2 and ln10, at the float range's ends, and up to the end of the range.
const Exact kExact[] = {
    {0.0, 1.0},
    {1e-10, 1.0000000001},
    {-1e-10, 0.9999999999},
    {0.02, 1.0202013400267558},
    {-0.043, 0.9579113900670306},
    {0.0433, 1.044251123200971},
    {0.5, 1.6487212707001282},
    {-0.5, 0.6065306597126334},
    {1.0, 2.718281828459045},
    {-1.0, 0.36787944117144233},
    {0.6931471805599453, 2.0},
    {-0.6931471805599453, 0.5},
    {2.302585092994046, 10.000000000000002},
    {3.0, 20.085536923187668},
    {-3.0, 0.049787068367863944},
    {12.0, 162754.79141900392},
    {-13.815510557964274, 1.0000000000000004e-06},
    {20.5, 799902177.4755054},
    {-87.3365447505531, 1.1754943508222953e-38},
    {88.72283935546875, 3.402824498803435e+38},
    {-100.25, 2.897198083210148e-44},
    {345.6, 1.2364397133326717e+150},
    {-500.0, 7.124576406741286e-218},
    {700.0, 1.0142320547350045e+304},
    {-707.5, 5.453232991066742e-308},
    {707.9, 2.7356701980001243e+307},
};

}  // namespace

TEST(NoiseExp, WithinOneUlpOfTheExactValues) {
    for (const Exact &e : kExact) {
        SCOPED_TRACE(e.x);
        EXPECT_LE(Ulps(NoiseExp::Exp(e.x), e.exp), 1.0);
    }
    EXPECT_EQ(NoiseExp::Exp(0.0), 1.0);
    EXPECT_EQ(NoiseExp::Exp(0.6931471805599453), 2.0);
}

// Against the runtime over a sweep of doubles and floats in both signs: at
// most 2 ulps apart, and the floats taken from the two results the same (what
// the shading keeps). From 708 in magnitude on, and for infinities and NaNs,
// the runtime answers.
TEST(NoiseExp, AgreesWithTheRuntime) {
    double worst = 0.0;
    int n = 0, floatsApart = 0;
    for (double limit : {0.05, 1.0, 8.0, 90.0, 707.99}) {
        for (int i = -4000; i <= 4000; ++i) {
            double x = limit * (double(i) / 4000.0) + 1e-4 * double(i % 7);
            if (!(std::fabs(x) < 708.0))
                continue;
            const double ref = std::exp(x);
            worst = std::fmax(worst, Ulps(NoiseExp::Exp(x), ref));
            const float xf = float(x);
            floatsApart += NoiseExp::Exp(xf) != std::exp(xf);
            ++n;
        }
    }
    EXPECT_GT(n, 40000);
    EXPECT_LE(worst, 2.0);
    EXPECT_EQ(floatsApart, 0);
    for (double x : {708.0, -708.0, 709.7, 710.0, -745.0, -800.0, 1e300, -1e300}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(NoiseExp::Exp(x), std::exp(x));
    }
    EXPECT_EQ(NoiseExp::Exp(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
    EXPECT_EQ(NoiseExp::Exp(-std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_TRUE(std::isnan(NoiseExp::Exp(std::nan(""))));
}
