#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "host/noise.h"

namespace {

// A small deterministic generator for sample points.
struct Lcg {
    unsigned s = 12345;
    float Next(float lo, float hi) {
        s = s * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(s >> 8) / float(1 << 24);
    }
};

}  // namespace

TEST(Noise4, ZeroAtLatticePoints) {
    for (int x = -3; x <= 3; ++x)
        for (int y = -2; y <= 2; ++y)
            for (int w = -2; w <= 2; ++w)
                EXPECT_EQ(noise4(Point3(x, y, x - y), float(w)), 0.0f) << x << " " << y << " " << w;
}

TEST(Noise4, StaysWithinRangeAndSpreadsAboutZero) {
    Lcg g;
    double sum = 0.0, squares = 0.0;
    const int count = 200000;
    for (int i = 0; i < count; ++i) {
        float v = noise4(Point3(g.Next(-300, 300), g.Next(-300, 300), g.Next(-300, 300)), g.Next(-300, 300));
        ASSERT_GE(v, -1.0f);
        ASSERT_LE(v, 1.0f);
        sum += v, squares += double(v) * v;
    }
    double mean = sum / count, sd = std::sqrt(squares / count - mean * mean);
    EXPECT_NEAR(mean, 0.0, 0.01);
    EXPECT_GT(sd, 0.12);
    EXPECT_LT(sd, 0.25);
}

TEST(Noise4, ContinuousAcrossCellFaces) {
    // Steps of 1e-4 across whole coordinates of each axis in turn change the
    // value by no more than a smooth function's slope allows.
    Lcg g;
    const float step = 1e-4f;
    for (int i = 0; i < 2000; ++i) {
        float c[4] = {g.Next(-20, 20), g.Next(-20, 20), g.Next(-20, 20), g.Next(-20, 20)};
        int axis = i % 4;
        c[axis] = std::floor(c[axis]) - step / 2;
        float before = noise4(Point3(c[0], c[1], c[2]), c[3]);
        c[axis] += step;
        float after = noise4(Point3(c[0], c[1], c[2]), c[3]);
        ASSERT_LT(std::fabs(after - before), 20 * step) << i;
    }
}

TEST(Noise4, RepeatsEvery65536UnitsAndDependsOnEveryCoordinate) {
    // Fractions of 1/8 stay exact at 65536 and beyond.
    const Point3 p(0.375f, -2.625f, 5.125f);
    const float t = 1.75f, v = noise4(p, t);
    ASSERT_NE(v, 0.0f);
    EXPECT_EQ(noise4(p + Point3(65536.0f, 0.0f, 0.0f), t), v);
    EXPECT_EQ(noise4(p + Point3(0.0f, -65536.0f, 0.0f), t), v);
    EXPECT_EQ(noise4(p + Point3(0.0f, 0.0f, 65536.0f), t), v);
    EXPECT_EQ(noise4(p, t + 65536.0f), v);
    EXPECT_NE(noise4(p + Point3(0.5f, 0.0f, 0.0f), t), v);
    EXPECT_NE(noise4(p + Point3(0.0f, 0.5f, 0.0f), t), v);
    EXPECT_NE(noise4(p + Point3(0.0f, 0.0f, 0.5f), t), v);
    EXPECT_NE(noise4(p, t + 0.5f), v);
}

TEST(Noise4, GoldenValues) {
    EXPECT_NEAR(noise4(Point3(0.3f, -1.2f, 2.7f), 0.5f), -0.0292402f, 1e-6f);
    EXPECT_NEAR(noise4(Point3(10.25f, 3.5f, -7.75f), 4.125f), 0.2575067f, 1e-6f);
    EXPECT_NEAR(noise4(Point3(-0.5f, 0.5f, 0.5f), -0.5f), -0.15625f, 1e-6f);
}

TEST(Noise4, OutsideInputAnswersWithinRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float cases[][4] = {{nan, 0.5f, 0.5f, 0.5f},
                              {0.5f, 0.5f, 0.5f, nan},
                              {3e9f, -3e9f, 1e30f, 0.5f},
                              {inf, -inf, 0.5f, 0.5f},
                              {-2.5e9f, 0.25f, 0.75f, 1e20f}};
    for (const auto &c : cases) {
        float v = noise4(Point3(c[0], c[1], c[2]), c[3]);
        EXPECT_GE(v, -1.0f);
        EXPECT_LE(v, 1.0f);
    }
}

TEST(Perm, IsAShuffleOfTheBytesThatWrapsEvery256) {
    std::set<int> seen;
    int fixed = 0;
    for (int i = 0; i < 256; ++i) {
        int v = Perm(i);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 255);
        seen.insert(v);
        fixed += v == i;
        EXPECT_EQ(Perm(i + 256), v);
        EXPECT_EQ(Perm(i - 512), v);
    }
    EXPECT_EQ(seen.size(), 256u);
    EXPECT_LT(fixed, 8);  // a shuffle, not the identity
    EXPECT_EQ(Perm(-1), Perm(255));
    EXPECT_EQ(Perm(0x7FFFFFFF), Perm(255));
}

TEST(Shaping, BiasGainThreshold) {
    struct Case {
        const char *what;
        float value, expected;
    };
    const Case cases[] = {
        {"bias keeps a at 0.5", bias(0.3f, 0.5f), 0.3f},
        {"bias takes 0.5 to b", bias(0.5f, 0.8f), 0.8f},
        {"bias power", bias(0.25f, 0.75f), float(std::pow(0.25, std::log(0.75) / std::log(0.5)))},
        {"bias keeps 1", bias(1.0f, 0.2f), 1.0f},
        {"bias of 0", bias(0.0f, 0.2f), 0.0f},
        {"bias below 0", bias(-0.4f, 0.7f), 0.0f},
        {"gain keeps a at 0.5", gain(0.3f, 0.5f), 0.3f},
        {"gain keeps the middle", gain(0.5f, 0.8f), 0.5f},
        {"gain lower half", gain(0.25f, 0.8f), 0.1f},
        {"gain upper half", gain(0.75f, 0.8f), 0.9f},
        {"gain below 0", gain(-1.0f, 0.3f), 0.0f},
        {"gain above 1", gain(2.0f, 0.3f), 1.0f},
        {"threshold below", threshold(0.1f, 0.2f, 0.6f), 0.0f},
        {"threshold ramp", threshold(0.4f, 0.2f, 0.6f), 0.5f},
        {"threshold top", threshold(0.6f, 0.2f, 0.6f), 1.0f},
        {"threshold above", threshold(0.9f, 0.2f, 0.6f), 1.0f},
        {"threshold step below", threshold(0.49f, 0.5f, 0.5f), 0.0f},
        {"threshold step at", threshold(0.5f, 0.5f, 0.5f), 1.0f},
        {"threshold reversed", threshold(0.55f, 0.5f, 0.2f), 1.0f},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(c.value, c.expected, 1e-6f) << c.what;
}
