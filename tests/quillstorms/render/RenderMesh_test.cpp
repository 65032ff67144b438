// The render mesh of standard particles: counts, indices, materials, mapping,
// the shapes' geometry, mirrored nodes, the frame snapshot of motion blur.
#include <memory>
#include <vector>

#include "tests/quillstorms/RenderMeshFixture.h"
#include "host/escape.h"
#include "host/inode.h"
#include "host/interface.h"

namespace {

const int kClosed[] = {SHAPE_CUBE, SHAPE_TETRA, SHAPE_SPHERE};

bool IsClosedShape(int shape) {
    for (int s : kClosed)
        if (s == shape)
            return true;
    return false;
}

// Every shape with every material source on a plain and a mirrored node:
// counts by shape, whole meshes, ids, shared texture vertices, closed shapes
// outward.
TEST_F(RenderMeshTest, StandardShapesAcrossMaterialSourcesAndMirroredNodes) {
    Mesh emitterMesh;  // what material sources 2 and 3 take from the emitter
    emitterMesh.setNumTVerts(5);
    emitterMesh.setNumVertCol(2);
    EmitterSamplerSetup::EmitterMesh(obj, &emitterMesh);
    INode *node = GetCOREInterface()->CreateObjectNode(obj);
    const int n = 3;
    for (int mirrored = 0; mirrored < 2; ++mirrored)
        for (int source = 0; source < 4; ++source)
            for (int shape = 0; shape < SHAPE_COUNT; ++shape) {
                SCOPED_TRACE(testing::Message()
                             << "shape " << shape << " source " << source << " mirrored " << mirrored);
                Matrix3 tm = TransMatrix(Point3(5.0f, 0.0f, 0.0f));
                if (mirrored)
                    tm = ScaleMatrix(Point3(-1.0f, 1.0f, 1.0f)) * tm;
                node->SetNodeTM(0, tm);
                Seed(n);
                Set(PID_PARTICLE_TYPES, 0);
                Set(PID_STANDARD_PARTICLES, shape);
                Set(PID_MATERIAL_SOURCE, source);
                std::unique_ptr<Mesh> m(Build(node));
                ASSERT_TRUE(MeshIsWhole(*m));
                int F = ShapeFaceCount(shape), V = ShapeVertexCount(shape);
                ASSERT_EQ(m->getNumFaces(), n * F);
                ASSERT_EQ(m->getNumVerts(), n * V);
                // Shared texture vertices: the emitter's (2, 3), then one per
                // particle or the tetra's two, then the constant one unless
                // every piece brings its own.
                int emitterTex = source >= 2 ? 5 : 0;
                int own = shape == SHAPE_TETRA ? 2 : n;
                int constant = source >= 2 ? 0 : 1;
                EXPECT_EQ(m->getNumTVerts(), emitterTex + own + constant);
                // Colours: the emitter's plus the constant one; none without.
                EXPECT_EQ(m->getNumVertCol(), source >= 2 ? 3 : 0);
                for (int i = 0; i < n; ++i)
                    for (int f = 0; f < F; ++f)
                        ASSERT_EQ(m->faces[i * F + f].getMatID(), i) << "no material: the slot index";
                if (IsClosedShape(shape)) {
                    for (int i = 0; i < n; ++i)
                        EXPECT_TRUE(FacesOutward(*m, i * F, F)) << "particle " << i;
                }
                // Object space: the node's transform brings every vertex back to the particles.
                Matrix3 nodeTM = node->GetObjTMBeforeWSM(0);
                for (int i = 0; i < n; ++i) {
                    Point3 centre;
                    for (int v = 0; v < V; ++v)
                        centre += m->verts[i * V + v] * nodeTM;
                    centre = centre / float(V);
                    EXPECT_NEAR(centre.z, -100.0f, 4.0f);
                    EXPECT_NEAR(centre.x, 10.0f * i, 4.0f);
                }
            }
}

// Each shape's corners for a particle of size 4 (h = 2) at (0, 0, -100) with
// no rotation, in a view from the origin (field of view 0.785398, 640 pixels
// wide): the points, worked out from the shapes' definitions, that the mesh
// must hold at those vertex numbers.
TEST_F(RenderMeshTest, StandardShapesPutTheirCornersWhereDefined) {
    struct Corner {
        int vertex;
        float x, y, z;  // around the particle
    };
    struct Case {
        int shape;
        std::vector<Corner> corners;
    } cases[] = {
        {SHAPE_TRIANGLE, {{0, 2, -1.32f, 0}, {1, 0, 2.64f, 0}, {2, -2, -1.32f, 0}}},
        {SHAPE_CUBE,
         {{0, 2, 2, 2},
          {1, 2, 2, -2},
          {2, -2, 2, -2},
          {3, -2, 2, 2},
          {4, -2, -2, 2},
          {5, 2, -2, 2},
          {6, 2, -2, -2},
          {7, -2, -2, -2}}},
        {SHAPE_SPECIAL,
         {{0, 2, 0, 2},
          {1, 2, 0, -2},
          {2, -2, 0, -2},
          {3, -2, 0, 2},
          {4, -2, -2, 0},
          {5, 2, -2, 0},
          {6, 2, 2, 0},
          {7, -2, 2, 0},
          {8, 0, -2, 2},
          {9, 0, -2, -2},
          {10, 0, 2, -2},
          {11, 0, 2, 2}}},
        // Towards the camera at the origin: d = (0, 0, 1), so the reference
        // axis is X, right = (0, -2, 0) and up = (-2, 0, 0).
        {SHAPE_FACING, {{0, -2, -2, 0}, {1, -2, 2, 0}, {2, 2, 2, 0}, {3, 2, -2, 0}}},
        // r = 0.5 x 4 x 100 x 0.785398 / 640 = 0.2454369, right = (0, r, 0),
        // up = (-r, 0, 0): vertex k lies at angle (k - 1) pi / 5.
        {SHAPE_CONSTANT,
         {{0, 0, 0, 0}, {1, 0, 0.2454369f, 0}, {3, -0.2334243f, 0.0758442f, 0}, {6, 0, -0.2454369f, 0}}},
        // r = 4 / 6.
        {SHAPE_TETRA, {{0, 0.6666667f, 0, 0}, {1, -0.3333333f, 0.488f, 0}, {2, -0.6666667f, -0.488f, 0},
                       {3, 0, 0, -5.3333333f}}},
        {SHAPE_SIXPOINT,
         {{0, 0, -2, 0}, {1, 1.46f, 1, 0}, {2, -1.46f, 1, 0}, {3, -1.46f, -1, 0}, {4, 1.46f, -1, 0}, {5, 0, 2, 0}}},
        // The poles, and ring k, azimuth j (vertex 1 + 10 (k - 1) + j) at
        // (-2 sin(k pi/5) sin(j pi/5), 2 sin(k pi/5) cos(j pi/5), 2 cos(k pi/5)).
        {SHAPE_SPHERE,
         {{0, 0, 0, 2},
          {1, 0, 1.1755705f, 1.6180340f},                // k 1, j 0
          {12, -1.1180340f, 1.5388418f, 0.6180340f},     // k 2, j 1
          {26, 0, -1.9021130f, -0.6180340f},             // k 3, j 5
          {39, 1.1180340f, 0.3632713f, -1.6180340f},     // k 4, j 8
          {41, 0, 0, -2}}},
    };
    view.fov = 0.785398f;
    view.screenW = 640.0f;
    for (const Case &c : cases) {
        Seed(1, 4.0f, Point3(0.0f, 0.0f, -100.0f));
        Set(PID_STANDARD_PARTICLES, c.shape);
        std::unique_ptr<Mesh> m(Build());
        ASSERT_EQ(m->getNumVerts(), ShapeVertexCount(c.shape)) << "shape " << c.shape;
        for (const Corner &k : c.corners) {
            Point3 at = m->verts[k.vertex] - Point3(0.0f, 0.0f, -100.0f);
            EXPECT_NEAR(at.x, k.x, 1e-4f) << "shape " << c.shape << ", vertex " << k.vertex;
            EXPECT_NEAR(at.y, k.y, 1e-4f) << "shape " << c.shape << ", vertex " << k.vertex;
            EXPECT_NEAR(at.z, k.z, 1e-4f) << "shape " << c.shape << ", vertex " << k.vertex;
        }
    }
}

// The mapping coordinate by "Map Type", one texture vertex per particle.
TEST_F(RenderMeshTest, MappingCoordinateByMapType) {
    struct Case {
        int mapType;
        float time, distance;
        TimeValue age;
        float v;
    } cases[] = {
        {2, 1.0f, 1.0f, 90, 0.75f},     // over life: 90 of 120
        {2, 1.0f, 1.0f, 120, 0.9999f},  // at the end of its life
        {2, 1.0f, 1.0f, 500, 0.9999f},  // past it
        {0, 0.5f, 1.0f, 1200, 0.5f},    // 1200 ticks of a 0.5 s scale
        {0, 0.0f, 1.0f, 1200, 0.0f},    // no time: scale 0
        {1, 1.0f, 200.0f, 0, 0.5f},     // 100 from the node of 200
        {1, 1.0f, 0.0f, 0, 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "map type " << c.mapType << " age " << c.age);
        Seed(1);
        obj->parts.ages[0] = c.age;
        Set(PID_MAP_TYPE, c.mapType);
        Set(PID_MAP_TIME, c.time);
        Set(PID_MAP_DISTANCE, c.distance);
        Set(PID_STANDARD_PARTICLES, SHAPE_CUBE);
        Set(PID_MATERIAL_SOURCE, 0);
        std::unique_ptr<Mesh> m(Build());
        ASSERT_EQ(m->getNumTVerts(), 2);
        EXPECT_NEAR(m->tVerts[0].y, c.v, 1e-5f);
        EXPECT_EQ(m->tVerts[0].x, 0.5f);
        EXPECT_EQ(m->tVerts[0].z, 0.5f);
        for (const TVFace &tf : m->tvFace)
            EXPECT_EQ(tf.t[0], 0u);
    }
}

// With a material of four sub-materials the id follows the birth frame.
TEST_F(RenderMeshTest, MaterialIdsFollowTheBirthFrame) {
    INode *node = GetCOREInterface()->CreateObjectNode(obj);
    MultiMtl *mtl = new MultiMtl;
    mtl->SetNumSubMtls(4);
    node->SetMtl(mtl);
    Seed(3);
    ParticleStepSetup::Records(obj)[0].birthFrame = 6;
    ParticleStepSetup::Records(obj)[1].birthFrame = 4;
    ParticleStepSetup::Records(obj)[2].birthFrame = 65535;
    Set(PID_STANDARD_PARTICLES, SHAPE_TRIANGLE);
    Set(PID_MATERIAL_SOURCE, 0);
    std::unique_ptr<Mesh> m(Build(node));
    ASSERT_EQ(m->getNumFaces(), 3);
    EXPECT_EQ(m->faces[0].getMatID(), 2);
    EXPECT_EQ(m->faces[1].getMatID(), 0);
    EXPECT_EQ(m->faces[2].getMatID(), 3);
    // Source 2 puts the particles after the emitter's sub-materials.
    obj->renderBuilder.SetMaterialLayout(1, obj->renderBuilder.InstanceMaterialCount());
    Set(PID_MATERIAL_SOURCE, 2);
    m.reset(Build(node));
    EXPECT_EQ(m->faces[0].getMatID(), 6 % 3 + 1);
}

TEST_F(RenderMeshTest, TetraTipCarriesTheTopOfTheMap) {
    Seed(4);
    Set(PID_STANDARD_PARTICLES, SHAPE_TETRA);
    Set(PID_MATERIAL_SOURCE, 1);
    std::unique_ptr<Mesh> m(Build());
    ASSERT_EQ(m->getNumTVerts(), 3);  // A, B and the constant vertex
    for (int i = 0; i < 4; ++i)
        for (int f = 0; f < 4; ++f) {
            const Face &face = m->faces[4 * i + f];
            const TVFace &tf = m->tvFace[4 * i + f];
            for (int k = 0; k < 3; ++k) {
                float v = m->tVerts[tf.t[k]].y;
                EXPECT_EQ(v, face.v[k] == DWORD(4 * i + 3) ? 1.0f : 0.0f) << "particle " << i << " face " << f;
            }
        }
}

// "Constant": a disc of constant screen size; "Facing": a square towards the
// viewer, however the particle is turned.
TEST_F(RenderMeshTest, ConstantAndFacingFaceTheViewer) {
    Seed(1, 10.0f, Point3(0.0f, 0.0f, -100.0f));
    view.fov = 0.7854f;
    view.screenW = 640.0f;
    Set(PID_STANDARD_PARTICLES, SHAPE_CONSTANT);
    std::unique_ptr<Mesh> m(Build());
    ASSERT_EQ(m->getNumVerts(), 11);
    EXPECT_EQ(m->verts[0], Point3(0.0f, 0.0f, -100.0f));
    for (int k = 1; k <= 10; ++k) {
        EXPECT_NEAR(Length(m->verts[k] - m->verts[0]), 0.61359f, 1e-4f);
        EXPECT_NEAR(m->verts[k].z, -100.0f, 1e-4f);
    }
    ParticleStepSetup::Records(obj)[0].tm = RotateXMatrix(1.0f) * RotateYMatrix(0.5f);
    Set(PID_STANDARD_PARTICLES, SHAPE_FACING);
    for (int proj = 0; proj < 2; ++proj) {
        view.projType = proj;
        m.reset(Build());
        ASSERT_EQ(m->getNumVerts(), 4);
        for (int f = 0; f < 2; ++f) {
            const Face &face = m->faces[f];
            Point3 n =
                Normalize((m->verts[face.v[1]] - m->verts[face.v[0]]) ^ (m->verts[face.v[2]] - m->verts[face.v[0]]));
            EXPECT_NEAR(n.z, 1.0f, 1e-5f) << "towards the camera at the origin";
        }
        EXPECT_NEAR(Length(m->verts[0] - m->verts[2]), 10.0f * std::sqrt(2.0f), 1e-3f);
    }
}

// Seen from straight below there is no horizontal across the view: the square
// still faces the camera, whole, instead of shrinking to a point.
TEST_F(RenderMeshTest, FacingSeenFromStraightBelowStaysWhole) {
    Seed(1, 10.0f, Point3(0.0f, 0.0f, 100.0f));
    Set(PID_STANDARD_PARTICLES, SHAPE_FACING);
    std::unique_ptr<Mesh> m(Build());
    ASSERT_EQ(m->getNumVerts(), 4);
    for (int f = 0; f < 2; ++f) {
        const Face &face = m->faces[f];
        Point3 n = Normalize((m->verts[face.v[1]] - m->verts[face.v[0]]) ^ (m->verts[face.v[2]] - m->verts[face.v[0]]));
        EXPECT_NEAR(n.z, -1.0f, 1e-5f) << "towards the camera at the origin, below";
    }
    EXPECT_NEAR(Length(m->verts[0] - m->verts[2]), 10.0f * std::sqrt(2.0f), 1e-3f);
}

// Size 0 leaves the shapes out; dead slots and dynamics slots are never drawn;
// nothing to draw gives an empty mesh.
TEST_F(RenderMeshTest, LeftOutSlotsAndEmptyMeshes) {
    Seed(3);
    Set(PID_STANDARD_PARTICLES, SHAPE_CUBE);
    obj->parts.ages[0] = -1;
    ParticleStepSetup::Records(obj)[2].dynamicNode = GetCOREInterface()->GetRootNode();
    std::unique_ptr<Mesh> m(Build());
    EXPECT_EQ(m->getNumFaces(), 12);
    ParticleStepSetup::Records(obj)[2].dynamicNode = nullptr;
    ParticleStepSetup::Sim(obj).birth.size = 0.0f;
    m.reset(Build());
    EXPECT_EQ(m->getNumFaces(), 0);
    ParticleStepSetup::LiveCount(obj, 0);
    m.reset(Build());
    EXPECT_EQ(m->getNumFaces(), 0);
    EXPECT_EQ(m->getNumVerts(), 0);
}

// A fragment piece is drawn whatever the type and size; the rest mesh comes
// after the particles with id 0xFFFE for the particle sources.
TEST_F(RenderMeshTest, FragmentsAndRestMeshAreAppended) {
    Seed(2);
    Mesh *piece = new Mesh;
    MakeBoxMesh(*piece, 1.0f, 1.0f, 1.0f);
    ParticleStepSetup::Records(obj)[1].fragmentMesh = piece;
    ParticleStepSetup::FragmentCount(obj, 1);
    // A rest mesh the cache holds, drawn where its emitter stands.
    Mesh rest;
    MakeBoxMesh(rest, 2.0f, 2.0f, 2.0f);
    INode *emitter = NewNode("Emitter");
    emitter->SetNodeTM(0, TransMatrix(Point3(0.0f, 50.0f, 0.0f)));
    obj->emitterNode = emitter;
    obj->renderBuilder.SetRestMesh(rest, obj->renderBuilder.RestBox(), FOREVER);
    ParticleStepSetup::Sim(obj).birth.size = 0.0f;
    Set(PID_PARTICLE_TYPES, 3);
    for (int source = 0; source < 4; ++source) {
        SCOPED_TRACE(source);
        Set(PID_MATERIAL_SOURCE, source);
        std::unique_ptr<Mesh> m(Build());
        ASSERT_TRUE(MeshIsWhole(*m));
        ASSERT_EQ(m->getNumFaces(), 24);
        for (int f = 0; f < 12; ++f)
            EXPECT_EQ(m->faces[f].getMatID(), source == 0 ? 1 : piece->faces[f].getMatID());
        for (int f = 12; f < 24; ++f)
            EXPECT_EQ(m->faces[f].getMatID(),
                      source < 2 ? 0xFFFE : obj->renderBuilder.RestMesh().faces[f - 12].getMatID());
        EXPECT_EQ(m->verts[8], obj->renderBuilder.RestMesh().verts[0] + Point3(0.0f, 50.0f, 0.0f));
        EXPECT_TRUE(FacesOutward(*m, 0, 12));
        EXPECT_TRUE(FacesOutward(*m, 12, 12));
    }
    obj->renderBuilder.SetRestMesh(Mesh(), obj->renderBuilder.RestBox(), obj->renderBuilder.RestValidity());
    obj->emitterNode = nullptr;
}

TEST_F(RenderMeshTest, EscapeEmptiesTheMesh) {
    Seed(5);
    int polls = 0;
    SetEscapeFeed([](void *d) { return ++*static_cast<int *>(d) >= 8 ? TRUE : FALSE; }, &polls);
    std::unique_ptr<Mesh> m(Build());
    SetEscapeFeed(nullptr, nullptr);
    EXPECT_EQ(m->getNumFaces(), 0);
    EXPECT_EQ(m->getNumVerts(), 0);
}

// The render box holds the world box of the last mesh; a nested request
// answers no mesh.
TEST_F(RenderMeshTest, RenderBoxAndNestedRequests) {
    INode *node = GetCOREInterface()->CreateObjectNode(obj);
    node->SetNodeTM(0, RotateZMatrix(0.7f) * TransMatrix(Point3(3.0f, 4.0f, 5.0f)));
    Seed(2);
    Set(PID_STANDARD_PARTICLES, SHAPE_CUBE);
    obj->valid = TRUE;
    obj->tvalid = 0;
    ParticleStepSetup::TicksPerFrame(obj, GetTicksPerFrame());
    BOOL del = FALSE;
    std::unique_ptr<Mesh> m(obj->GetRenderMesh(0, node, view, del));
    EXPECT_TRUE(del);
    // Every vertex, taken to world space, lies in the box (a turned node
    // needs all eight corners of the object-space box).
    Matrix3 nodeTM = node->GetObjTMBeforeWSM(0);
    ASSERT_EQ(m->getNumVerts(), 16);
    Box3 grown = obj->renderBuilder.RenderBox();
    grown.EnlargeBy(1e-3f);
    for (const Point3 &p : m->verts)
        EXPECT_TRUE(grown.Contains(p * nodeTM));
    ASSERT_TRUE(obj->renderBuilder.BeginRenderMesh()) << "no build under way";
    EXPECT_EQ(obj->GetRenderMesh(0, node, view, del), nullptr);
    EXPECT_FALSE(del);
    obj->renderBuilder.EndRenderMesh();
}

// Motion blur: every sub-frame sample starts from the stored whole frame below.
TEST_F(RenderMeshTest, SubFrameSamplesStartFromTheFrameBelow) {
    INode *node = GetCOREInterface()->CreateObjectNode(obj);
    SetTicksPerFrame(160);
    Seed(1);
    ParticleStepSetup::Records(obj)[0].life = 100000;
    obj->parts.vels[0] = Point3(0.01f, 0.0f, 0.0f);
    obj->valid = TRUE;
    obj->tvalid = 0;
    ParticleStepSetup::TicksPerFrame(obj, GetTicksPerFrame());
    obj->SetAFlag(QUILLSTORMS_RENDER_FLAG);
    BOOL del = FALSE;
    std::unique_ptr<Mesh> m(obj->GetRenderMesh(80, node, view, del));
    ASSERT_TRUE(obj->step.Snapshot().valid);
    EXPECT_EQ(obj->step.Snapshot().time, 0);
    EXPECT_EQ(obj->tvalid, 80);
    obj->parts.points[0].x = 1000.0f;  // a sample that does not come back
    m.reset(obj->GetRenderMesh(120, node, view, del));
    EXPECT_EQ(obj->tvalid, 120);
    EXPECT_NEAR(obj->parts.points[0].x, 1.2f, 1e-4f) << "continued from frame 0, not from the sample at 80";
    EXPECT_EQ(obj->parts.ages[0], 30 + 120);
    // A frame-aligned sample of the same frame restores the stored state too.
    obj->parts.points[0].x = 1000.0f;
    m.reset(obj->GetRenderMesh(0, node, view, del));
    EXPECT_EQ(obj->parts.points[0].x, 0.0f);
    // The next frame stores a new snapshot; a negative time floors downward.
    m.reset(obj->GetRenderMesh(200, node, view, del));
    EXPECT_EQ(obj->step.Snapshot().time, 160);
    m.reset(obj->GetRenderMesh(-100, node, view, del));
    EXPECT_EQ(obj->step.Snapshot().time, -160);
    EXPECT_EQ(obj->tvalid, -100);
    // At the start of the time line the frame below is held to it.
    m.reset(obj->GetRenderMesh(TIME_NegInfinity + 1, node, view, del));
    EXPECT_EQ(obj->step.Snapshot().time, TIME_NegInfinity);
    obj->RenderEnd(0);
    EXPECT_FALSE(obj->step.Snapshot().valid);
}

}  // namespace
