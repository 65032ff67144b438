// The explosion system's render mesh: counts, faces and material ids per
// shape, the facing squares, the flip under a mirroring node, the sub-frame
// sample that leaves the simulation at the frame below, and a rendered frame.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "tests/quillflare/PartExplScene.h"
#include "host/bitmap.h"
#include "host/camera.h"
#include "host/defaultscene.h"
#include "host/light.h"
#include "host/multimtl.h"
#include "host/particlemesh.h"
#include "host/scanline.h"
#include "host/stdmat.h"
#include "quillflare/abomb/PartExplEmission.h"

namespace {

constexpr TimeValue kFrame = 160;

class CameraView : public View {
public:
    explicit CameraView(const Point3 &eye, const Point3 &target = Point3(0.0f, 0.0f, 0.0f)) {
        worldToView = Inverse(LookAtMatrix(eye, target));
    }
    Point2 ViewToScreen(Point3 p) override { return Point2(p.x, p.y); }
};

struct MeshDeleter {
    void operator()(Mesh *m) const { delete m; }
};
using MeshPtr = std::unique_ptr<Mesh, MeshDeleter>;

// The corners of face f in world space.
void WorldCorners(const Mesh &m, int f, const Matrix3 &tm, Point3 w[3]) {
    for (int c = 0; c < 3; ++c)
        w[c] = m.verts[m.faces[f].v[c]] * tm;
}
Point3 WorldNormal(const Mesh &m, int f, const Matrix3 &tm) {
    Point3 w[3];
    WorldCorners(m, f, tm, w);
    return Normalize((w[1] - w[0]) ^ (w[2] - w[0]));
}
// The normal the renderer takes for face f: the object-space normal carried
// into the world as normals are carried, which a mirroring tm turns against
// the winding of the world-space corners.
Point3 ShownNormal(const Mesh &m, int f, const Matrix3 &tm) {
    return WorldNormal(m, f, tm) * (IsMirrored(tm) ? -1.0f : 1.0f);
}

class ABombMesh : public ABombScene {
protected:
    void SetUp() override {
        ABombScene::SetUp();
        node->SetNodeTM(0, RotateZMatrix(0.3f) * TransMatrix(Point3(5.0f, 8.0f, -2.0f)));
        FireOn();
        pb->SetValue(ABOMB_CONSTANT_RATE, 0, 0);
        pb->SetValue(ABOMB_VIEWPORT_RATE, 0, 60.0f);
        pb->SetValue(ABOMB_RENDER_RATE, 0, 60.0f);
        pb->SetValue(ABOMB_LIFE_TIME, 0, 1.0f);
        pb->SetValue(ABOMB_SPEED, 0, 30.0f);
        pb->SetValue(ABOMB_EMIT_ANGLE_VAR, 0, 50.0f);
        pb->SetValue(ABOMB_SIZE, 0, 1.5f);
    }
    MeshPtr Render(TimeValue t, ABombObject *o = nullptr, INode *n = nullptr) {
        BOOL needDelete = FALSE;
        Mesh *m = (o ? o : bomb)->GetRenderMesh(t, n ? n : node, view, needDelete);
        EXPECT_TRUE(needDelete);
        return MeshPtr(m);
    }
    std::vector<int> LiveSlots(ABombObject *o = nullptr) const {
        o = o ? o : bomb;
        std::vector<int> slots;
        for (int i = 0; i < o->parts.Count(); ++i)
            if (o->parts.ages[i] >= 0)
                slots.push_back(i);
        return slots;
    }
    float FadedSize(int i) const { return SizeFade(bomb->parts.ages[i], std::max(bomb->Records()[i].life, 1), 1.5f); }
    CameraView view{Point3(30.0f, -250.0f, 120.0f)};
};

// Every live particle gets its shape in slot order: its vertices, texture
// vertices, faces and texture faces, the faces' material id its slot.
TEST_F(ABombMesh, EachShapeGivesItsCountsAndTheSlotAsMaterial) {
    struct Case {
        int shape, verts, faces;
        DWORD smGroup;
    } cases[] = {{0, 6, 2, 0}, {1, 3, 1, 0}, {2, 4, 2, 1}};
    TimeValue t = 30 * kFrame;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shape);
        pb->SetValue(ABOMB_SHAPE, 0, c.shape);
        MeshPtr m = Render(t);
        std::vector<int> slots = LiveSlots();
        ASSERT_GT(slots.size(), 20u);
        int n = int(slots.size());
        ASSERT_EQ(m->getNumVerts(), n * c.verts);
        ASSERT_EQ(m->getNumTVerts(), n * c.verts);
        ASSERT_EQ(m->getNumFaces(), n * c.faces);
        ASSERT_EQ(int(m->tvFace.size()), n * c.faces);
        Matrix3 tm = node->GetObjTMAfterWSM(t);
        for (int k = 0; k < n; ++k) {
            int i = slots[k];
            Point3 p = bomb->parts.points[i];
            for (int f = k * c.faces; f < (k + 1) * c.faces; ++f) {
                const Face &face = m->faces[f];
                EXPECT_EQ(face.getMatID(), MtlID(i)) << f;
                EXPECT_EQ(face.getSmGroup(), c.smGroup) << f;
                for (int j = 0; j < 3; ++j) {
                    EXPECT_GE(int(face.v[j]), k * c.verts) << f;
                    EXPECT_LT(int(face.v[j]), (k + 1) * c.verts) << f;
                    EXPECT_EQ(m->tvFace[f].t[j], face.v[j]) << f;
                }
            }
            if (c.shape == 2)
                continue;
            // A circle of the faded size in the world X-Z plane around the particle.
            for (int j = 0; j < c.verts; ++j) {
                Point3 d = m->verts[k * c.verts + j] * tm - p;
                float a = float(j) * 6.2831855f / float(c.verts);
                EXPECT_NEAR(Length(d), FadedSize(i), 1e-3f);
                EXPECT_NEAR(d.y, 0.0f, 1e-3f);
                EXPECT_LT(Length(m->tVerts[k * c.verts + j] -
                                 Point3(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a), 0.0f)),
                          1e-5f);
            }
        }
    }
}

// The default size of 0 renders nothing, though the particles are there.
TEST_F(ABombMesh, NoSizeGivesAnEmptyMesh) {
    pb->SetValue(ABOMB_SIZE, 0, 0.0f);
    MeshPtr m = Render(30 * kFrame);
    ASSERT_FALSE(LiveSlots().empty());
    EXPECT_EQ(m->getNumFaces(), 0);
    EXPECT_EQ(m->getNumVerts(), 0);
}

// "Facing": a square of edge 2s around the particle, its right side level,
// turned towards the camera; also for a camera straight above.
TEST_F(ABombMesh, FacingSquaresTurnToTheCamera) {
    pb->SetValue(ABOMB_SHAPE, 0, 2);
    TimeValue t = 30 * kFrame;
    for (Point3 eye : {Point3(30.0f, -250.0f, 120.0f), Point3(0.0f, 0.0f, 400.0f)}) {
        view = CameraView(eye, Point3(0.0f, 0.0f, 0.0f));
        MeshPtr m = Render(t);
        std::vector<int> slots = LiveSlots();
        Matrix3 tm = node->GetObjTMAfterWSM(t);
        for (size_t k = 0; k < slots.size(); ++k) {
            Point3 p = bomb->parts.points[slots[k]];
            float s = FadedSize(slots[k]);
            Point3 w[4];
            for (int j = 0; j < 4; ++j) {
                w[j] = m->verts[4 * k + j] * tm;
                ASSERT_TRUE(Finite(w[j]));
            }
            EXPECT_LT(Length((w[0] + w[2]) * 0.5f - p), 1e-3f);
            EXPECT_NEAR(Length(w[0] - w[1]), 2.0f * s, 1e-3f);
            EXPECT_NEAR(Length(w[1] - w[2]), 2.0f * s, 1e-3f);
            EXPECT_NEAR((w[0] - w[1]).z, 0.0f, 1e-3f) << "level";
            Point3 toCamera = Normalize(eye - p);
            for (int f = 2 * int(k); f < 2 * int(k) + 2; ++f)
                EXPECT_GT(WorldNormal(*m, f, tm) % toCamera, 0.999f) << f;
            EXPECT_EQ(m->tVerts[4 * k], Point3(1.0f, 1.0f, 0.0f));
            EXPECT_EQ(m->tVerts[4 * k + 2], Point3(0.0f, 0.0f, 0.0f));
        }
    }
    // Looking straight down onto a particle: the square is still whole.
    Point3 p = bomb->parts.points[LiveSlots()[0]];
    view = CameraView(p + Point3(0.0f, 0.0f, 100.0f), p);
    MeshPtr m = Render(t);
    Matrix3 tm = node->GetObjTMAfterWSM(t);
    EXPECT_GT(WorldNormal(*m, 0, tm).z, 0.999f);
}

// A node that mirrors (a new A-Bomb's node does) would show the faces from
// behind; they are flipped once for the whole mesh, so the renderer sees the
// faces of an unmirrored node, whether the particles are even or odd.
TEST_F(ABombMesh, AMirroringNodeFlipsTheFacesOnce) {
    Matrix3 plain = TransMatrix(Point3(5.0f, 8.0f, -2.0f));
    Matrix3 mirrored = plain;
    mirrored.SetRow(2, Point3(0.0f, 0.0f, -1.0f));
    bool counts[2] = {false, false};
    TimeValue t = 20 * kFrame;
    for (float rate : {60.0f, 63.0f, 66.0f, 69.0f})
        for (int shape : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << "shape " << shape << " at rate " << rate);
            pb->SetValue(ABOMB_VIEWPORT_RATE, 0, rate);
            pb->SetValue(ABOMB_SHAPE, 0, shape);
            node->SetNodeTM(0, plain);
            MeshPtr a = Render(t);
            std::vector<Point3> positions;
            for (int i : LiveSlots())
                positions.push_back(bomb->parts.points[i]);
            node->SetNodeTM(0, mirrored);
            MeshPtr b = Render(t);
            ASSERT_EQ(bomb->tvalid, t);
            size_t k = 0;
            for (int i : LiveSlots())
                ASSERT_EQ(bomb->parts.points[i], positions[k++]) << "the same particles";
            counts[positions.size() % 2] = true;
            ASSERT_EQ(a->getNumFaces(), b->getNumFaces());
            for (int f = 0; f < a->getNumFaces(); ++f) {
                Point3 na = ShownNormal(*a, f, plain), nb = ShownNormal(*b, f, mirrored);
                EXPECT_GT(na % nb, 0.999f) << f;
            }
        }
    EXPECT_TRUE(counts[0] && counts[1]) << "both an even and an odd number of particles seen";
}

// A motion-blur sample between frames 10 and 11 starts from frame 10 and puts
// it back: rendering 10, 10.5 and 11 gives at 11 what rendering 10 and 11
// gives. The copy keeps the live count with the slots, so nothing live is
// freed afterwards.
TEST_F(ABombMesh, ASubFrameSampleLeavesTheFrameBelow) {
    ABombObject *other = NewBomb();
    INode *otherNode = GetCOREInterface()->CreateObjectNode(other);
    otherNode->SetNodeTM(0, node->GetNodeTM(0));
    other->ReplaceReference(0, pb->Clone(*std::unique_ptr<RemapDir>(NewRemapDir())));
    for (int shape : {0, 2}) {
        SCOPED_TRACE(shape);
        pb->SetValue(ABOMB_SHAPE, 0, shape);
        other->GetParamBlock()->SetValue(ABOMB_SHAPE, 0, shape);
        bomb->RenderBegin(10 * kFrame);
        other->RenderBegin(10 * kFrame);

        MeshPtr frame10 = Render(10 * kFrame);
        Slots at10;
        for (int i = 0; i < bomb->parts.Count(); ++i) {
            at10.pos.push_back(bomb->parts.points[i]);
            at10.age.push_back(bomb->parts.ages[i]);
        }
        int live10 = bomb->LiveCount();
        MeshPtr sample = Render(10 * kFrame + 80);
        EXPECT_FALSE(sample->verts == frame10->verts) << "the sample shows the particles moved on";
        EXPECT_EQ(bomb->tvalid, 10 * kFrame);
        EXPECT_EQ(bomb->LiveCount(), live10);
        EXPECT_EQ(bomb->LiveCount(), CountLive(bomb));
        ASSERT_EQ(bomb->parts.Count(), int(at10.pos.size()));
        for (int i = 0; i < bomb->parts.Count(); ++i) {
            EXPECT_EQ(bomb->parts.points[i], at10.pos[i]) << i;
            EXPECT_EQ(bomb->parts.ages[i], at10.age[i]) << i;
        }
        MeshPtr after = Render(11 * kFrame);

        Render(10 * kFrame, other, otherNode);
        MeshPtr alone = Render(11 * kFrame, other, otherNode);
        ASSERT_GT(alone->getNumFaces(), 0);
        EXPECT_EQ(after->verts, alone->verts);
        ASSERT_EQ(after->getNumFaces(), alone->getNumFaces());
        for (int f = 0; f < after->getNumFaces(); ++f)
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(after->faces[f].v[j], alone->faces[f].v[j]);
        EXPECT_EQ(bomb->LiveCount(), CountLive(bomb));
        bomb->RenderEnd(11 * kFrame);
        other->RenderEnd(11 * kFrame);
    }
}

// The host renders an A-Bomb as made in a viewport (its node mirrors), its
// faces in the colours of a three-slot multi-material by slot.
TEST_F(ABombMesh, ARenderedFrame) {
    const int W = 320, H = 240;
    Interface *ip = GetCOREInterface();
    FreeCamera *camera = new FreeCamera;
    camera->SetFOV(0, 0.8f);
    INode *camNode = ip->CreateObjectNode(camera);
    camNode->SetNodeTM(0, LookAtMatrix(Point3(0.0f, -160.0f, 60.0f), Point3(0.0f, 0.0f, 30.0f)));
    INode *light = ip->CreateObjectNode(new OmniLight);
    light->SetNodeTM(0, TransMatrix(Point3(-60.0f, -120.0f, 100.0f)));
    Matrix3 made;
    made.SetRow(2, Point3(0.0f, 0.0f, -1.0f));
    node->SetNodeTM(0, made);
    pb->SetValue(ABOMB_SHAPE, 0, 2);
    pb->SetValue(ABOMB_SIZE, 0, 2.5f);
    pb->SetValue(ABOMB_RENDER_RATE, 0, 150.0f);
    pb->SetValue(ABOMB_SPEED, 0, 5.0f);
    pb->SetValue(ABOMB_EMITTER_WIDTH, 0, 30.0f);
    pb->SetValue(ABOMB_EMITTER_HEIGHT, 0, 30.0f);
    MultiMtl *mtl = new MultiMtl;
    mtl->SetNumSubMtls(3);
    const Color colours[3] = {Color(0.95f, 0.2f, 0.1f), Color(0.2f, 0.85f, 0.2f), Color(0.2f, 0.35f, 0.95f)};
    for (int k = 0; k < 3; ++k) {
        StdMat *m = NewDefaultStdMat();
        m->SetDiffuse(colours[k], 0);
        m->SetAmbient(colours[k], 0);
        mtl->SetSubMtl(k, m);
    }
    node->SetMtl(mtl);

    BitmapInfo bi;
    bi.SetWidth(W);
    bi.SetHeight(H);
    Bitmap *bm = TheManager->Create(bi);
    FrameRendParams frp;
    frp.background = Color(0.05f, 0.05f, 0.1f);
    frp.ambient = Color(0.3f, 0.3f, 0.3f);
    ScanlineRenderer renderer;
    RendParams rp;
    ASSERT_TRUE(renderer.Open(ip->GetRootNode(), camNode, nullptr, rp, nullptr));
    EXPECT_EQ(renderer.Render(20 * kFrame, bm, frp, nullptr), 1);
    renderer.Close(nullptr);
    // Pixels of all three sub-materials show.
    int seen[3] = {0, 0, 0};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            BMM_Color_64 c = {0, 0, 0, 0};
            bm->GetPixels(x, y, 1, &c);
            float r = c.r / 65535.0f, g = c.g / 65535.0f, b = c.b / 65535.0f;
            if (r > 2.0f * g && r > 2.0f * b)
                ++seen[0];
            else if (g > 2.0f * r && g > 2.0f * b)
                ++seen[1];
            else if (b > 2.0f * r && b > 1.5f * g)
                ++seen[2];
        }
    for (int k = 0; k < 3; ++k)
        EXPECT_GT(seen[k], 50) << k;
    std::string error;
    EXPECT_TRUE(WriteBitmapPng(bm, "abomb_render_facing.png", &error)) << error;
    bm->DeleteThis();
}

}  // namespace
