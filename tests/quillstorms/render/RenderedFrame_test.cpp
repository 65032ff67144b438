// Frames of particle systems rendered by the host's renderer, shaded with
// the node's material; the pictures are kept in the temporary folder.
#include <string>

#include "tests/quillstorms/FragmentFixture.h"
#include "tests/quillstorms/RenderMeshFixture.h"
#include "host/bitmap.h"
#include "host/camera.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/light.h"
#include "host/scanline.h"
#include "host/stdmat.h"
#include "support/mesh_shells.h"
#include "support/temp_path.h"

namespace {

// Picture size, shared by the bitmap and by PixelAt, so changing it here keeps the projection and
// the picture in step.
const int W = 320, H = 240;

// Fixture that owns one small scene: a camera, an omni light, a particle system whose node carries
// a red, green and blue multi-material, and a bitmap. A test seeds particles straight into the
// system's arrays, sets parameters, calls RenderFrame and then reads colours back with PixelAt at
// the particles' own world positions. No simulation runs, so what is seeded is what is drawn.
class RenderedFrame : public testing::Test {
protected:
    void SetUp() override {
        ip = GetCOREInterface();
        // Clears nodes left by an earlier test before new ones are made, since the renderer starts
        // from the root node and would draw them too.
        ip->ResetScene();
        camera = new FreeCamera;
        camera->SetFOV(0, 0.9f);
        // The camera node gets no transform of its own. PixelAt relies on that: it projects as if
        // the view started at the origin.
        camNode = ip->CreateObjectNode(camera);
        INode *light = ip->CreateObjectNode(new OmniLight);
        light->SetNodeTM(0, TransMatrix(Point3(-60.0f, 80.0f, 40.0f)));
        BitmapInfo bi;
        bi.SetWidth(W);
        bi.SetHeight(H);
        bm = TheManager->Create(bi);
        // MetaParticlesBlendIntoShells compares pixels with this red and blue to recognise empty
        // background, so its numbers must follow a change here.
        frp.background = Color(0.1f, 0.1f, 0.15f);
        frp.ambient = Color(0.2f, 0.2f, 0.2f);  // flat shapes turned from the light still show their colour
        system = new SeededSystem;
        node = ip->CreateObjectNode(system);
        // Three sub-materials: red, green, blue.
        MultiMtl *mtl = new MultiMtl;
        mtl->SetNumSubMtls(3);
        const Color colours[3] = {Color(0.9f, 0.15f, 0.1f), Color(0.15f, 0.85f, 0.2f), Color(0.2f, 0.3f, 0.95f)};
        for (int k = 0; k < 3; ++k) {
            StdMat *m = NewDefaultStdMat();
            m->SetDiffuse(colours[k], 0);
            m->SetAmbient(colours[k], 0);
            // Index k gives red, green and blue in the order of the colour channels, which lets
            // the tests use a sub-material index as a channel index.
            mtl->SetSubMtl(k, m);
        }
        node->SetMtl(mtl);
    }
    void TearDown() override {
        bm->DeleteThis();
        ip->ResetScene();
    }
    // Eight rows of five particles, 14 apart, at z = -150, each turned its
    // own way so the solid shapes show three sides.
    void SeedGrid() {
        int n = 40;
        system->parts.SetCount(n, PARTICLE_VELS | PARTICLE_AGES | PARTICLE_RADIUS);
        ParticleStepSetup::Records(system).SetCount(n);
        for (int i = 0; i < n; ++i) {
            int row = i / 5, col = i % 5;
            ParticleRecord r;
            r.life = 1000;
            // The birth frame picks the sub-material, so particle i is expected in colour i % 3.
            // Neighbours differ by 1 along a row and by 5 down a column, neither a multiple of 3,
            // so adjacent particles never share a colour and a pixel read from the wrong one shows
            // up.
            r.birthFrame = i;
            r.tm = RotateXMatrix(0.5f + 0.1f * col) * RotateYMatrix(0.6f);
            ParticleStepSetup::Records(system)[i] = r;
            // Columns run from x = -48 to 48 and rows from y = 49 down to -49. Particle 7 is row
            // 1, column 2, and lies at (0, 35, -150).
            system->parts.points[i] = Point3(-48.0f + 24.0f * col, 49.0f - 14.0f * row, -150.0f);
            system->parts.ages[i] = 10;
            system->parts.radius[i] = 9.0f;
        }
        // The live count is separate from the sizes of the two arrays, and all three must agree on
        // n.
        ParticleStepSetup::LiveCount(system, n);
        ParticleStepSetup::Sim(system).birth.size = 9.0f;
    }
    // Returns -1 when the renderer cannot open, otherwise the result of Render. Callers assert 1,
    // so both kinds of failure stop the test before any pixel is read.
    int RenderFrame() {
        ScanlineRenderer renderer;
        RendParams rp;
        if (!renderer.Open(ip->GetRootNode(), camNode, nullptr, rp, nullptr))
            return -1;
        int ok = renderer.Render(0, bm, frp, nullptr);
        renderer.Close(nullptr);
        return ok;
    }
    // Projects a world point to a pixel and returns its colour scaled to 0..1. The point must lie
    // in front of the camera, with negative z, and inside the picture, as nothing is clamped. With
    // k about 331, the point (-48, 49, -150) lands on pixel (54, 11).
    Color PixelAt(const Point3 &p) {
        // The camera looks down -Z from the origin with a horizontal view of 0.9 rad.
        float k = (W / 2.0f) / std::tan(0.45f);
        int x = int(W / 2.0f + k * p.x / -p.z), y = int(H / 2.0f - k * p.y / -p.z);
        // Zeroed first, so a read that delivers nothing gives black and not stray memory.
        BMM_Color_64 c = {0, 0, 0, 0};
        bm->GetPixels(x, y, 1, &c);
        return Color(c.r / 65535.0f, c.g / 65535.0f, c.b / 65535.0f);
    }

    Interface *ip;
    FreeCamera *camera;
    INode *camNode, *node;
    SeededSystem *system;
    Bitmap *bm;
    FrameRendParams frp;
};

// Every standard shape rendered, each particle in the colour of the
// sub-material its birth frame chooses.
TEST_F(RenderedFrame, StandardShapesInTheirMaterials) {
    SeedGrid();
    system->GetBlock()->SetValue(PID_PARTICLE_TYPES, 0, 0);
    system->GetBlock()->SetValue(PID_MATERIAL_SOURCE, 0, 0);
    // The particles are seeded once, and each pass changes only the shape parameter before
    // rendering into the same bitmap.
    for (int shape = 0; shape < SHAPE_COUNT; ++shape) {
        SCOPED_TRACE(shape);
        system->GetBlock()->SetValue(PID_STANDARD_PARTICLES, 0, shape);
        ASSERT_EQ(RenderFrame(), 1);
        // The shape test sits in the loop condition, so the constant shape is still rendered and
        // saved, and only its pixel checks are skipped.
        for (int i = 0; i < 40 && shape != SHAPE_CONSTANT; ++i) {  // its discs are a few pixels wide
            Color c = PixelAt(system->parts.points[i]);
            int id = i % 3;
            float own = id == 0 ? c.r : id == 1 ? c.g : c.b;
            // Comparing with the stronger of the other two channels, not with a fixed level, keeps
            // the check independent of how brightly a side is lit.
            float other = id == 0 ? std::max(c.g, c.b) : id == 1 ? std::max(c.r, c.b) : std::max(c.r, c.g);
            EXPECT_GT(own, other) << "particle " << i << " (" << c.r << ", " << c.g << ", " << c.b << ")";
        }
        std::string path = ProcessTempPath(("quillstorms_shape" + std::to_string(shape) + ".png").c_str());
        std::string error;
        EXPECT_TRUE(WriteBitmapPng(bm, path.c_str(), &error)) << error;
    }
}

// Writes the bitmap to a PNG in the temporary folder and returns its path. A failed write is
// recorded as a test failure but does not end the test.
std::string SavePicture(Bitmap *bm, const char *name) {
    std::string path = ProcessTempPath(name), error;
    EXPECT_TRUE(WriteBitmapPng(bm, path.c_str(), &error)) << error;
    return path;
}

// True when the given channel (0 red, 1 green, otherwise blue) is strictly the strongest. Greys
// and black therefore give false for all three.
bool Dominant(const Color &c, int channel) {
    float own = channel == 0 ? c.r : channel == 1 ? c.g : c.b;
    float other = channel == 0 ? std::max(c.g, c.b) : channel == 1 ? std::max(c.r, c.b) : std::max(c.r, c.g);
    return own > other;
}

// Instanced geometry: boxes and spheres in their own materials, gathered
// into the node's generated material by "Update Material".
TEST_F(RenderedFrame, InstancesInTheirOwnMaterials) {
    TriObject *box = CreateNewTriObject(), *ball = CreateNewTriObject();
    MakeBoxMesh(box->mesh, 2.0f, 2.0f, 2.0f);
    MakeSphereMesh(ball->mesh, 1.0f, 12);
    INode *boxNode = ip->CreateObjectNode(box), *ballNode = ip->CreateObjectNode(ball);
    // The box shares its sub-materials with the node's material, so they must be fetched before
    // BuildMultiMaterial gives the node its generated one.
    MultiMtl *sides = new MultiMtl;  // red, green and blue sides
    sides->SetNumSubMtls(3);
    for (int k = 0; k < 3; ++k)
        sides->SetSubMtl(k, node->GetMtl()->GetSubMtl(k));
    boxNode->SetMtl(sides);
    StdMat *yellow = NewDefaultStdMat();
    yellow->SetDiffuse(Color(0.9f, 0.8f, 0.1f), 0);
    yellow->SetAmbient(Color(0.9f, 0.8f, 0.1f), 0);
    ballNode->SetMtl(yellow);
    // The source nodes are hidden so that only the particles' copies appear in the picture.
    boxNode->Hide(TRUE), ballNode->Hide(TRUE);
    system->instances.AddObject(boxNode);
    system->instances.AddObject(ballNode);
    SeedGrid();
    for (int i = 0; i < 40; ++i)
        ParticleStepSetup::Records(system)[i].instanceIndex = i % 2;
    // The odd and even loops below depend on the assignment just made: even particles take index
    // 0, the box added first, and odd ones index 1, the ball.
    ParticleStepSetup::Sim(system).birth.normalizeSize = TRUE;
    system->GetBlock()->SetValue(PID_PARTICLE_TYPES, 0, 2);
    system->GetBlock()->SetValue(PID_MATERIAL_SOURCE, 0, 1);
    system->RefreshOwnNode();
    // Built only once the instances, their materials and the material source are set, because it
    // gathers from them. The count below is 7: three box sides, one yellow and the node's own
    // three.
    system->renderBuilder.BuildMultiMaterial();
    ASSERT_EQ(node->GetMtl()->NumSubMtls(), 3 + 1 + 3) << "the box's, the ball's, then the node's own three";
    ASSERT_EQ(RenderFrame(), 1);
    for (int i = 1; i < 40; i += 2) {
        Color c = PixelAt(system->parts.points[i]);
        // Yellow has red 0.9 and green 0.8 against blue 0.1. The box's red side fails this test,
        // as its green 0.15 is below twice its blue 0.1, so a ball drawn in a box material is
        // caught.
        EXPECT_TRUE(c.r > 2.0f * c.b && c.g > 2.0f * c.b)
            << "ball " << i << " yellow: " << c.r << " " << c.g << " " << c.b;
    }
    for (int i = 0; i < 40; i += 2) {
        Color c = PixelAt(system->parts.points[i]);
        // Which side of a box faces the pixel is not worked out, so only brightness is checked:
        // 0.3 is twice the background's strongest channel, 0.15.
        EXPECT_GT(std::max(c.r, std::max(c.g, c.b)), 0.3f) << "box " << i << " shows";
    }
    SavePicture(bm, "quillstorms_instances.png");
}

// Fragments of a thick emitter flying off, and the "Solid" rest mesh with
// the broken half pressed in: fronts red, walls green, the rest's surface
// blue and its pit floor red.
TEST_F(RenderedFrame, FragmentsAndTheRestMesh) {
    TriObject *grid = GridObject(6, 4, 10.0f);
    INode *emitter = ip->CreateObjectNode(grid);
    // The grid of 6 by 4 cells, each 10 wide, thus spans x from -30 to 30 and y from -20 to 20,
    // centred in the view.
    emitter->SetNodeTM(0, TransMatrix(Point3(-30.0f, -20.0f, -150.0f)));
    emitter->Hide(TRUE);
    system->emitterHolder.SetEmitter(emitter);
    ParameterBlock *b = system->GetBlock();
    b->SetValue(PID_PARTICLE_TYPES, 0, 3);
    b->SetValue(PID_MATERIAL_SOURCE, 0, 2);
    b->SetValue(PID_FRAGMENTATION_ON, 0, 1);
    b->SetValue(PID_FIRE, 0, 0);
    b->SetValue(PID_COORDINATE_SOURCE, 0, 0);
    b->SetValue(PID_U_EMITTER, 0, 1);
    b->SetValue(PID_V_EMITTER, 0, 1);
    b->SetValue(PID_FRAGMENT_TYPE, 0, 0);
    b->SetValue(PID_THICKNESS, 0, 2.0f);
    // These ids count from 1 while sub-materials count from 0: id 1 is red, 2 green and 3 blue.
    // The rest mesh below uses them in reverse order, so its surface and the fragments' fronts can
    // be told apart.
    b->SetValue(PID_OUTSIDE_MAT_ID, 0, 1);
    b->SetValue(PID_EDGE_MAT_ID, 0, 2);
    b->SetValue(PID_BACKSIDE_MAT_ID, 0, 3);
    b->SetValue(PID_REST_MESH_TYPE, 0, 2);
    b->SetValue(PID_REST_THICKNESS, 0, 6.0f);
    b->SetValue(PID_REST_OUTSIDE_MAT_ID, 0, 3);
    b->SetValue(PID_REST_EDGE_MAT_ID, 0, 2);
    b->SetValue(PID_REST_BACKSIDE_MAT_ID, 0, 1);
    // The settings are read after all parameters are set and before the emitter is sampled, since
    // the calls below work on this state and not through a normal simulation step.
    system->step.ReadRestartCache();
    system->step.ReadBirthSettings();
    system->sampler.UpdateEmitter(0, node);
    // The left half (cells x 0 to 2) breaks.
    for (int s = 0; s < system->sampler.Samples().Count(); ++s) {
        int f = system->sampler.Samples()[s].face;
        // Two faces make a cell and six cells a row, so (f / 2) % 6 is the cell's column. Face 15
        // is in cell 7, column 1, and breaks, while face 9 is in cell 4, column 4, and stays.
        // Three columns by four rows by two faces give the 24 fragments asserted below.
        if ((f / 2) % 6 < 3) {
            ParticleStepSetup::NewBrokenSamples(system).Append(1, &s);
            system->sampler.BreakFace(f);
        }
    }
    ParticleStepSetup::BrokenFaceCount(system, system->step.NewBrokenSamples().Count());
    // The rest mesh depends on which faces are broken, so it is invalidated after the loop has
    // broken them.
    system->renderBuilder.InvalidateRestMesh();
    system->step.BirthFragments(0, node);
    ASSERT_EQ(system->step.FragmentCount(), 24);
    // Off towards the camera and up, each turned a little towards the light.
    for (int i = 0; i < system->parts.Count(); ++i) {
        if (!system->step.Records()[i].fragmentMesh)
            continue;
        system->parts.points[i] += Point3(-8.0f, 12.0f, 45.0f);
        ParticleStepSetup::Records(system)[i].tm = RotateXMatrix(-0.3f - 0.03f * i) * RotateYMatrix(-0.35f);
    }
    ASSERT_EQ(RenderFrame(), 1);
    // This point lies in the unbroken right half on the emitter's plane. The next one lies in the
    // broken half, 6 deeper, which is the rest thickness.
    EXPECT_TRUE(Dominant(PixelAt(Point3(20.0f, 5.0f, -150.0f)), 2)) << "the rest's whole surface";
    EXPECT_TRUE(Dominant(PixelAt(Point3(-15.0f, -5.0f, -156.0f)), 0)) << "the pit floor";
    SavePicture(bm, "quillstorms_fragments.png");
}

// Meta particles rendered: fourteen particles on a ring flow into one torus
// with an open middle; three lone particles stay spheres of their radii. The
// surface keeps its own material id 0, so all of it is red.
TEST_F(RenderedFrame, MetaParticlesBlendIntoShells) {
    const Point3 ringCentre(-35.0f, 0.0f, -150.0f);
    const Point3 lone[3] = {Point3(15.0f, 30.0f, -150.0f), Point3(35.0f, -5.0f, -150.0f),
                            Point3(55.0f, -40.0f, -150.0f)};
    const float loneRadius[3] = {4.0f, 7.0f, 10.0f};
    int n = 17;
    system->parts.SetCount(n, PARTICLE_VELS | PARTICLE_AGES | PARTICLE_RADIUS | PARTICLE_TENSION);
    ParticleStepSetup::Records(system).SetCount(n);
    for (int i = 0; i < n; ++i) {
        ParticleRecord r;
        r.life = 1000;
        ParticleStepSetup::Records(system)[i] = r;
        system->parts.ages[i] = 10;
        system->parts.tension[i] = 1.0f;
        if (i < 14) {
            float a = 2.0f * 3.14159265f * i / 14.0f;
            // Neighbouring centres are about 11.1 apart, more than the two radii of 5 together, so
            // plain spheres would not touch. Only blending can close the ring.
            system->parts.points[i] = ringCentre + Point3(25.0f * std::cos(a), 25.0f * std::sin(a), 0.0f);
            system->parts.radius[i] = 5.0f;
        } else {
            system->parts.points[i] = lone[i - 14];
            system->parts.radius[i] = loneRadius[i - 14];
        }
    }
    ParticleStepSetup::LiveCount(system, n);
    ParticleStepSetup::Sim(system).birth.size = 5.0f;
    ParameterBlock *b = system->GetBlock();
    b->SetValue(PID_PARTICLE_TYPES, 0, 1);
    b->SetValue(PID_MATERIAL_SOURCE, 0, 0);
    b->SetValue(PID_TENSION, 0, 1.0f);
    // Both coarseness values are equal, so the mesh is equally fine whichever of them is read.
    b->SetValue(PID_COARSENESS_RENDER, 0, 0.8f);
    b->SetValue(PID_COARSENESS_VIEW, 0, 0.8f);

    TestView view;
    BOOL del = FALSE;
    Mesh *mesh = system->GetRenderMesh(0, node, view, del);
    ASSERT_NE(mesh, nullptr);
    MeshShells s = AnalyseShells(*mesh);
    EXPECT_TRUE(s.closed);
    EXPECT_TRUE(s.consistentlyTurned);
    EXPECT_EQ(s.shells, 4);
    // The Euler number is 0 for a torus and 2 for a sphere. Together with the four shells, it
    // tells the expected result from four spheres, which would give 8.
    EXPECT_EQ(s.euler, 0 + 3 * 2) << "a torus and three spheres";
    // GetRenderMesh sets del when the caller owns the mesh. It is freed only then, and after the
    // analysis is done with it.
    if (del)
        delete mesh;

    ASSERT_EQ(RenderFrame(), 1);
    auto red = [](const Color &c) { return c.r > 0.3f && c.r > 2.0f * std::max(c.g, c.b); };
    // Green is not compared. The tolerance of 0.02 allows for rounding in the bitmap.
    auto background = [](const Color &c) { return std::fabs(c.r - 0.1f) < 0.02f && std::fabs(c.b - 0.15f) < 0.02f; };
    for (int i = 0; i < n; ++i)
        EXPECT_TRUE(red(PixelAt(system->parts.points[i]))) << "particle " << i;
    EXPECT_TRUE(background(PixelAt(ringCentre))) << "the ring is open in the middle";
    // The midpoint is about 20 from either centre, well outside the radii of 7 and 10, so any
    // surface there would mean the two had blended.
    EXPECT_TRUE(background(PixelAt((lone[1] + lone[2]) * 0.5f))) << "lone spheres stay apart";
    std::string path = ProcessTempPath("quillstorms_metas.png");
    std::string error;
    EXPECT_TRUE(WriteBitmapPng(bm, path.c_str(), &error)) << error;
}

}  // namespace
