// Births: the random functions and their draws.
#include <climits>
#include <cstdlib>

#include "SimFixture.h"
#include "host/gwrecorder.h"
#include "quillstorms/QuillstormsGeometry.h"
#include "quillstorms/QuillstormsRandom.h"

namespace {

// The first draws after srand(seed).
std::vector<int> Draws(unsigned seed, int n) {
    // Reseeding restarts the C generator, so a caller that seeds again with the same number
    // replays exactly these n values; a test can thus know each draw before the function under
    // test takes it.
    srand(seed);
    std::vector<int> d;
    for (int i = 0; i < n; ++i)
        d.push_back(rand());
    return d;
}

TEST(Random, EachFunctionTakesOneDrawAndScalesIt) {
    std::vector<int> d = Draws(7, 4);
    srand(7);
    EXPECT_EQ(RandUnit(), float(d[0]) * (1.0f / 32767.0f));
    // The draw is centred before scaling: 0 gives -1 and 32767 gives 1.
    EXPECT_EQ(RandSigned(), (float(d[1]) - 16383.5f) * (2.0f / 32767.0f));
    EXPECT_EQ(RandInt(0), 0);  // still a draw
    // The three calls above must have used up d[0] to d[2] and no more; a function that drew
    // twice, or skipped its draw, would shift this value.
    EXPECT_EQ(rand(), d[3]);
}

TEST(Random, RandIntTable) {
    // With n = 32767 the span is 32768 and the result is the draw itself; the negative values
    // cover the branch that does no scaling.
    struct Case {
        int n;
    } cases[] = {{1}, {10}, {32767}, {INT_MAX}, {-1}, {-5}, {INT_MIN}};
    for (const Case &c : cases)
        for (unsigned seed : {1u, 2u, 99u}) {
            int r = Draws(seed, 1)[0];
            // Widened before adding, since INT_MAX + 1 overflows an int.
            long long span = (long long)c.n + 1;
            // A negative n gives n + 1 whatever the draw: -1 gives 0, -5 gives -4. Otherwise the
            // draw picks a share of the span: n = 10 and r = 16384 give 11 * 16384 / 32768 = 5,
            // and r = 32767 gives 10.
            long long expected = c.n < 0 ? span : std::min(span, span * r / 32768);
            srand(seed);
            int got = RandInt(c.n);
            EXPECT_EQ(got, expected) << c.n << " " << seed;
            // The bounds hold for positive n only; -5 yields -4, which lies outside them.
            if (c.n > 0) {
                EXPECT_GE(got, 0);
                EXPECT_LE(got, c.n);
            }
        }
}

TEST(Geometry, FaceNormalIsTheCounterClockwiseUnitNormal) {
    // Corners 0, 1 and 3 lie on the x axis. The legs from corner 0 to corners 1 and 2 have length
    // 2, so their cross product is (0, 0, 4) and only a normalised result passes.
    Point3 v[4] = {Point3(0.0f, 0.0f, 0.0f), Point3(2.0f, 0.0f, 0.0f), Point3(0.0f, 2.0f, 0.0f),
                   Point3(4.0f, 0.0f, 0.0f)};
    Face f;
    f.setVerts(0, 1, 2);
    EXPECT_EQ(FaceNormal(f, v), Point3(0.0f, 0.0f, 1.0f));
    f.setVerts(0, 2, 1);
    EXPECT_EQ(FaceNormal(f, v), Point3(0.0f, 0.0f, -1.0f));
    // The cross product of collinear edges is zero, so there is no length to divide by; the result
    // must be the zero vector.
    f.setVerts(0, 1, 3);  // no area
    EXPECT_EQ(FaceNormal(f, v), Point3(0.0f, 0.0f, 0.0f));
}

TEST(Geometry, BoxOutlineDrawsTwoLoopsAndFourJoiningLines) {
    RecordingGraphicsWindow gw;
    Matrix3 tm;
    // Shifting x by 10 shows that the matrix is applied: the recorded points have x = 11 and x =
    // 10 where the box has 1 and 0.
    tm.SetTrans(Point3(10.0f, 0.0f, 0.0f));
    DrawBoxOutline(&gw, Point3(0.0f, 0.0f, 0.0f), Point3(1.0f, 2.0f, 3.0f), tm);
    ASSERT_EQ(gw.records.size(), 6u);
    EXPECT_EQ(gw.records[0].points, (std::vector<Point3>{Point3(11.0f, 2.0f, 3.0f), Point3(11.0f, 2.0f, 0.0f),
                                                         Point3(11.0f, 0.0f, 0.0f), Point3(11.0f, 0.0f, 3.0f)}));
    EXPECT_EQ(gw.records[1].points, (std::vector<Point3>{Point3(10.0f, 2.0f, 3.0f), Point3(10.0f, 2.0f, 0.0f),
                                                         Point3(10.0f, 0.0f, 0.0f), Point3(10.0f, 0.0f, 3.0f)}));
    EXPECT_TRUE(gw.records[0].closed && gw.records[1].closed);
    // Joining line i runs from point i of the first loop to point i of the second, so both loops
    // must list their corners in the same order.
    for (int i = 0; i < 4; ++i) {
        const GWRecord &r = gw.records[2 + i];
        EXPECT_FALSE(r.closed);
        ASSERT_EQ(r.points.size(), 2u);
        EXPECT_EQ(r.points[0], gw.records[0].points[i]);
        EXPECT_EQ(r.points[1], gw.records[1].points[i]);
    }
}

}  // namespace
