/*
 * Checks texture mapping on generated box and sphere meshes, along with the face selection bits,
 * bump basis vectors and largest-component helper that sit beside it. The object tests build a
 * mesh inside a TriObject, ask for coordinates through SetGenUVW, then read tVerts through the
 * tvFace indices. The box test attaches its change listener before the first SetGenUVW call, so
 * the count covers the whole sequence. The remaining tests call the mesh, bit array and vector
 * functions directly, with no scene object.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "host/bitarray.h"
#include "host/geomobject.h"
#include "host/mesh.h"
#include "support/scene_watch.h"

namespace {

// The comparison is strict, and a NaN component makes it false, so a broken vector fails instead
// of passing.
bool Near(const Point3 &a, const Point3 &b, float eps = 1e-5f) {
    return (a - b).Length() < eps;
}

}  // namespace

// Generated mapping gives every side of a box the whole unit square, turned
// so that it reads the right way round seen from outside the box.
TEST(Mapping, BoxSidesGetTheUnitSquareSeenFromOutside) {
    TriObject *box = CreateNewTriObject();
    MakeBoxMesh(box->mesh, 30.0f, 20.0f, 10.0f);
    ChangeWatch listener(box);
    EXPECT_FALSE(box->HasUVW());
    box->SetGenUVW(FALSE);
    EXPECT_FALSE(box->HasUVW());
    box->SetGenUVW(TRUE);
    ASSERT_TRUE(box->HasUVW());
    EXPECT_EQ(listener.changes, 1);
    EXPECT_EQ(listener.lastPart, PART_TEXMAP);

    Mesh &m = box->mesh;
    ASSERT_EQ(m.tvFace.size(), m.faces.size());
    // Faces 2 * side and 2 * side + 1 form one side, so side 5 reads faces 10 and 11. Their six
    // corners collapse to four set entries because the diagonal's two ends repeat.
    for (int side = 0; side < 6; ++side) {
        std::set<std::pair<float, float>> corners;
        for (int f = 2 * side; f < 2 * side + 2; ++f) {
            Point3 t[3];
            for (int c = 0; c < 3; ++c) {
                t[c] = m.tVerts[m.tvFace[f].t[c]];
                corners.insert({t[c].x, t[c].y});
            }
            // Faces wound counter-clockwise from outside stay so in (u, v).
            EXPECT_GT(((t[1] - t[0]) ^ (t[2] - t[0])).z, 0.0f) << "face " << f;
        }
        EXPECT_EQ(corners, (std::set<std::pair<float, float>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}})) << "side " << side;
    }
    // Mapping that is there stays.
    m.tVerts[0] = Point3(5, 5, 0);
    // (5, 5) lies outside the unit square, so regenerated coordinates would overwrite it visibly.
    box->SetGenUVW(TRUE);
    EXPECT_EQ(m.tVerts[0], Point3(5, 5, 0));
    EXPECT_EQ(listener.changes, 1);
    EXPECT_EQ(box->ChannelValidity(0, TOPO_CHAN_NUM), FOREVER);
}

TEST(Mapping, SphereGetsCoordinatesWithinTheSquare) {
    TriObject *sphere = CreateNewTriObject();
    MakeSphereMesh(sphere->mesh, 10.0f, 12);
    sphere->SetGenUVW(TRUE);
    ASSERT_TRUE(sphere->HasUVW());
    // The bounds start reversed: with no coordinates hi - lo would be -1 and the spread check
    // would fail.
    float lo = 1, hi = 0;
    for (const UVVert &t : sphere->mesh.tVerts) {
        ASSERT_GE(t.x, 0.0f);
        ASSERT_LE(t.x, 1.0f);
        ASSERT_GE(t.y, 0.0f);
        ASSERT_LE(t.y, 1.0f);
        lo = std::fmin(lo, t.x), hi = std::fmax(hi, t.x);
    }
    EXPECT_GT(hi - lo, 0.5f);
    sphere->DeleteMe();
}

TEST(Mapping, FaceSelectionFollowsTheFaceCount) {
    Mesh m;
    m.setNumFaces(40);
    EXPECT_EQ(m.faceSel.GetSize(), 40);
    m.faceSel.Set(3);
    m.faceSel.Set(39);
    m.faceSel.Set(40);  // outside: ignored
    EXPECT_EQ(m.faceSel.NumberSet(), 2);
    // TRUE keeps the surviving bits: 3 stays, while 39 is now past the end and reads 0.
    m.setNumFaces(35, TRUE);
    EXPECT_EQ(m.faceSel[3], 1);
    EXPECT_EQ(m.faceSel[39], 0);
    EXPECT_EQ(m.faceSel.NumberSet(), 1);
    // Without the keep flag the selection is cleared even though the count stays 35.
    m.setNumFaces(35);
    EXPECT_EQ(m.faceSel.NumberSet(), 0);
    m.FreeAll();
    EXPECT_EQ(m.FaceSel().GetSize(), 0);

    BitArray bits(33);
    bits.SetAll();
    EXPECT_EQ(bits.NumberSet(), 33);
    bits.Clear(32);
    bits.Set(-1);
    EXPECT_EQ(bits[-1], 0);
    EXPECT_EQ(bits.NumberSet(), 32);
    // Growing with 1 keeps the old bits and adds clear ones, so the count stays 32.
    bits.SetSize(64, 1);
    EXPECT_EQ(bits.NumberSet(), 32);
    EXPECT_EQ(bits[40], 0);
}

// The bump basis: unit vectors along growing u and v over the triangle, and
// its normal; mapping without area gives no u, v directions.
TEST(Mapping, BumpVectorsFollowTheTextureAxes) {
    // The legs differ in length, 4 and 2, so directions left unnormalised would not match.
    const Point3 v[3] = {Point3(0, 0, 0), Point3(4, 0, 0), Point3(0, 2, 0)};
    struct Case {
        const char *what;
        Point3 tv[3];
        Point3 du, dv, n;
    } cases[] = {
        {"u along x, v along y",
         {Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0)},
         Point3(1, 0, 0),
         Point3(0, 1, 0),
         Point3(0, 0, 1)},
        {"u along y, v along x",
         {Point3(0, 0, 0), Point3(0, 1, 0), Point3(1, 0, 0)},
         Point3(0, 1, 0),
         Point3(1, 0, 0),
         Point3(0, 0, 1)},
        {"u against x",
         {Point3(1, 0, 0), Point3(0, 0, 0), Point3(1, 3, 0)},
         Point3(-1, 0, 0),
         Point3(0, 1, 0),
         Point3(0, 0, 1)},
        {"mapping without area",
         {Point3(0, 0, 0), Point3(1, 1, 0), Point3(2, 2, 0)},
         Point3(0, 0, 0),
         Point3(0, 0, 0),
         Point3(0, 0, 1)},
    };
    // In "u against x", u falls by 1 over the edge along +x and v rises by 3 along +y, giving (-1,
    // 0, 0) and (0, 1, 0).
    for (const Case &c : cases) {
        Point3 b[3];
        ComputeBumpVectors(c.tv, v, b);
        EXPECT_TRUE(Near(b[0], c.du)) << c.what;
        EXPECT_TRUE(Near(b[1], c.dv)) << c.what;
        EXPECT_TRUE(Near(b[2], c.n)) << c.what;
    }
    // Here the mapping is good but the triangle is a single point, so the normal is zero too.
    const Point3 flat[3] = {Point3(1, 1, 1), Point3(1, 1, 1), Point3(1, 1, 1)};
    Point3 b[3];
    ComputeBumpVectors(cases[0].tv, flat, b);
    for (const Point3 &p : b)
        EXPECT_EQ(p, Point3(0, 0, 0));
}

TEST(Mapping, MaxValIsTheLargestComponent) {
    // With all components negative, a maximum started from 0 would wrongly give 0.
    EXPECT_EQ(MaxVal(Point3(-1, -2, -3)), -1.0f);
    EXPECT_EQ(MaxVal(Point3(0.2f, 0.9f, -5.0f)), 0.9f);
    EXPECT_EQ(MaxVal(Color(0.1f, 0.2f, 0.3f)), 0.3f);
    EXPECT_EQ(MaxVal(Color(0, 0, 0)), 0.0f);
}
