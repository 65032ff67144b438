/*
 * Checks the cubic Hermite spline overloads against hand-worked values: explicit tangents with and
 * without the slope output, then the forms that take no tangents, on points, floats and colors.
 */
#include <gtest/gtest.h>

#include "vantor/core/Spline.h"

TEST(Spline, HermiteValues) {
    struct Case {
        Point2 p0;
        float t0;
        Point2 p1;
        // slope is the derivative by u, not by x. In the last row u = (3 - 2) / 4 = 0.25, so value
        // = 4 - 8 * 0.15625 - 0.140625 - 0.140625 = 2.46875.
        float t1, x, value, slope;
    } cases[] = {
        {{0, 0}, 0, {1, 1}, 0, 0.5f, 0.5f, 1.5f},
        {{0, 0}, 1, {1, 1}, 1, 0.5f, 0.5f, 1.0f},
        {{0, 0}, 0, {1, 1}, 0, 0.25f, 0.15625f, 1.125f},
        {{0, 0}, 0, {1, 1}, 0, 0.0f, 0.0f, 0.0f},
        {{0, 0}, 0, {1, 1}, 0, 1.0f, 1.0f, 0.0f},
        {{0, 0}, 2, {1, 0}, 0, 0.5f, 0.25f, -0.5f},
        // Tangents are per unit of u: over keys 10 apart the same tangent bends just as much.
        {{10, 0}, 2, {20, 0}, 0, 15.0f, 0.25f, -0.5f},
        {{2, 4}, -1, {6, -4}, 3, 3.0f, 2.46875f, -10.125f},
    };
    for (const Case &c : cases) {
        EXPECT_FLOAT_EQ(spline(c.p0, c.t0, c.p1, c.t1, c.x), c.value) << c.x;
        // No row expects -99, so a call that leaves dh unwritten fails.
        float dh = -99;
        EXPECT_FLOAT_EQ(spline(c.p0, c.t0, c.p1, c.t1, c.x, dh), c.value) << c.x;
        EXPECT_FLOAT_EQ(dh, c.slope) << c.x;
    }
}

TEST(Spline, ZeroTangentForms) {
    EXPECT_FLOAT_EQ(spline(Point2(0, 0), Point2(1, 1), 0.25f), 0.15625f);
    // u = 0.25 gives 1 + 2 * 0.15625.
    EXPECT_FLOAT_EQ(spline(2.0f, 1.0f, 4.0f, 3.0f, 2.5f), 1.3125f);
    EXPECT_FLOAT_EQ(spline(2.0f, 1.0f, 4.0f, 3.0f, 2.0f), 1.0f);
    Color c0(0.0f, 1.0f, 0.5f), c1(1.0f, 0.0f, 0.5f);
    Color mid = spline(0.0f, c0, 4.0f, c1, 1.0f);
    EXPECT_FLOAT_EQ(mid.r, 0.15625f);
    EXPECT_FLOAT_EQ(mid.g, 0.84375f);
    EXPECT_FLOAT_EQ(mid.b, 0.5f);
}
