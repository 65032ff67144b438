// A particle system's host callbacks, on the particle tests' fixtures: the
// world bound box with the "Boundbox" display, the viewport display and the
// render mesh, with standard shapes and with instanced geometry. A callback
// that cannot answer failure (the bound box, the display) may do less under a
// refusal, and must give the clean run's answer when asked again.
#include <cstdio>

#include "AllocSweep.h"
#include "host/gwrecorder.h"
#include "tests/quillstorms/RenderMeshFixture.h"

namespace {

// The render-mesh fixture, set up and torn down by the scenario.
struct SweptParticles : RenderMeshTest {
    void TestBody() override {}
    using RenderMeshTest::block;
    using RenderMeshTest::obj;
    using RenderMeshTest::Seed;
    using RenderMeshTest::Set;
    using RenderMeshTest::SetUp;
    using RenderMeshTest::TearDown;
    using RenderMeshTest::view;
};

std::string BoxText(const Box3 &b) {
    char text[200];
    std::snprintf(text, sizeof text, "%g %g %g - %g %g %g", b.pmin.x, b.pmin.y, b.pmin.z, b.pmax.x, b.pmax.y, b.pmax.z);
    return text;
}

std::string Drawn(const RecordingGraphicsWindow &gw) {
    int kinds[16] = {};
    for (const GWRecord &r : gw.records)
        ++kinds[int(r.kind) & 15];
    std::string out;
    for (int k : kinds)
        out += std::to_string(k) + " ";
    return out;
}

std::string MeshText(const Mesh &m) {
    std::string out = std::to_string(m.getNumVerts()) + " verts, " + std::to_string(m.getNumFaces()) + " faces:";
    for (const Point3 &p : m.verts) {
        char v[64];
        std::snprintf(v, sizeof v, " %.4g,%.4g,%.4g", p.x, p.y, p.z);
        out += v;
    }
    return out;
}

void Callbacks(AllocRun &run, bool instanced) {
    SweptParticles s;
    s.SetUp();
    INode *node = nullptr;
    if (instanced) {
        TriObject *box = CreateNewTriObject();
        MakeBoxMesh(box->mesh, 2.0f, 2.0f, 2.0f);
        s.obj->instances.AddObject(GetCOREInterface()->CreateObjectNode(box));
    }
    node = GetCOREInterface()->CreateObjectNode(s.obj);
    s.Seed(3);
    if (instanced)
        s.Set(PID_PARTICLE_TYPES, PARTICLES_INSTANCED);
    RecordingViewExp vpt(Point3(0.0f, -300.0f, 0.0f), Point3(0.0f, 0.0f, 0.0f), FALSE);
    for (int type : {DISPLAY_BOUNDBOX, DISPLAY_MESH}) {
        s.block()->SetValue(PID_VIEWPORT_DISPLAY_TYPE, 0, type);
        std::string kind = type == DISPLAY_BOUNDBOX ? " (Boundbox)" : " (Mesh)";
        run.Op(
            "world bound box" + kind,
            [&](std::string &out) {
                Box3 box;
                s.obj->GetWorldBoundBox(0, node, &vpt, box);
                out = BoxText(box);
                return true;
            },
            nullptr, AllocRun::kMayDoLess);
        run.Op(
            "display" + kind,
            [&](std::string &out) {
                vpt.gw.records.clear();
                s.obj->Display(0, node, &vpt, 0);
                out = Drawn(vpt.gw);
                return true;
            },
            nullptr, AllocRun::kMayDoLess);
    }
    run.Op("render mesh", [&](std::string &out) {
        BOOL del = FALSE;
        Mesh *m = s.obj->renderBuilder.BuildRenderMesh(0, node, s.view, del);
        if (!m)
            return false;
        out = MeshText(*m);
        if (del)
            delete m;
        return true;
    });
    s.TearDown();
}

}  // namespace

ALLOC_SCENARIO(ParticleCallbacks) {
    Callbacks(run, false);
}
ALLOC_SCENARIO(ParticleCallbacksInstanced) {
    Callbacks(run, true);
}
