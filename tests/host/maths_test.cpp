#include <gtest/gtest.h>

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
