// Gathering whole clusters: helpers below particle systems of each source
// kind, the seeds, the count rule, culling and the shadow lists.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "tests/quillflare/FlareFixture.h"
#include "tests/quillflare/FlareTestParticles.h"
#include "host/bitmap.h"
#include "host/gbuffer.h"
#include "host/renderinfo.h"
#include "quillflare/render/FlareRenderer.h"
#include "quillflare/shade/FlareGather.h"
#include "quillflare/shade/FlareLights.h"
#include "vantor/core/Random.h"
#include "tests/quillflare/render/ModuleImportHook.h"

namespace {

float SeedBits() {
    unsigned bits = FLARE_RENDER_SEED_BITS;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace

class GatherSetup : public FlareScene {
protected:
    void SetUp() override {
        FlareScene::SetUp();
        BitmapInfo bi;
        bi.SetWidth(64);
        bi.SetHeight(48);
        bm = new Bitmap(bi);
        bm->CreateChannels(BMM_CHAN_Z | BMM_CHAN_COVERAGE | BMM_CHAN_BG);
        fr.bitmap = bm;
        ri.kx = ri.ky = 100.0f;
        ri.xc = 32.0f, ri.yc = 24.0f;
        fr.renderInfo = &ri;
    }
    void TearDown() override {
        fr.EndFrame(0);
        delete bm;
        FlareScene::TearDown();
    }
    // A particle system node with a helper below it drawn by the render effect.
    TestParticles *AddSystem(int slots, INode **helperNode = nullptr) {
        auto *ps = new TestParticles(slots);
        INode *node = GetCOREInterface()->CreateObjectNode(ps);
        INode *hn = nullptr;
        FlareObject *helper = AddHelper(&hn, node);
        helper->GetLookBlock()->SetValue(PID_RENDER_MODE, 0, FLARE_MODE_EFFECT);
        helper->GetLookBlock()->SetValue(PID_USE_TUMULT, 0, 0);
        if (helperNode)
            *helperNode = hn;
        return ps;
    }
    static ParameterBlock *Look(INode *helperNode) {
        return static_cast<FlareObject *>(helperNode->GetObjectRef())->GetLookBlock();
    }
    int Blobs() {
        int n = 0;
        for (ListNode *l = fr.blobs.head; l->succ; l = l->succ)
            ++n;
        return n;
    }

    Bitmap *bm = nullptr;
    RenderInfo ri;
    FlareRenderer fr;
};

// One cluster through the whole frame: setup starts the system, the list
// holds its live particles, the end of the frame ends the system again.
TEST_F(GatherSetup, FrameOfARealParticleSystem) {
    INode *helperNode = nullptr;
    TestParticles *ps = AddSystem(5, &helperNode);
    ps->parts.ages[2] = -1;
    ASSERT_EQ(fr.SetupClusters(0, 0), 1);
    ASSERT_EQ(fr.clusters.Count(), 1);
    ClusterRecord &cl = fr.clusters[0];
    EXPECT_EQ(cl.startedRender, 1);
    EXPECT_EQ(ps->begins, 1);
    EXPECT_EQ(cl.helperNode, helperNode);
    EXPECT_EQ(cl.particleNode, helperNode->GetParentNode());
    EXPECT_EQ(cl.sourceKind, FLARE_SOURCE_OTHER);
    ASSERT_NE(cl.lights, nullptr);
    EXPECT_EQ(cl.lights->Count(), 2);  // no light in the scene

    Interval valid = FOREVER;
    fr.BuildBlobList(160, valid);
    EXPECT_EQ(valid.Start(), 160);
    EXPECT_EQ(valid.End(), 160);
    EXPECT_EQ(ps->updates, 1);
    EXPECT_EQ(cl.count, 5);
    EXPECT_EQ(Blobs(), 4);
    EXPECT_FALSE(fr.bounds.IsEmpty());
    EXPECT_EQ(fr.EndFrame(0), 1);
    EXPECT_EQ(ps->ends, 1);
    EXPECT_EQ(fr.clusters.Count(), 0);
    EXPECT_TRUE(IsListEmpty(&fr.blobs));

    // A system already rendering is neither started nor ended here.
    ps->SetAFlag(A_RENDER);
    ASSERT_EQ(fr.SetupClusters(0, 0), 1);
    EXPECT_EQ(fr.clusters[0].startedRender, 0);
    fr.BuildBlobList(0, valid);
    fr.EndFrame(0);
    EXPECT_EQ(ps->begins, 1);
    EXPECT_EQ(ps->ends, 1);
    EXPECT_EQ(ps->updates, 1);  // nor stepped
}

TEST_F(GatherSetup, SourceKindsAndTheirCounts) {
    struct {
        Class_ID id;
        int kind;
        int count;  // of 6 slots: ParticleCount 3, ParticleLife (t, -1) 4
    } cases[] = {{kQuillstorms, FLARE_SOURCE_QUILLSTORMS, 3},
                 {kLifeCount, FLARE_SOURCE_LIFECOUNT, 4},
                 {kOther, FLARE_SOURCE_OTHER, 6}};
    for (auto &c : cases) {
        GetCOREInterface()->ResetScene();
        TestParticles *ps = AddSystem(6);
        ps->id = c.id;
        ps->quillCount = 3;
        ps->lifeCount = 4;
        ASSERT_EQ(fr.SetupClusters(0, 0), 1);
        ASSERT_EQ(fr.clusters.Count(), 1);
        EXPECT_EQ(fr.clusters[0].sourceKind, c.kind);
        Interval valid;
        fr.BuildBlobList(0, valid);
        EXPECT_EQ(fr.clusters[0].count, c.count);
        EXPECT_EQ(Blobs(), c.count);
        fr.EndFrame(0);
    }
}

// Cluster seeds are the renderer's draws from its fixed seed, one per
// cluster in scan order; each cluster's noise offsets come from its own seed,
// three draws a slot, empty slots included.
TEST_F(GatherSetup, SeedsAndNoiseOffsetsRepeat) {
    INode *h1 = nullptr, *h2 = nullptr;
    TestParticles *ps = AddSystem(4, &h1);
    AddSystem(2, &h2);
    for (INode *h : {h1, h2}) {
        Look(h)->SetValue(PID_USE_TUMULT, 0, 1);
        Look(h)->SetValue(PID_POSITION_STATIC, 0, 0);
    }
    ASSERT_EQ(fr.SetupClusters(0, 0), 1);
    ASSERT_EQ(fr.clusters.Count(), 2);
    CRandom expect(SeedBits());
    float s1 = expect.Rand(), s2 = expect.Rand();
    EXPECT_EQ(fr.clusters[0].seed, s1);
    EXPECT_EQ(fr.clusters[1].seed, s2);

    auto offsetsOfSlot3 = [&]() {
        Interval valid;
        fr.BuildBlobList(0, valid);
        for (ListNode *l = fr.blobs.head; l->succ; l = l->succ) {
            BlobRecord *rec = reinterpret_cast<BlobNode *>(l)->record;
            if (rec->cluster == &fr.clusters[0] && rec->pos.x == 3.0f)
                return rec->noiseOffset;
        }
        return Point3(-1, -1, -1);
    };
    CRandom own(s1);
    for (int i = 0; i < 9; ++i)
        own.Rand();
    float x = 100.0f * own.Rand(), y = 100.0f * own.Rand(), z = 100.0f * own.Rand();
    EXPECT_EQ(offsetsOfSlot3(), Point3(x, y, z));
    EXPECT_EQ(offsetsOfSlot3(), Point3(x, y, z)) << "the next frame draws the same";
    ps->parts.ages[1] = -1;  // an empty slot before it still takes its three draws
    EXPECT_EQ(offsetsOfSlot3(), Point3(x, y, z));
    fr.EndFrame(0);
    // A new setup restarts the renderer's sequence.
    ASSERT_EQ(fr.SetupClusters(0, 0), 1);
    EXPECT_EQ(fr.clusters[0].seed, s1);
}

TEST_F(GatherSetup, CullingVisibilityAndShadowLists) {
    INode *h1 = nullptr, *h2 = nullptr;
    TestParticles *closeBy = AddSystem(3, &h1);
    AddSystem(2, &h2);
    // Slot 0 ten units behind the camera, slot 1 three behind (radius 5).
    closeBy->parts.points[0] = Point3(0, 0, 10);
    closeBy->parts.points[1] = Point3(0, 0, 3);
    Look(h1)->SetValue(PID_PARTICLE_RADIUS, 0, 5.0f);
    for (int pid : {PID_USE_AGE, PID_USE_DISTANCE, PID_USE_RADIAL, PID_USE_ROTATION})
        Look(h1)->SetValue(pid, 0, 0);                               // radius 5, unstretched
    Look(h1)->SetValue(PID_RENDER_MODE, 0, FLARE_MODE_ATMOSPHERIC);  // the first cluster: not drawn here
    Look(h2)->SetValue(PID_CAST_SHADOWS, 0, 1);
    ASSERT_EQ(fr.SetupClusters(0, 0), 1);
    Interval valid;
    fr.BuildBlobList(0, valid);
    EXPECT_EQ(Blobs(), 2);  // only the second cluster
    EXPECT_EQ(fr.shadowsOn, 1);
    // Shadow lists follow the first cluster's lights, drawn or not.
    EXPECT_EQ(fr.shadowListCount, fr.clusters[0].lights->Count());
    EXPECT_EQ(fr.shadowListCount, 2);
    fr.EndFrame(0);

    struct {
        ProjectionType proj;
        float visibility;
        int blobs;
        float seen;
    } cases[] = {{ProjPerspective, 1.0f, 2, 1.0f},
                 {ProjParallel, 1.0f, 3, 1.0f},
                 {ProjPerspective, 1.5f, 2, 1.0f},
                 {ProjPerspective, 0.5f, 2, 0.5f},
                 {ProjPerspective, 0.0f, 0, 0.0f}};
    Look(h1)->SetValue(PID_RENDER_MODE, 0, FLARE_MODE_EFFECT);
    Look(h2)->SetValue(PID_RENDER_MODE, 0, FLARE_MODE_ATMOSPHERIC);
    for (auto &c : cases) {
        ri.projType = c.proj;
        h1->SetVisibility(0, c.visibility);
        ASSERT_EQ(fr.SetupClusters(0, 0), 1);
        fr.BuildBlobList(0, valid);
        EXPECT_EQ(Blobs(), c.blobs) << c.proj << " " << c.visibility;
        if (c.blobs) {
            EXPECT_EQ(fr.clusters[0].visibility, c.seen);
        }
        fr.EndFrame(0);
    }
}

namespace {

// For its scope, counts the fire's module's allocations of one size and
// refuses the refuse-th of them (0: none).
class OneRefusedAllocation {
public:
    using MallocFn = void *(__cdecl *)(size_t);
    OneRefusedAllocation(size_t size, int refuse) {
        OneRefusedAllocation::size = size;
        OneRefusedAllocation::refuse = refuse;
        seen = 0;
        real = hook.Real<MallocFn>();
    }
    // How many allocations of the size were asked for so far.
    static int Seen() { return seen; }

private:
    static void *__cdecl StandIn(size_t n) {
        if (n == size && ++seen == refuse)
            return nullptr;
        return real(n);
    }
    static inline MallocFn real = nullptr;
    static inline size_t size = 0;
    static inline int refuse = 0, seen = 0;
    ModuleImportHook hook{"msvcrt.dll", "malloc", reinterpret_cast<void *>(&StandIn)};
};

}  // namespace

// A particle whose blob node or record gets no memory is left out, and only
// that one: the particles after it are gathered as before. Six particles at
// one depth (the list keeps their order), the third one's allocation refused.
TEST_F(GatherSetup, AParticleWithoutMemoryForItsBlobIsTheOnlyOneLeftOut) {
    AddSystem(6);
    auto slotsGathered = [&](size_t size, int refuse) {
        std::vector<int> slots;
        EXPECT_EQ(fr.SetupClusters(0, 0), 1);
        Interval valid;
        {
            OneRefusedAllocation refusing(size, refuse);
            fr.BuildBlobList(0, valid);
            if (refuse == 0) {
                EXPECT_EQ(OneRefusedAllocation::Seen(), 6) << "one allocation of this size per particle";
            }
        }
        for (ListNode *l = fr.blobs.head; l->succ; l = l->succ)
            slots.push_back(int(reinterpret_cast<BlobNode *>(l)->record->pos.x));
        fr.EndFrame(0);
        return slots;
    };
    for (size_t size : {sizeof(BlobNode), sizeof(BlobRecord)}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(slotsGathered(size, 0), (std::vector<int>{0, 1, 2, 3, 4, 5}));
        EXPECT_EQ(slotsGathered(size, 3), (std::vector<int>{0, 1, 3, 4, 5}));
    }
}

TEST(FlareGather, ScreenRadiusAndCameraPointAtDepth) {
    RenderInfo ri;
    ri.kx = ri.ky = 100.0f;
    ri.xc = 32.0f, ri.yc = 24.0f;
    FlareRenderer fr;
    fr.renderInfo = &ri;
    // In perspective the square holds the outline the eye's tangent cone
    // draws: a sphere seen at angle a from the axis under half angle h
    // reaches 100 (tan(a + h) - tan a) pixels out from its centre's image.
    const float inf = std::numeric_limits<float>::infinity();
    struct {
        ProjectionType proj;
        float r;
        Point3 camPos;
        float ky, invAspect;
        float pixels;
    } radii[] = {
        {ProjPerspective, 2.0f, Point3(0, 0, -10), 100, 1, 20.41241f},    // 100 tan(asin(0.2)), not 100 * 2 / 10
        {ProjPerspective, 1.0f, Point3(5, 3, -20), 100, 1, 5.223374f},    // across reaches further than down
        {ProjPerspective, 1.0f, Point3(3, 0, -4), 100, 1, 37.65986f},     // 100 (tan(atan(3/4) + asin(1/5)) - 3/4)
        {ProjPerspective, 1.0f, Point3(0, 3, -4), 200, 0.5f, 37.65986f},  // the same down, pixels half as tall
        {ProjPerspective, 1.0f, Point3(0.5f, 0.0f, -0.5f), 100, 1, inf},  // the eye inside
        {ProjPerspective, 1.0f, Point3(0, 0, -1), 100, 1, inf},           // the eye on the sphere
        {ProjPerspective, 1.0f, Point3(3.0f, 0.0f, -0.5f), 100, 1, inf},  // the sphere reaches the eye's plane
        {ProjParallel, 3.0f, Point3(0, 0, -10), 100, 1, 300.0f},
        {ProjParallel, 3.0f, Point3(7, 0, -90), 100, 1, 300.0f},
        {ProjParallel, 3.0f, Point3(7, 0, -90), 200, 0.5f, 300.0f},
    };
    for (auto &c : radii) {
        ri.projType = c.proj;
        ri.ky = c.ky;
        fr.invAspect = c.invAspect;
        const float got = fr.ScreenRadius(c.r, c.camPos);
        if (std::isinf(c.pixels))
            EXPECT_EQ(got, c.pixels) << c.camPos.x << "," << c.camPos.z;
        else
            EXPECT_NEAR(got, c.pixels, 1e-4f) << c.proj << " " << c.camPos.x << "," << c.camPos.z;
    }
    ri.ky = 100.0f;
    fr.invAspect = 1.0f;
    struct {
        ProjectionType proj;
        float sx, sy, z;
        Point3 out;
    } points[] = {{ProjPerspective, 32, 24, -50, Point3(0, 0, -50)},
                  {ProjPerspective, 42, 14, -50, Point3(5, 5, -50)},
                  {ProjPerspective, 22, 34, -10, Point3(-1, -1, -10)},
                  {ProjParallel, 36, 20, -7, Point3(0.04f, 0.04f, -7.0f)}};
    for (auto &c : points) {
        ri.projType = c.proj;
        Point3 out;
        fr.CameraPointAtDepth(&out, c.sx, c.sy, c.z);
        EXPECT_NEAR((out - c.out).Length(), 0.0f, 1e-4f) << c.proj << " " << c.sx << "," << c.sy;
        // Back on the screen where it came from.
        Point2 s = ri.MapCamToScreen(out);
        EXPECT_NEAR(s.x, c.sx, 1e-3f);
        EXPECT_NEAR(s.y, c.sy, 1e-3f);
    }
}
