#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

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

float Noise(const double c[4]) {
    return noise4(Point3(float(c[0]), float(c[1]), float(c[2])), float(c[3]));
}

// The skewed coordinates of a point: their whole parts name its unit cube,
// the order of their fractions its simplex.
const double kF4 = (std::sqrt(5.0) - 1.0) / 4.0, kG4 = (5.0 - std::sqrt(5.0)) / 20.0;
void Skew(const double c[4], double out[4]) {
    double s = (c[0] + c[1] + c[2] + c[3]) * kF4;
    for (int a = 0; a < 4; ++a)
        out[a] = c[a] + s;
}

TEST(Noise4, ZeroAtLatticePoints) {
    // Whole points whose coordinates sum to 0 are corners as they stand.
    for (int x = -3; x <= 3; ++x)
        for (int y = -2; y <= 2; ++y)
            for (int z = -2; z <= 2; ++z)
                EXPECT_EQ(noise4(Point3(x, y, z), float(-x - y - z)), 0.0f) << x << " " << y << " " << z;
    // Any other corner is V - G4 (sum of V), rounded to floats.
    Lcg g;
    for (int i = 0; i < 200; ++i) {
        double v[4], c[4];
        for (double &a : v)
            a = std::floor(g.Next(-50, 50));
        double t = (v[0] + v[1] + v[2] + v[3]) * kG4;
        for (int a = 0; a < 4; ++a)
            c[a] = v[a] - t;
        EXPECT_NEAR(Noise(c), 0.0f, 1e-4f) << i;
    }
}

TEST(Noise4, StaysWithinRangeAndSpreadsAboutZero) {
    Lcg g;
    double sum = 0.0, squares = 0.0, largest = 0.0;
    const int count = 400000;
    for (int i = 0; i < count; ++i) {
        float v = noise4(Point3(g.Next(-300, 300), g.Next(-300, 300), g.Next(-300, 300)), g.Next(-300, 300));
        ASSERT_GE(v, -1.0f);
        ASSERT_LE(v, 1.0f);
        sum += v, squares += double(v) * v;
        largest = std::max(largest, std::fabs(double(v)));
    }
    double mean = sum / count, sd = std::sqrt(squares / count - mean * mean);
    EXPECT_NEAR(mean, 0.0, 0.01);
    EXPECT_GT(sd, 0.2);
    EXPECT_LT(sd, 0.3);
    EXPECT_GT(largest, 0.9);  // the scale uses the range
}

// Small steps change the value by no more than a smooth function's slope
// allows, wherever they go: across the faces of the unit cubes (a skewed
// coordinate passing a whole number), across the faces between the simplices
// of a cube (two skewed fractions changing order), and from points exactly on
// those faces.
TEST(Noise4, ContinuousAcrossEveryFace) {
    const double step = 1e-4, slope = 20.0;
    Lcg g;
    for (int i = 0; i < 3000; ++i) {
        double c[4] = {g.Next(-20, 20), g.Next(-20, 20), g.Next(-20, 20), g.Next(-20, 20)}, s[4], dir[4] = {};
        Skew(c, s);
        int a = i % 4, b = (i / 4 + 1 + a) % 4;  // b != a
        double to;                               // distance along dir to the face
        if (i % 2) {
            // Along e_a - e_b the skew stays and fraction a gains on b.
            dir[a] = 1, dir[b] = -1;
            double fa = s[a] - std::floor(s[a]), fb = s[b] - std::floor(s[b]);
            to = (fb - fa) / 2;
            if (std::floor(s[a] + to) != std::floor(s[a]) || std::floor(s[b] - to) != std::floor(s[b]))
                continue;  // the walk leaves the cube first
        } else {
            // Along e_a - G4 (1, 1, 1, 1) only skewed coordinate a moves.
            for (double &d : dir)
                d = -kG4;
            dir[a] += 1;
            to = std::floor(s[a]) - s[a];
        }
        double before[4], at[4], after[4];
        for (int k = 0; k < 4; ++k) {
            at[k] = c[k] + to * dir[k];
            before[k] = at[k] - step * dir[k];
            after[k] = at[k] + step * dir[k];
        }
        float vb = Noise(before), va = Noise(at), vc = Noise(after);
        ASSERT_LT(std::fabs(va - vb), slope * 2 * step) << i;
        ASSERT_LT(std::fabs(vc - va), slope * 2 * step) << i;
    }
    // Exact ties of the fractions, from points whose coordinates repeat.
    const double ties[][4] = {{0.3, 0.3, 0.3, 0.3},   {1.7, 1.7, -2.2, 0.4}, {0.6, -3.1, 0.6, 0.6},
                              {2.5, 2.5, -1.5, -1.5}, {0.0, 0.9, 0.0, 0.9},  {-4.2, 1.1, 1.1, -4.2}};
    for (const auto &tie : ties)
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 4; ++b) {
                if (a == b)
                    continue;
                double off[4] = {tie[0], tie[1], tie[2], tie[3]};
                off[a] += step, off[b] -= step;
                EXPECT_LT(std::fabs(Noise(off) - Noise(tie)), slope * 2 * step) << tie[0] << " " << a << " " << b;
            }
}

// Moving by whole steps that sum to 0 moves between corners without changing
// the skew, so only the hash of the corners could make the noise repeat.
TEST(Noise4, DoesNotRepeatWithinTheLatticeAndDependsOnEveryCoordinate) {
    // Eighths, summing to 0: the skew is 0 and stays exact far out.
    const double points[][4] = {
        {0.375, -0.25, 0.125, -0.25}, {0.625, 0.5, -0.875, -0.25}, {-0.125, 0.75, 0.25, -0.875}};
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            for (int shift = 1; shift <= 65536; ++shift) {
                bool repeats = true;
                for (const auto &p : points) {
                    double q[4] = {p[0], p[1], p[2], p[3]};
                    q[a] += shift, q[b] -= shift;
                    repeats = repeats && Noise(q) == Noise(p);
                }
                ASSERT_FALSE(repeats) << a << " " << b << " " << shift;
            }
    const Point3 p(0.375f, -2.625f, 5.125f);
    const float t = 1.75f, v = noise4(p, t);
    ASSERT_NE(v, 0.0f);
    EXPECT_NE(noise4(p + Point3(0.25f, 0.0f, 0.0f), t), v);
    EXPECT_NE(noise4(p + Point3(0.0f, 0.25f, 0.0f), t), v);
    EXPECT_NE(noise4(p + Point3(0.0f, 0.0f, 0.25f), t), v);
    EXPECT_NE(noise4(p, t + 0.25f), v);
}

TEST(Noise4, GoldenValues) {
    EXPECT_NEAR(noise4(Point3(0.3f, -1.2f, 2.7f), 0.5f), 0.3211424f, 1e-6f);
    EXPECT_NEAR(noise4(Point3(10.25f, 3.5f, -7.75f), 4.125f), 0.0672731f, 1e-6f);
    EXPECT_NEAR(noise4(Point3(-0.5f, 0.5f, 0.5f), -0.5f), -0.4547545f, 1e-6f);
}

TEST(Noise4, OutsideInputAnswersWithinRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (int a = 0; a < 4; ++a) {
        float c[4] = {0.5f, -1.25f, 2.0f, 0.75f};
        c[a] = nan;
        EXPECT_EQ(noise4(Point3(c[0], c[1], c[2]), c[3]), 0.0f) << a;
    }
    const float cases[][4] = {{3e9f, -3e9f, 1e30f, 0.5f},     {inf, -inf, 0.5f, 0.5f},  {inf, 0.5f, 0.5f, 0.5f},
                              {-2.5e9f, 0.25f, 0.75f, 1e20f}, {-inf, 1.0f, 2.0f, 3.0f}, {3e38f, 3e38f, 3e38f, 3e38f}};
    for (const auto &c : cases) {
        float v = noise4(Point3(c[0], c[1], c[2]), c[3]);
        EXPECT_GE(v, -1.0f);
        EXPECT_LE(v, 1.0f);
    }
}

TEST(Noise4, SeveralPointsInOneCallAnswerWhatACallEachDoes) {
    // Points of every size, lattice points, not a number and off every scale,
    // at several times; runs of every length, so that each grouping of the
    // points is met, and nothing written past the run.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<Point3> points = {Point3(0.0f, 0.0f, 0.0f), Point3(1.0f, -2.0f, 3.0f), Point3(nan, 0.5f, 0.5f),
                                  Point3(inf, -inf, 0.5f),  Point3(3e9f, -3e9f, 1e30f), Point3(-0.5f, 0.5f, 0.5f)};
    Lcg g;
    for (int i = 0; i < 60; ++i) {
        float scale = i % 3 == 0 ? 1.0f : (i % 3 == 1 ? 40.0f : 5000.0f);
        points.push_back(Point3(g.Next(-scale, scale), g.Next(-scale, scale), g.Next(-scale, scale)));
    }
    auto bits = [](float v) {
        unsigned u;
        std::memcpy(&u, &v, sizeof u);
        return u;
    };
    for (float t : {0.0f, -0.75f, 3.5f, nan}) {
        for (int n = 0; n <= 9; ++n) {
            for (size_t first = 0; first + n <= points.size(); first += 7) {
                float out[10];
                std::fill(std::begin(out), std::end(out), 7.0f);
                noise4n(points.data() + first, n, t, out);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(bits(out[i]), bits(noise4(points[first + i], t))) << "n " << n << " point " << first + i;
                for (int i = n; i < 10; ++i)
                    ASSERT_EQ(out[i], 7.0f) << "n " << n;
            }
        }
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
        {"smoothstep below", smoothstep(0.75f, 1.0f, 0.5f), 0.0f},
        {"smoothstep middle", smoothstep(0.75f, 1.0f, 0.875f), 0.5f},
        {"smoothstep quarter", smoothstep(0.0f, 2.0f, 0.5f), 0.15625f},
        {"smoothstep top", smoothstep(0.75f, 1.0f, 1.0f), 1.0f},
        {"smoothstep step", smoothstep(0.5f, 0.5f, 0.5f), 1.0f},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(c.value, c.expected, 1e-6f) << c.what;
}
