#include <gtest/gtest.h>

#include <vector>

#include "host/mesh.h"

namespace {

Point3 FaceCentre(const Mesh &m, int f) {
    const Face &face = m.faces[f];
    return (m.verts[face.v[0]] + m.verts[face.v[1]] + m.verts[face.v[2]]) / 3.0f;
}

// Every face normal points away from the given inner point.
void ExpectOutward(Mesh &m, const Point3 &inside) {
    m.checkNormals();
    for (int f = 0; f < m.getNumFaces(); ++f) {
        EXPECT_NEAR(m.getFaceNormal(f).Length(), 1.0f, 1e-5f) << f;
        EXPECT_GT(m.getFaceNormal(f) % (FaceCentre(m, f) - inside), 0.0f) << "face " << f;
    }
}

}  // namespace

TEST(Mesh, BoxStandsOnThePlaneWithFlatSides) {
    Mesh m;
    MakeBoxMesh(m, 4.0f, 6.0f, -2.0f);
    ASSERT_EQ(m.getNumVerts(), 8);
    ASSERT_EQ(m.getNumFaces(), 12);
    Box3 b = m.getBoundingBox();
    EXPECT_EQ(b.Min(), Point3(-2, -3, 0));
    EXPECT_EQ(b.Max(), Point3(2, 3, 2));
    ExpectOutward(m, Point3(0, 0, 1));
    // Each side is flat: its corners carry the side's normal, not a blend.
    for (int f = 0; f < 12; ++f) {
        EXPECT_EQ(m.faces[f].getMatID(), f / 2);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR((m.getCornerNormal(f, c) - m.getFaceNormal(f)).Length(), 0.0f, 1e-5f);
    }
    Matrix3 tm = TransMatrix(Point3(10, 0, 0));
    EXPECT_EQ(m.getBoundingBox(&tm).Min(), Point3(8, -3, 0));
}

TEST(Mesh, SphereIsSmoothAndClosed) {
    for (int segments : {2, 4, 16}) {
        Mesh m;
        MakeSphereMesh(m, 3.0f, segments);
        int s = segments < 4 ? 4 : segments;
        EXPECT_EQ(m.getNumVerts(), 2 + (s / 2 - 1) * s);
        EXPECT_EQ(m.getNumFaces(), 2 * s * (s / 2 - 1));
        for (const Point3 &p : m.verts)
            EXPECT_NEAR(p.Length(), 3.0f, 1e-4f);
        ExpectOutward(m, Point3(0, 0, 0));
        // A closed surface: every edge is used once in each direction.
        int balance = 0;
        for (const Face &a : m.faces)
            for (int e = 0; e < 3; ++e) {
                DWORD from = a.v[e], to = a.v[(e + 1) % 3];
                int back = 0;
                for (const Face &b : m.faces)
                    for (int k = 0; k < 3; ++k)
                        back += b.v[k] == to && b.v[(k + 1) % 3] == from;
                balance += back != 1;
            }
        EXPECT_EQ(balance, 0);
        if (s == 16) {  // smoothed corners point along the radius
            for (int f = 0; f < m.getNumFaces(); ++f)
                for (int c = 0; c < 3; ++c)
                    EXPECT_GT(m.getCornerNormal(f, c) % m.verts[m.faces[f].v[c]].Normalize(), 0.99f);
        }
    }
}

TEST(Mesh, CountsKeepOrClear) {
    Mesh m;
    m.setNumVerts(3);
    m.setVert(0, 1, 2, 3);
    m.setVert(1, 0, 0, 0);
    m.setVert(2, 1, 0, 0);
    m.setNumVerts(5, TRUE);
    EXPECT_EQ(m.getVert(0), Point3(1, 2, 3));
    EXPECT_EQ(m.getVert(4), Point3(0, 0, 0));
    m.setNumVerts(2);
    EXPECT_EQ(m.getVert(0), Point3(0, 0, 0));
    m.setNumVerts(-1);
    EXPECT_EQ(m.getNumVerts(), 0);

    // A face that points outside the vertex table gets no normal.
    m.setNumVerts(3);
    m.setVert(1, 1, 0, 0);
    m.setVert(2, 0, 1, 0);
    m.setNumFaces(2);
    m.faces[0].setVerts(0, 1, 2);
    m.faces[1].setVerts(0, 1, 7);
    m.buildNormals();
    EXPECT_EQ(m.getFaceNormal(0), Point3(0, 0, 1));
    EXPECT_EQ(m.getFaceNormal(1), Point3(0, 0, 0));
    EXPECT_EQ(m.getNormal(0), Point3(0, 0, 1));
    EXPECT_EQ(m.getFaceNormal(5), Point3(0, 0, 0));
}

TEST(Mesh, FlipTurnsFaceAndKeepsEdges) {
    Mesh m;
    MakeBoxMesh(m, 2, 2, 2);
    m.setNumTVFaces(12);
    m.tvFace[0].setTVerts(5, 6, 7);
    Point3 before = m.getFaceNormal(0);
    int ea = m.faces[0].getEdgeVis(0), ec = m.faces[0].getEdgeVis(2);
    m.FlipNormal(0);
    m.checkNormals();
    EXPECT_EQ(m.getFaceNormal(0), -before);
    EXPECT_EQ(m.tvFace[0].t[1], 7u);
    // Edge a-b of the old order is edge c-a of the new one.
    EXPECT_EQ(m.faces[0].getEdgeVis(2), ea);
    EXPECT_EQ(m.faces[0].getEdgeVis(0), ec);
    m.faces[0].setMatID(0xABCD);
    EXPECT_EQ(m.faces[0].getMatID(), 0xABCD);
    EXPECT_EQ(m.faces[0].getEdgeVis(2), ea);  // the id leaves the edge bits alone
    m.FreeAll();
    EXPECT_EQ(m.getNumFaces(), 0);
}

// The edge list: a closed box has each edge once with a face on both sides
// running along it in opposite directions; an open patch keeps its outline
// with one missing side; a third face along one edge gets an edge of its own.
TEST(Mesh, EdgeListJoinsTheTwoFacesOfEachEdge) {
    Mesh box;
    MakeBoxMesh(box, 2.0f, 2.0f, 2.0f);
    std::vector<MEdge> edges;
    box.MakeEdgeList(edges);
    ASSERT_EQ(edges.size(), 18u);  // 12 box edges and 6 diagonals
    for (const MEdge &e : edges) {
        ASSERT_NE(e.f[0], NO_FACE);
        ASSERT_NE(e.f[1], NO_FACE);
        EXPECT_EQ(e.OtherFace(e.f[0]), e.f[1]);
        const Face &first = box.faces[e.f[0]];
        bool forward = false;
        for (int k = 0; k < 3; ++k)
            forward |= first.v[k] == e.v[0] && first.v[(k + 1) % 3] == e.v[1];
        EXPECT_TRUE(forward) << "the vertices run as the first face runs";
    }

    Mesh patch;  // two triangles of a quad, and a third along their diagonal
    patch.setNumVerts(5);
    patch.setNumFaces(3);
    patch.faces[0].setVerts(0, 1, 2);
    patch.faces[1].setVerts(0, 2, 3);
    patch.faces[2].setVerts(2, 0, 4);
    patch.MakeEdgeList(edges);
    ASSERT_EQ(edges.size(), 8u);
    int open = 0, shared = 0;
    for (const MEdge &e : edges) {
        (e.f[1] == NO_FACE ? open : shared) += 1;
        EXPECT_EQ(e.OtherFace(7), 7u) << "a face on neither side";
    }
    EXPECT_EQ(shared, 1);
    EXPECT_EQ(open, 7);

    patch.faces[2].setVerts(0, 0, 9);  // a vertex outside the table, and a repeated one
    patch.MakeEdgeList(edges);
    EXPECT_EQ(edges.size(), 5u);
}
