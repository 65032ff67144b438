#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>

#include "host/maths.h"
#include "host/tab.h"
#include "host/timeval.h"

namespace {

void ExpectNear(const Point3 &a, const Point3 &b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

}  // namespace

TEST(Maths, MatrixCompositionAppliesLeftFirst) {
    Matrix3 m = TransMatrix(Point3(1, 0, 0)) * RotateZMatrix(HALFPI);
    ExpectNear(Point3(0, 0, 0) * m, Point3(0, 1, 0));
    Matrix3 back = m.Inverse();
    ExpectNear((Point3(3, -2, 5) * m) * back, Point3(3, -2, 5));
}

TEST(Maths, QuaternionMatchesMatrix) {
    Quat q = QFromAngAxis(0.7f, Point3(1, 2, 3));
    Matrix3 m = QuatToMatrix(q);
    Quat back(m);
    Point3 p(0.3f, -1.0f, 2.0f);
    ExpectNear(p * m, p * QuatToMatrix(back));
    // Composition order agrees with matrices.
    Quat r = QFromAngAxis(-1.1f, Point3(0, 1, 0));
    ExpectNear(p * QuatToMatrix(q * r), p * (QuatToMatrix(q) * QuatToMatrix(r)));
}

TEST(Maths, BoxAndColour) {
    Box3 b;
    EXPECT_TRUE(b.IsEmpty());
    b += Point3(1, 2, 3);
    b += Point3(-1, 0, 5);
    EXPECT_EQ(b.Center(), Point3(0, 1, 4));
    EXPECT_TRUE(b.Contains(Point3(0, 1, 4)));
    EXPECT_EQ(Color(1.0f, 0.5f, 0.0f).toRGB(), RGB(255, 128, 0));
    EXPECT_EQ(Color(DWORD(RGB(255, 0, 0))), Color(1.0f, 0.0f, 0.0f));
}

TEST(Maths, IntervalIntersection) {
    Interval a(0, 100);
    a &= Interval(50, 200);
    EXPECT_EQ(a, Interval(50, 100));
    a &= Interval(150, 200);
    EXPECT_TRUE(a.Empty());
    Interval f = FOREVER;
    EXPECT_TRUE(f.InInterval(12345));
    EXPECT_FALSE(Interval(NEVER).InInterval(0));
}

TEST(Maths, TabInsertDelete) {
    Tab<int> t;
    int v[] = {1, 2, 3};
    t.Append(3, v);
    int x = 9;
    t.Insert(1, 1, &x);
    t.Delete(0, 1);
    ASSERT_EQ(t.Count(), 3);
    EXPECT_EQ(t[0], 9);
    EXPECT_EQ(t[2], 3);
    t.SetCount(5);
    EXPECT_EQ(t[4], 0);
}

TEST(Maths, RotAngleAxisMatrixTurnsAboutItsAxisRightHanded) {
    Point3 p(0.3f, -1.0f, 2.0f);
    // About the coordinate axes it is the elementary rotation, whatever the axis length.
    ExpectNear(p * RotAngleAxisMatrix(Point3(0, 0, 2), 0.7f), p * RotateZMatrix(0.7f));
    ExpectNear(p * RotAngleAxisMatrix(Point3(0.5f, 0.0f, 0.0f), -1.2f), p * RotateXMatrix(-1.2f));
    ExpectNear(p * RotAngleAxisMatrix(Point3(0, 3, 0), 2.5f), p * RotateYMatrix(2.5f));
    ExpectNear(Point3(1, 0, 0) * RotAngleAxisMatrix(Point3(0, 0, 1), HALFPI), Point3(0, 1, 0));

    // About a slanted axis: the axis stays, a vector across it turns by the
    // angle toward axis x vector, lengths keep, nothing is translated.
    Point3 axis = Normalize(Point3(1, 2, 3));
    Point3 across = Normalize(CrossProd(axis, Point3(0, 0, 1)));
    Matrix3 m = RotAngleAxisMatrix(Point3(1, 2, 3), 0.9f);
    ExpectNear(axis * m, axis);
    ExpectNear(across * m, across * std::cos(0.9f) + CrossProd(axis, across) * std::sin(0.9f));
    EXPECT_NEAR(Length(p * m), Length(p), 1e-5f);
    ExpectNear(m.GetTrans(), Point3::Origin);
    ExpectNear(p * (m * RotAngleAxisMatrix(Point3(1, 2, 3), -0.9f)), p);
}

TEST(Maths, RotAngleAxisMatrixOfNoAxisIsTheIdentity) {
    for (Point3 axis : {Point3(0, 0, 0), Point3(NAN, 0.0f, 0.0f), Point3(INFINITY, 1.0f, 0.0f)})
        EXPECT_TRUE(RotAngleAxisMatrix(axis, 1.0f).IsIdentity());
    EXPECT_TRUE(RotAngleAxisMatrix(Point3(0, 0, 1), NAN).IsIdentity());
    EXPECT_TRUE(RotAngleAxisMatrix(Point3(1, 1, 0), 0.0f).IsIdentity());
}

// Euler angles turn about x, then y, then z: the matrix is the product of the
// three single-axis rotations in that order.
TEST(Maths, EulerAnglesTurnAboutXThenYThenZ) {
    const float angles[][3] = {{0.3f, 0.0f, 0.0f}, {0.0f, -1.1f, 0.0f}, {0.0f, 0.0f, 2.5f}, {0.7f, -0.4f, 1.9f}};
    Point3 p(0.5f, -2.0f, 1.25f);
    for (const auto &a : angles) {
        Quat q;
        EulerToQuat(a, q);
        Matrix3 m = QuatToMatrix(q);
        Matrix3 expected = RotateXMatrix(a[0]) * RotateYMatrix(a[1]) * RotateZMatrix(a[2]);
        ExpectNear(p * m, p * expected);
    }
}

// Wide times are held to the ends of the time line; a double is truncated
// toward zero and not a number goes to the start.
TEST(Maths, ClampTicksHoldsWideTimesToTheTimeLine) {
    struct Case {
        int64_t t;
        TimeValue held;
    } wide[] = {{0, 0},
                {-5, -5},
                {int64_t(INT_MAX), INT_MAX},
                {int64_t(INT_MAX) + 1, INT_MAX},
                {int64_t(INT_MIN), INT_MIN},
                {int64_t(INT_MIN) - 1, INT_MIN},
                {INT64_MIN, INT_MIN}};
    for (const Case &c : wide)
        EXPECT_EQ(ClampTicks(c.t), c.held) << c.t;
    struct DCase {
        double t;
        TimeValue held;
    } real[] = {{2.9, 2},
                {-2.9, -2},
                {1e300, INT_MAX},
                {-1e300, INT_MIN},
                {2147483647.5, INT_MAX},
                {-2147483648.0, INT_MIN},
                {NAN, INT_MIN}};
    for (const DCase &c : real)
        EXPECT_EQ(ClampTicks(c.t), c.held) << c.t;
}

// Frames of 160 ticks: the start of the frame holding t, downward for
// negative t; a frame length of 0 or less leaves t. FloorToFrame also holds
// the answer to the time line: -2^31 = -13421772.8 frames of 160, so the
// frame holding INT_MIN starts at -13421773 * 160 = -2147483680, below it.
TEST(Maths, FrameStartRoundsDownToWholeFrames) {
    struct Case {
        int64_t t;
        int frame;
        int64_t start;
        TimeValue floored;
    } cases[] = {
        {0, 160, 0, 0},
        {159, 160, 0, 0},
        {160, 160, 160, 160},
        {-1, 160, -160, -160},
        {-160, 160, -160, -160},
        {-161, 160, -320, -320},
        {7, 0, 7, 7},
        {-7, -3, -7, -7},
        {int64_t(INT_MIN), 160, -2147483680LL, INT_MIN},
        // INT_MAX + 200 = 13421774 * 160 + 7; INT_MAX itself is 13421772 * 160 + 127.
        {int64_t(INT_MAX) + 200, 160, 2147483840LL, 2147483520},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FrameStart(c.t, c.frame), c.start) << c.t << " " << c.frame;
        EXPECT_EQ(FloorToFrame(c.t, c.frame), c.floored) << c.t << " " << c.frame;
    }
}

// Held to 0 .. 1, the ends included; not a number passes through.
TEST(Maths, Clamp01HoldsToTheUnitRange) {
    struct Case {
        float v, held;
    } cases[] = {{-1.0f, 0.0f}, {0.0f, 0.0f},      {0.25f, 0.25f},  {1.0f, 1.0f},
                 {7.0f, 1.0f},  {-INFINITY, 0.0f}, {INFINITY, 1.0f}};
    for (const Case &c : cases)
        EXPECT_EQ(Clamp01(c.v), c.held) << c.v;
    EXPECT_TRUE(std::isnan(Clamp01(NAN)));
}

// Finite checks as the readers of outside values use them.
TEST(Maths, FinitenessChecks) {
    struct Case {
        float v;
        bool positiveFinite;
        float orMinusOne;
    } cases[] = {{1.5f, true, 1.5f},       {FLT_MIN, true, FLT_MIN},  {0.0f, false, 0.0f}, {-2.0f, false, -2.0f},
                 {INFINITY, false, -1.0f}, {-INFINITY, false, -1.0f}, {NAN, false, -1.0f}};
    for (const Case &c : cases) {
        EXPECT_EQ(IsPositiveFinite(c.v), c.positiveFinite) << c.v;
        EXPECT_EQ(FiniteOr(c.v, -1.0f), c.orMinusOne) << c.v;
    }
    EXPECT_TRUE(IsFinite(Point3(1.0f, -2.0f, 0.0f)));
    EXPECT_FALSE(IsFinite(Point3(NAN, 0.0f, 0.0f)));
    EXPECT_FALSE(IsFinite(Point3(0.0f, INFINITY, 0.0f)));
    EXPECT_FALSE(IsFinite(Point3(0.0f, 0.0f, -INFINITY)));
}

// Truncation toward zero, held to the bounds asked for (both ends reached
// from inside and beyond them); not a number gives 0.
TEST(Maths, SaturateToIntTruncatesAndHolds) {
    struct Case {
        double v;
        int lo, hi, held;
    } cases[] = {{2.9, INT_MIN, INT_MAX, 2},
                 {-2.9, INT_MIN, INT_MAX, -2},
                 {3e9, INT_MIN, INT_MAX, INT_MAX},
                 {-3e9, INT_MIN, INT_MAX, INT_MIN},
                 {-2147483647.5, -INT_MAX, INT_MAX, -INT_MAX},
                 {NAN, -INT_MAX, INT_MAX, 0},
                 {-0.5, 0, INT_MAX, 0},
                 {-7.0, 0, INT_MAX, 0},
                 {2147483520.0, -2147483520, 2147483520, 2147483520},
                 {3e9, -2147483520, 2147483520, 2147483520}};
    for (const Case &c : cases)
        EXPECT_EQ(SaturateToInt(c.v, c.lo, c.hi), c.held) << c.v << " " << c.lo << " " << c.hi;
    // 2^63 - 1024 is the last double below 2^63: from there up, the limit.
    struct Wide {
        double v;
        int64_t held;
    } wide[] = {{1e10, 10000000000LL},
                {-1e10, -10000000000LL},
                {9223372036854774784.0, INT64_MAX},
                {9223372036854773760.0, 9223372036854773760LL},
                {-1e300, INT64_MIN},
                {NAN, 0}};
    for (const Wide &c : wide)
        EXPECT_EQ(SaturateToInt64(c.v), c.held) << c.v;
}
