// What the fragmentation tests share: emitters (a box, a flat connected
// grid, a grid that grows with time), a particle object set to break every
// face it samples, and checks of closed shells.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "tests/quillstorms/RenderMeshFixture.h"
#include "tests/quillstorms/SamplingFixture.h"

// A flat grid of nx x ny unit cells in the XY plane (normal +z), two
// triangles a cell (lower left, lower right, upper right; lower left, upper
// right, upper left), cell (x, y) holding faces 2 (y nx + x) and the next,
// with one texture vertex per vertex.
inline TriObject *GridObject(int nx, int ny, float scale = 1.0f) {
    TriObject *tri = CreateNewTriObject();
    Mesh &m = tri->mesh;
    int row = nx + 1;
    m.setNumVerts(row * (ny + 1));
    m.setNumTVerts(row * (ny + 1));
    for (int y = 0; y <= ny; ++y)
        for (int x = 0; x <= nx; ++x) {
            m.setVert(y * row + x, scale * float(x), scale * float(y), 0.0f);
            m.setTVert(y * row + x, Point3(float(x) / nx, float(y) / ny, 0.0f));
        }
    m.setNumFaces(2 * nx * ny);
    m.setNumTVFaces(2 * nx * ny);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            int a = y * row + x, b = a + 1, c = a + row + 1, d = a + row;
            int f = 2 * (y * nx + x);
            m.faces[f].setVerts(a, b, c);
            m.faces[f + 1].setVerts(a, c, d);
            m.faces[f].setEdgeVisFlags(1, 1, 0);
            m.faces[f + 1].setEdgeVisFlags(0, 1, 1);
            m.tvFace[f].setTVerts(a, b, c);
            m.tvFace[f + 1].setTVerts(a, c, d);
        }
    return tri;
}

// A 2 x 2 grid whose cells grow with time (twice as wide at 160 as at 0),
// valid only at the instant asked for; its faces never change.
class GrowingGrid : public TriObject {
public:
    Mesh *GetRenderMesh(TimeValue t, INode *inode, View &view, BOOL &needDelete) override {
        TriObject *grid = GridObject(2, 2, 0.5f * (1.0f + float(t) / 160.0f));
        mesh = grid->mesh;
        grid->DeleteThis();
        needDelete = FALSE;
        return &mesh;
    }
    Interval ObjectValidity(TimeValue t) override { return Interval(t, t); }
};

// Every directed edge of faces [first, first + count) once, each with its
// reverse: closed, and wound one way throughout.
inline ::testing::AssertionResult IsClosedShell(const Mesh &m, int first, int count) {
    std::map<std::pair<DWORD, DWORD>, int> uses;
    for (int f = first; f < first + count; ++f)
        for (int k = 0; k < 3; ++k)
            ++uses[{m.faces[f].v[k], m.faces[f].v[(k + 1) % 3]}];
    for (const auto &u : uses) {
        if (u.second != 1)
            return ::testing::AssertionFailure()
                   << "edge " << u.first.first << "-" << u.first.second << " used " << u.second << " times one way";
        if (!uses.count({u.first.second, u.first.first}))
            return ::testing::AssertionFailure() << "edge " << u.first.first << "-" << u.first.second << " open";
    }
    return ::testing::AssertionSuccess();
}

// No directed edge used twice: the faces are wound one way throughout.
inline bool ConsistentlyWound(const Mesh &m) {
    std::map<std::pair<DWORD, DWORD>, int> uses;
    for (const Face &f : m.faces)
        for (int k = 0; k < 3; ++k)
            if (++uses[{f.v[k], f.v[(k + 1) % 3]}] > 1)
                return false;
    return true;
}

// Each back face (back + i, the reverse of front + i) shows the edge
// between two corners as the front face does.
inline bool BackEdgesMatchFront(const Mesh &m, int front, int back, int count) {
    for (int i = 0; i < count; ++i) {
        const Face &f = m.faces[front + i], &b = m.faces[back + i];
        int nv = m.getNumVerts() / 2;
        for (int k = 0; k < 3; ++k) {
            DWORD a = f.v[k], c = f.v[(k + 1) % 3];
            for (int j = 0; j < 3; ++j)
                if (b.v[j] % nv == c % nv && b.v[(j + 1) % 3] % nv == a % nv && b.getEdgeVis(j) != f.getEdgeVis(k))
                    return false;
        }
    }
    return true;
}

// Whole as a rest or fragment mesh is: its texture and colour faces index
// the emitter's vertices.
inline ::testing::AssertionResult WholeOnEmitter(const Mesh &m, const Mesh &emitter) {
    Mesh shown = m;
    shown.tVerts = emitter.tVerts;
    shown.vertCol = emitter.vertCol;
    return MeshIsWhole(shown);
}

class FragmentTest : public SamplingTest {
protected:
    void SetUp() override {
        SamplingTest::SetUp();
        Defaults();
    }
    void TearDown() override {
        EmitterSamplerSetup::EmitterMesh(obj, nullptr);
        SamplingTest::TearDown();
    }
    // Every sampled face breaks at once; particles fly along their direction.
    void Defaults() {
        Set(PID_FIRE, 0);
        Set(PID_FRAGMENTATION_ON, 1);
        Set(PID_FRAGMENT_THRESHOLD, 0.0f);
        Set(PID_FRAGMENT_VARIATION, 0.0f);
        Set(PID_SPEED, 10.0f);
        Set(PID_DIRECTION_VARIATION, 0.0f);
        Set(PID_FRAGMENT_TYPE, 0);
        Set(PID_THICKNESS, 0.0f);
        Set(PID_REST_THICKNESS, 0.0f);
        MeshTemplate(1, 1);
    }
    void Fresh() {
        EmitterSamplerSetup::EmitterMesh(obj, nullptr);
        NewObject();
        Defaults();
    }
    INode *BoxEmitter() {
        TriObject *tri = CreateNewTriObject();
        MakeBoxMesh(tri->mesh, 2.0f, 2.0f, 2.0f);
        MakeBoxMapping(tri->mesh);
        return Emit(tri);
    }
    INode *GridEmitter(int nx, int ny) { return Emit(GridObject(nx, ny)); }
    // Selects and gives birth at 0, as a step would; the faces chosen.
    int BreakAll() {
        obj->UpdateParticles(0, nullptr);
        obj->step.ReadBirthSettings();
        if (!obj->step.SelectBreakingFaces(0, nullptr))
            return 0;
        obj->step.BirthFragments(0, nullptr);
        return obj->step.NewBrokenSamples().Count();
    }
    // These faces break at 0 (by their first samples) and become fragments.
    void BreakFaces(std::initializer_list<int> faces) {
        obj->UpdateParticles(0, nullptr);
        obj->step.ReadBirthSettings();
        obj->sampler.UpdateEmitter(0, nullptr);
        ParticleStepSetup::NewBrokenSamples(obj).SetCount(0);
        for (int f : faces)
            for (int s = 0; s < obj->sampler.Samples().Count(); ++s)
                if (obj->sampler.Samples()[s].face == f) {
                    ParticleStepSetup::NewBrokenSamples(obj).Append(1, &s);
                    break;
                }
        MarkBroken(faces);
        obj->step.BirthFragments(0, nullptr);
    }
    void MarkBroken(std::initializer_list<int> faces) {
        for (int f : faces)
            obj->sampler.BreakFace(f);
        ParticleStepSetup::BrokenFaceCount(obj, int(faces.size()));
        obj->renderBuilder.InvalidateRestMesh();
    }
};
