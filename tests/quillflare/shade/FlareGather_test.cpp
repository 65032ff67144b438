#include <cmath>

#include "host/bitmap.h"
#include "host/gbuffer.h"
#include "quillflare/render/FlareRenderer.h"
#include "quillflare/shade/FlareGather.h"
#include "tests/quillflare/FlareFixture.h"

TEST(FlareGather, LifeFadeOverTheLastQuarter) {
    struct {
        TimeValue age, life;
        float expected;
    } cases[] = {{0, 100, 0.8f}, {75, 100, 0.8f}, {875, 1000, 0.4f}, {100, 100, 0.0f}, {150, 100, 0.0f},
                 {10, 0, 0.0f}};  // a life of 0 counts as the end, never NaN
    for (auto &c : cases) {
        float v = LifeFade(c.age, c.life, 0.8f);
        EXPECT_NEAR(v, c.expected, 1e-6f) << c.age << "/" << c.life;
        EXPECT_TRUE(std::isfinite(v));
    }
}

TEST(FlareGather, IntersectSphereHitsMissesAndTangents) {
    float t0 = -1, t1 = -1;
    EXPECT_EQ(IntersectSphere(Ray(Point3(0, 0, -10), Point3(0, 0, 1)), &t0, &t1, 2.0f), 1);
    EXPECT_FLOAT_EQ(t0, 8.0f);
    EXPECT_FLOAT_EQ(t1, 12.0f);
    EXPECT_EQ(IntersectSphere(Ray(Point3(2, 0, -10), Point3(0, 0, 1)), &t0, &t1, 2.0f), 1);  // tangent
    EXPECT_FLOAT_EQ(t0, t1);
    EXPECT_EQ(IntersectSphere(Ray(Point3(2.5f, 0.0f, -10.0f), Point3(0, 0, 1)), &t0, &t1, 2.0f), 0);
    // Inside the sphere: one distance behind, one ahead.
    EXPECT_EQ(IntersectSphere(Ray(Point3(0, 0, 0), Point3(1, 0, 0)), &t0, &t1, 3.0f), 1);
    EXPECT_FLOAT_EQ(t0, -3.0f);
    EXPECT_FLOAT_EQ(t1, 3.0f);
}

namespace {
BlobNode *NodeAt(float z, int tag) {
    auto *n = new BlobNode;
    n->record = new BlobRecord;
    n->record->pos = Point3(float(tag), 0.0f, z);
    return n;
}
std::vector<int> Tags(ListHeader *list) {
    std::vector<int> tags;
    for (ListNode *n = list->head; n->succ; n = n->succ)
        tags.push_back(int(reinterpret_cast<BlobNode *>(n)->record->pos.x));
    return tags;
}
}  // namespace

TEST(FlareGather, InsertByDepthSortsFarthestFirstAndKeepsEqualDepthsInOrder) {
    ListHeader list;
    NewList(&list);
    const float depths[] = {-5, -1, -5, -9, -1, -5};
    for (int i = 0; i < 6; ++i)
        InsertByDepth(&list, NodeAt(depths[i], i), Matrix3());
    EXPECT_EQ(Tags(&list), (std::vector<int>{3, 0, 2, 5, 1, 4}));
    // In another space (z mirrored) the order turns round, ties still by insertion.
    ListHeader mirrored;
    NewList(&mirrored);
    Matrix3 flip = ScaleMatrix(Point3(1, 1, -1));
    for (ListNode *n = list.head; n->succ; n = n->succ)
        InsertByDepth(&mirrored, CopyBlobNode(reinterpret_cast<BlobNode *>(n)), flip);
    EXPECT_EQ(Tags(&mirrored), (std::vector<int>{1, 4, 0, 2, 5, 3}));
    FreeBlobList(&mirrored);  // copies: the records stay with the main list
    EXPECT_EQ(Tags(&list).size(), 6u);
    FreeBlobList(&list);
    EXPECT_TRUE(IsListEmpty(&list));
    FreeBlobNode(nullptr);
}

class FlareGatherScene : public FlareScene {
protected:
    void SetUp() override {
        FlareScene::SetUp();
        helper = AddHelper(&helperNode);
        record.pblock = helper->GetLookBlock();
        record.particleNode = helperNode;
        record.helperNode = helperNode;
    }
    void TearDown() override {
        FreeBlobList(&r.blobs);
        FlareScene::TearDown();
    }
    BlobNode *Make(Point3 vel, TimeValue age = 10, TimeValue life = 100) {
        Matrix3 tm;
        return r.MakeBlob(&record, 0, &tm, Point3(1, 2, 3), vel, age, life);
    }
    FlareObject *helper = nullptr;
    INode *helperNode = nullptr;
    ClusterRecord record;
    FlareRenderer r;
};

TEST_F(FlareGatherScene, StretchAndOrientationStayFiniteForEveryVelocity) {
    Interval iv;
    record.pblock->SetValue(PID_USE_ROTATION, 0, 1);
    record.pblock->SetValue(PID_PARTICLE_RADIUS, 0, 2.0f);
    struct {
        Point3 vel;
        float stretchFactor;
        float stretch;
    } cases[] = {
        {Point3(0, 0, 0), 1.0f, 1.0f},     // at rest: never turned
        {Point3(2, 0, 0), 1.0f, 3.0f},     // along +X: stretched, not turned
        {Point3(-2, 0, 0), 1.0f, 3.0f},    // along -X: the cross product vanishes
        {Point3(0, 3, 0), 1.0f, 4.0f},     // turned onto +Y
        {Point3(0, 1, 0), -1.0f, 1.0f},    // k = 0: singular, kept thin
        {Point3(0, 0, 2), -0.25f, 1.0f},   // squeezed, stretch 1
        {Point3(0, 0, 2), -2.0f, 3.0f},    // k = -3: turned round, three times as long
    };
    for (auto &c : cases) {
        record.pblock->SetValue(PID_STRETCH, 0, c.stretchFactor);
        BlobNode *n = Make(c.vel);
        ASSERT_NE(n, nullptr);
        BlobRecord *b = n->record;
        EXPECT_FLOAT_EQ(b->stretch, c.stretch);
        EXPECT_EQ(b->toWorld.GetTrans(), Point3(1, 2, 3));
        // toLocal really inverts toWorld: the centre maps to the origin, and a
        // point one radius ahead along the velocity maps onto local X.
        Point3 c0 = b->pos * b->toLocal;
        EXPECT_NEAR(c0.Length(), 0.0f, 1e-5f);
        for (int i = 0; i < 4; ++i)
            for (float v : {b->toLocal.GetRow(i).x, b->toLocal.GetRow(i).y, b->toLocal.GetRow(i).z})
                EXPECT_TRUE(std::isfinite(v));
        float speed = c.vel.Length();
        if (speed > 0.0f && c.stretchFactor > 0.0f) {
            Point3 ahead = b->pos + c.vel / speed * (c.stretch * 2.0f);
            Point3 local = ahead * b->toLocal;
            EXPECT_NEAR(local.x, 2.0f, 1e-4f) << c.vel.x << "," << c.vel.y << "," << c.vel.z;
            EXPECT_NEAR(local.y, 0.0f, 1e-4f);
            EXPECT_NEAR(local.z, 0.0f, 1e-4f);
        }
        float s = c.stretch * 2.0f;
        EXPECT_EQ(b->bounds.pmin, Point3(1 - s, 2 - s, 3 - s));
        FreeBlobNode(n);
    }
}

TEST_F(FlareGatherScene, AgeEffectsBlendTowardsTheEndAndLifeZeroIsTheEnd) {
    record.ageEffects = 1;
    record.pblock->SetValue(PID_PARTICLE_RADIUS, 0, 10.0f);
    record.pblock->SetValue(PID_LIFE_END_RADIUS, 0, 2.0f);
    BlobNode *half = Make(Point3(0, 0, 0), 50, 100);
    EXPECT_FLOAT_EQ(half->record->radius, 6.0f);
    BlobNode *zero = Make(Point3(0, 0, 0), 0, 0);
    EXPECT_FLOAT_EQ(zero->record->radius, 2.0f);
    EXPECT_TRUE(std::isfinite(zero->record->transparency));
    EXPECT_EQ(zero->record->lifeAlpha, 0.0f);
    FreeBlobNode(half);
    FreeBlobNode(zero);
}

TEST_F(FlareGatherScene, DistanceEffectsOnlyGrowTheBlobAndOrderTheRange) {
    record.distanceEffects = 1;
    record.pblock->SetValue(PID_PARTICLE_RADIUS, 0, 4.0f);
    // (The helper keeps near below far itself, so an exchanged pair never reaches here.)
    record.pblock->SetValue(PID_FAR_DISTANCE, 0, 100.0f);
    record.pblock->SetValue(PID_NEAR_DISTANCE, 0, 50.0f);
    record.pblock->SetValue(PID_USE_EMITTER_PLANE, 0, 0);
    struct {
        float endRadius;
        float x;
        float radius;
    } cases[] = {{8.0f, 50.0f, 4.0f}, {8.0f, 75.0f, 6.0f}, {8.0f, 100.0f, 8.0f}, {1.0f, 100.0f, 4.0f}};
    for (auto &c : cases) {
        record.pblock->SetValue(PID_DISTANCE_END_RADIUS, 0, c.endRadius);
        Matrix3 tm;
        BlobNode *n = r.MakeBlob(&record, 0, &tm, Point3(c.x, 0.0f, 0.0f), Point3(0, 0, 0), 0, 100);
        EXPECT_FLOAT_EQ(n->record->radius, c.radius) << c.x;
        FreeBlobNode(n);
    }
}

// An emitter turned 45 degrees about X and moved to T = (10, 20, 30): its
// axes are X = (1, 0, 0), Y = (0, c, c), Z = (0, -c, c) with c = sqrt(1/2).
// The particle sits at T + D, D = (4, 3, -3).
// - Distance from the emitter plane: the plane's normal is -Z = (0, c, -c);
//   D . (-Z) = 3c + 3c = 3 sqrt(2), so with near 0 and far 6 sqrt(2), f = 0.5
//   and the radius 1 goes half way to 3: 2.
// - Distance from the emitter's -Z axis (radial direction 2): D less its part
//   along -Z, (4, 3, -3) - (0, 3, -3) = (4, 0, 0): 4; far 8 gives 0.5: 2.
// - From the -Y axis (direction 1), -Y = (0, -c, -c): D . (-Y) = 0, so the
//   whole of D counts: |D| = sqrt(34); far 8: 1 + 2 sqrt(34) / 8 = 2.457738.
TEST_F(FlareGatherScene, DistanceAndRadialEffectsFollowATurnedEmitter) {
    const float c = std::sqrt(0.5f);
    const Point3 T(10, 20, 30);
    helperNode->SetNodeTM(0, Matrix3(Point3(1, 0, 0), Point3(0.0f, c, c), Point3(0.0f, -c, c), T));
    ParameterBlock *pb = record.pblock;
    pb->SetValue(PID_PARTICLE_RADIUS, 0, 1.0f);
    pb->SetValue(PID_USE_EMITTER_PLANE, 0, 1);
    pb->SetValue(PID_NEAR_DISTANCE, 0, 0.0f);
    pb->SetValue(PID_FAR_DISTANCE, 0, 6.0f * std::sqrt(2.0f));
    pb->SetValue(PID_DISTANCE_END_RADIUS, 0, 3.0f);
    pb->SetValue(PID_NEAR_RADIAL, 0, 0.0f);
    pb->SetValue(PID_FAR_RADIAL, 0, 8.0f);
    pb->SetValue(PID_RADIAL_END_RADIUS, 0, 3.0f);
    struct {
        const char *what;
        int distance, radial, direction;
        float radius;
    } cases[] = {
        {"from the emitter plane", 1, 0, 2, 2.0f},
        {"from the -Z axis", 0, 1, 2, 2.0f},
        {"from the -Y axis", 0, 1, 1, 2.457738f},
    };
    for (auto &k : cases) {
        record.distanceEffects = k.distance;
        record.radialEffects = k.radial;
        pb->SetValue(PID_RADIAL_DIRECTION, 0, k.direction);
        Matrix3 tm;
        BlobNode *n = r.MakeBlob(&record, 0, &tm, T + Point3(4, 3, -3), Point3(0, 0, 0), 0, 100);
        ASSERT_NE(n, nullptr);
        EXPECT_NEAR(n->record->radius, k.radius, 1e-4f) << k.what;
        FreeBlobNode(n);
    }
}

TEST_F(FlareGatherScene, SetupNeedsZCoverageAndBackground) {
    struct {
        ULONG channels;
        int result;
    } cases[] = {{BMM_CHAN_Z | BMM_CHAN_COVERAGE | BMM_CHAN_BG, 1},
                 {BMM_CHAN_Z | BMM_CHAN_COVERAGE, 0},
                 {BMM_CHAN_Z | BMM_CHAN_BG, 0},
                 {BMM_CHAN_COVERAGE | BMM_CHAN_BG, 0}};
    for (auto &c : cases) {
        BitmapInfo bi;
        bi.SetWidth(8);
        bi.SetHeight(8);
        Bitmap bm(bi);
        bm.CreateChannels(c.channels);
        FlareRenderer fr;
        fr.bitmap = &bm;
        EXPECT_EQ(fr.SetupClusters(0, 0), c.result) << std::hex << c.channels;
        EXPECT_EQ(fr.depthIn != nullptr, c.result == 1);
        EXPECT_EQ(fr.normalChannel, nullptr);
        // The helper sits below the root, which is no particle system: no cluster.
        EXPECT_EQ(fr.clusters.Count(), 0);
        EXPECT_EQ(fr.EndFrame(0), 1);
        EXPECT_EQ(fr.depthIn, nullptr);
    }
}
