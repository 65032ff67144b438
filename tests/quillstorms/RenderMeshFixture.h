// What the render-mesh tests share: live particles seeded by hand, a view,
// and a check that a mesh is whole.
#pragma once

#include <cmath>

#include "tests/quillstorms/ParticleFixture.h"
#include "host/geomobject.h"
#include "host/multimtl.h"
#include "quillstorms/render/QuillstormsRenderMesh.h"

// A view from the world origin along -Z: the camera's Z axis is +Z.
class TestView : public View {
public:
    Point2 ViewToScreen(Point3 p) override { return Point2(p.x, p.y); }
};

// A particle system whose simulation is the state the test seeds: the
// render asks it for its state at any time and gets the seeded one.
class SeededSystem : public QuillstormsObject {
public:
    void UpdateParticles(TimeValue t, INode *node) override { ++updates; }
    int updates = 0;
};

// Every index of a mesh in range, no vertex NaN, texture and colour faces
// one per face or none.
inline ::testing::AssertionResult MeshIsWhole(const Mesh &m) {
    int nv = m.getNumVerts(), nt = m.getNumTVerts(), nc = m.getNumVertCol();
    for (const Point3 &p : m.verts)
        if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z))
            return ::testing::AssertionFailure() << "a NaN vertex";
    if (!m.tvFace.empty() && m.tvFace.size() != m.faces.size())
        return ::testing::AssertionFailure() << "texture faces " << m.tvFace.size() << " for " << m.faces.size();
    if (!m.vcFace.empty() && m.vcFace.size() != m.faces.size())
        return ::testing::AssertionFailure() << "colour faces " << m.vcFace.size() << " for " << m.faces.size();
    for (size_t f = 0; f < m.faces.size(); ++f)
        for (int k = 0; k < 3; ++k) {
            if (int(m.faces[f].v[k]) >= nv)
                return ::testing::AssertionFailure() << "face " << f << " vertex " << m.faces[f].v[k];
            if (!m.tvFace.empty() && int(m.tvFace[f].t[k]) >= nt)
                return ::testing::AssertionFailure() << "face " << f << " texture vertex " << m.tvFace[f].t[k];
            if (!m.vcFace.empty() && int(m.vcFace[f].t[k]) >= nc)
                return ::testing::AssertionFailure() << "face " << f << " colour vertex " << m.vcFace[f].t[k];
        }
    return ::testing::AssertionSuccess();
}

// Faces [first, first + count) of a closed piece all face away from its centre.
inline bool FacesOutward(const Mesh &m, int first, int count) {
    Point3 centre;
    int n = 0;
    for (int f = first; f < first + count; ++f)
        for (int k = 0; k < 3; ++k)
            centre += m.verts[m.faces[f].v[k]], ++n;
    centre = centre / float(n);
    for (int f = first; f < first + count; ++f) {
        const Face &face = m.faces[f];
        Point3 a = m.verts[face.v[0]], b = m.verts[face.v[1]], c = m.verts[face.v[2]];
        Point3 normal = (b - a) ^ (c - a);
        if (!(normal % ((a + b + c) / 3.0f - centre) > 0.0f))
            return false;
    }
    return true;
}

class RenderMeshTest : public ParticleTest {
protected:
    void TearDown() override {
        EmitterSamplerSetup::EmitterMesh(obj, nullptr);
        ParticleTest::TearDown();
    }
    // n live particles of the given size on a line along X, 10 apart, age
    // 30 of a life of 120, each born in the frame of its slot number.
    void Seed(int n, float size = 4.0f, Point3 start = Point3(0.0f, 0.0f, -100.0f)) {
        obj->parts.SetCount(n, PARTICLE_VELS | PARTICLE_AGES | PARTICLE_RADIUS);
        ParticleStepSetup::Records(obj).SetCount(n);
        for (int i = 0; i < n; ++i) {
            ParticleStepSetup::Records(obj)[i] = ParticleRecord();
            ParticleStepSetup::Records(obj)[i].life = 120;
            ParticleStepSetup::Records(obj)[i].birthFrame = i;
            obj->parts.points[i] = start + Point3(10.0f * i, 0.0f, 0.0f);
            obj->parts.ages[i] = 30;
            obj->parts.radius[i] = size;
        }
        ParticleStepSetup::LiveCount(obj, n);
        ParticleStepSetup::FragmentCount(obj, 0);
        ParticleStepSetup::Sim(obj).birth.size = size;
    }
    void Set(int pid, int v) { block()->SetValue(pid, 0, v); }
    void Set(int pid, float v) { block()->SetValue(pid, 0, v); }
    Mesh *Build(INode *node = nullptr) {
        BOOL del = FALSE;
        Mesh *m = obj->renderBuilder.BuildRenderMesh(0, node, view, del);
        EXPECT_TRUE(del);
        return m;
    }
    TestView view;
};
