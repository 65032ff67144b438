// Meta particles: the blended surface of the live particles that carry no
// fragment, in the node's object space.
#include "tests/quillstorms/RenderMeshFixture.h"
#include "host/control.h"
#include "host/debug.h"
#include "host/inode.h"
#include "support/mesh_shells.h"

namespace {

class MetasTest : public RenderMeshTest {
protected:
    void SetUp() override {
        RenderMeshTest::SetUp();
        Set(PID_PARTICLE_TYPES, 1);
        Set(PID_TENSION, 1.0f);
        Set(PID_COARSENESS_VIEW, 1.0f);
        Set(PID_COARSENESS_RENDER, 0.5f);
    }
    Mesh *Metas(INode *node = nullptr, TimeValue t = 0) {
        Mesh *m = obj->renderBuilder.BuildMetaMesh(t, node, view);
        EXPECT_NE(m, nullptr);
        return m;
    }
    int Shells(TimeValue t = 0) {
        Mesh *m = Metas(nullptr, t);
        int shells = AnalyseShells(*m).shells;
        delete m;
        return shells;
    }
    // The smallest distance of p to a live particle that is no fragment.
    float Nearest(const Point3 &p) {
        float best = 1e30f;
        for (int i = 0; i < obj->parts.Count(); ++i)
            if (obj->parts.Alive(i) && !obj->step.Records()[i].fragmentMesh)
                best = std::min(best, Length(p - obj->parts.points[i]));
        return best;
    }
};

struct NodeCase {
    const char *name;
    Matrix3 tm;
};

class MetasOnNodes : public MetasTest, public testing::WithParamInterface<NodeCase> {};

// The surface around the particles (world space) comes out in the node's
// object space, closed and turned outwards there, mirrored nodes included;
// the render box holds it in world space.
TEST_P(MetasOnNodes, ClosedOutwardInObjectSpace) {
    Seed(3);  // radius 4, 10 apart: they flow into one
    INode *node = GetCOREInterface()->CreateObjectNode(obj);
    node->SetNodeTM(0, GetParam().tm);
    ASSERT_TRUE(obj->renderBuilder.BeginRenderMesh());  // the render box emptied
    Mesh *m = Metas(node);
    obj->renderBuilder.EndRenderMesh();
    ASSERT_GT(m->getNumFaces(), 0);
    MeshShells s = AnalyseShells(*m);
    EXPECT_TRUE(s.finite);
    EXPECT_TRUE(s.closed);
    EXPECT_TRUE(s.consistentlyTurned);
    EXPECT_GT(s.volume, 0.0);
    EXPECT_EQ(s.shells, 1);
    Matrix3 tm = node->GetObjTMAfterWSM(0);
    Box3 box = obj->renderBuilder.RenderBox();
    box.EnlargeBy(1e-3f);
    for (const Point3 &v : m->verts) {
        Point3 world = v * tm;
        EXPECT_LE(Nearest(world), 8.0f) << "within the reach of a particle's field";
        EXPECT_TRUE(box.Contains(world));
    }
    for (const Face &f : m->faces)
        EXPECT_EQ(f.getMatID(), 0);
    delete m;
}

INSTANTIATE_TEST_SUITE_P(
    Metas, MetasOnNodes,
    testing::Values(NodeCase{"World", Matrix3()},
                    NodeCase{"Turned", RotateZMatrix(0.7f) * TransMatrix(Point3(5.0f, -3.0f, 20.0f))},
                    NodeCase{"Mirrored", ScaleMatrix(Point3(-1.0f, 2.0f, 1.0f)) * TransMatrix(Point3(0, 4, 0))}),
    [](const testing::TestParamInfo<NodeCase> &info) { return std::string(info.param.name); });

// Free slots and fragments stay out of the surface; when every live
// particle is a fragment there is nothing to blend.
TEST_F(MetasTest, FreeSlotsAndFragmentsStayOut) {
    Seed(4, 4.0f);
    obj->parts.points[3] = Point3(200, 0, -100);  // its own shell
    obj->parts.ages[1] = -1;
    Mesh fragment;
    MakeBoxMesh(fragment, 1, 1, 1);
    ParticleStepSetup::Records(obj)[2].fragmentMesh = &fragment;
    ParticleStepSetup::LiveCount(obj, 3);
    ParticleStepSetup::FragmentCount(obj, 1);
    Mesh *m = Metas();
    MeshShells s = AnalyseShells(*m);
    EXPECT_EQ(s.shells, 2);
    EXPECT_TRUE(s.closed);
    for (const Point3 &v : m->verts)
        EXPECT_LE(Nearest(v), 4.0f * 1.05f);
    delete m;

    ParticleStepSetup::Records(obj)[0].fragmentMesh = ParticleStepSetup::Records(obj)[3].fragmentMesh = &fragment;
    ParticleStepSetup::FragmentCount(obj, 3);
    m = Metas();
    EXPECT_EQ(m->getNumFaces(), 0);
    delete m;
    for (int i = 0; i < obj->step.Records().Count(); ++i)
        ParticleStepSetup::Records(obj)[i].fragmentMesh = nullptr;
}

// The copy takes no more particles than the live count sizes it for, and
// a live count above the slots reads no slot that is not there.
TEST_F(MetasTest, CopyIsBoundedByItsTable) {
    Seed(3, 4.0f);
    for (int i = 0; i < 3; ++i)
        obj->parts.points[i] = Point3(100.0f * i, 0.0f, 0.0f);  // three shells
    ParticleStepSetup::LiveCount(obj, 2);
    EXPECT_EQ(Shells(), 2);
    ParticleStepSetup::LiveCount(obj, 50);
    EXPECT_EQ(Shells(), 3);
}

// While rendering the render coarseness sets the grid, else the viewport's.
TEST_F(MetasTest, CoarsenessFollowsTheRenderFlag) {
    Seed(3, 4.0f);
    auto faces = [this]() {
        Mesh *m = Metas();
        int n = m->getNumFaces();
        delete m;
        return n;
    };
    for (bool rendering : {false, true}) {
        SCOPED_TRACE(rendering);
        if (rendering)
            obj->SetAFlag(QUILLSTORMS_RENDER_FLAG);
        else
            obj->ClearAFlag(QUILLSTORMS_RENDER_FLAG);
        Set(PID_COARSENESS_VIEW, 1.0f);
        Set(PID_COARSENESS_RENDER, 1.0f);
        int coarse = faces();
        Set(rendering ? PID_COARSENESS_VIEW : PID_COARSENESS_RENDER, 0.4f);
        EXPECT_EQ(faces(), coarse) << "the other coarseness plays no part";
        Set(rendering ? PID_COARSENESS_RENDER : PID_COARSENESS_VIEW, 0.4f);
        EXPECT_GT(faces(), coarse);
    }
    obj->ClearAFlag(QUILLSTORMS_RENDER_FLAG);
}

// A coarseness too fine for the mesher's grid gives an empty mesh and a
// message, not a hang.
TEST_F(MetasTest, TooFineACoarsenessGivesAnEmptyMesh) {
    Seed(3, 4.0f);
    Set(PID_COARSENESS_VIEW, 1e-4f);
    ClearDebugRecords();
    ASSERT_TRUE(obj->renderBuilder.BeginRenderMesh());  // the render box emptied
    Mesh *m = Metas();
    obj->renderBuilder.EndRenderMesh();
    EXPECT_EQ(m->getNumFaces(), 0);
    EXPECT_EQ(m->getNumVerts(), 0);
    EXPECT_TRUE(obj->renderBuilder.RenderBox().IsEmpty());
    EXPECT_NE(RecordedDebugText().find("CreateMetas"), std::string::npos);
    delete m;
}

// "Tension" is read at the build's time; it holds for the particles without
// a tension of their own, such as the slots of dynamic objects.
TEST_F(MetasTest, TensionIsTakenAtTheTime) {
    Seed(2, 4.0f);
    obj->parts.points[1] = obj->parts.points[0] + Point3(9.6f, 0.0f, 0.0f);  // 2.4 radii apart
    AnimateOn();
    block()->SetValue(PID_TENSION, 0, 1.0f);
    block()->SetValue(PID_TENSION, 4800, 10.0f);
    AnimateOff();
    EXPECT_EQ(Shells(0), 1);
    EXPECT_EQ(Shells(4800), 2);
    // Tensions of their own win over it.
    obj->parts.SetCount(2, PARTICLE_VELS | PARTICLE_AGES | PARTICLE_RADIUS | PARTICLE_TENSION);
    obj->parts.tension[0] = obj->parts.tension[1] = 1.0f;
    EXPECT_EQ(Shells(4800), 1);
}

// Through the render mesh: without fragments or a rest mesh the meta mesh
// is the answer; beside a fragment it is appended after it, whole.
TEST_F(MetasTest, RenderMeshTakesTheMetaMesh) {
    Seed(3, 4.0f);
    Mesh *m = Build();
    MeshShells s = AnalyseShells(*m);
    EXPECT_TRUE(MeshIsWhole(*m));
    EXPECT_TRUE(s.closed);
    EXPECT_EQ(s.shells, 1);
    EXPECT_GT(s.volume, 0.0);
    int metaFaces = m->getNumFaces();
    delete m;

    Seed(4, 4.0f);
    obj->parts.points[3] = Point3(500, 0, 0);
    Mesh fragment;
    MakeBoxMesh(fragment, 1, 1, 1);
    ParticleStepSetup::Records(obj)[3].fragmentMesh = &fragment;
    ParticleStepSetup::FragmentCount(obj, 1);
    m = Build();
    EXPECT_TRUE(MeshIsWhole(*m));
    EXPECT_EQ(m->getNumFaces(), metaFaces + fragment.getNumFaces());
    s = AnalyseShells(*m);
    EXPECT_TRUE(s.closed);
    EXPECT_EQ(s.shells, 2);
    delete m;
    ParticleStepSetup::Records(obj)[3].fragmentMesh = nullptr;
}

}  // namespace
