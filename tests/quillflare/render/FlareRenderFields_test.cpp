// The render effect's pass when a field has no fire, and when no worker
// thread can be made: the fire that there is still gets drawn.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <vector>

#include "tests/quillflare/FlareFixture.h"
#include "tests/quillflare/FlareTestParticles.h"
#include "host/bitmap.h"
#include "host/defaultscene.h"
#include "host/render.h"
#include "quillflare/render/FlareEffect.h"
#include "quillflare/shade/FlareGather.h"
#include "quillflare/render/FlareWorker.h"
#include "quillflare/render/GBufferCapture.h"

namespace {

const int kW = 64, kH = 48;

// Particles in front of the camera that exist only from bornAt on.
class LateParticles : public TestParticles {
public:
    explicit LateParticles(int n) : TestParticles(n) {}
    void UpdateParticles(TimeValue t, INode *node) override {
        TestParticles::UpdateParticles(t, node);
        times.push_back(t);
        for (int i = 0; i < parts.Count(); ++i)
            parts.ages[i] = t >= bornAt ? 10 : -1;
    }
    TimeValue bornAt = 0;
    std::vector<TimeValue> times;
};

class FireFields : public FlareScene {
protected:
    void SetUp() override {
        FlareScene::SetUp();
        Interface *ip = GetCOREInterface();
        camera = BuildDefaultScene(ip).camera;
        // A cloud in the middle of the view, over the ground and the sphere.
        const int n = 40;
        particles = new LateParticles(n);
        for (int i = 0; i < n; ++i)
            particles->parts.points[i] = Point3(-40.0f + 2.0f * float(i), -30.0f, 20.0f + float(i % 5));
        INode *system = ip->CreateObjectNode(particles);
        helper = AddHelper(nullptr, system);
        helper->GetLookBlock()->SetValue(PID_RENDER_MODE, 0, FLARE_MODE_EFFECT);
    }
    void TearDown() override {
        RestoreRenderSettings();
        FlareScene::TearDown();
    }
    std::vector<BMM_Color_64> Render(int fire) {
        helper->GetLookBlock()->SetValue(PID_USE_NIMBREL, 0, fire);
        BitmapInfo bi;
        bi.SetWidth(kW);
        bi.SetHeight(kH);
        Bitmap *bm = TheManager->Create(bi);
        EXPECT_EQ(GetCOREInterface()->QuickRender(0, bm, camera), 1);
        std::vector<BMM_Color_64> pixels(bm->Storage()->Pixels(), bm->Storage()->Pixels() + size_t(kW) * kH);
        bm->DeleteThis();
        return pixels;
    }
    // Lines of b that differ from a.
    static std::vector<int> ChangedLines(const std::vector<BMM_Color_64> &a, const std::vector<BMM_Color_64> &b) {
        std::vector<int> lines;
        for (int y = 0; y < kH; ++y)
            if (std::memcmp(&a[size_t(y) * kW], &b[size_t(y) * kW], kW * sizeof(BMM_Color_64)))
                lines.push_back(y);
        return lines;
    }

    INode *camera = nullptr;
    LateParticles *particles = nullptr;
    FlareObject *helper = nullptr;
};

}  // namespace

// Fields, odd field first: the odd field's time comes before the particles'
// birth, the even field's after it. The even field is still drawn, the odd
// one is left as the scene render made it.
TEST_F(FireFields, TheSecondFieldIsDrawnWhenTheFirstHasNoFire) {
    particles->bornAt = 40;
    const std::vector<BMM_Color_64> plain = Render(0);
    FlareEffect *effect = static_cast<FlareEffect *>(FindEffectByID(FLAREEFFECT_CLASS_ID, 0));
    ASSERT_NE(effect, nullptr);
    helper->GetLookBlock()->SetValue(PID_USE_NIMBREL, 0, 1);

    // The frame of the scene render, drawn again as two fields by the effect.
    BitmapInfo bi;
    bi.SetWidth(kW);
    bi.SetHeight(kH);
    Bitmap *bm = TheManager->Create(bi);
    effect->SetActive(FALSE);
    ASSERT_EQ(GetCOREInterface()->QuickRender(0, bm, camera), 1);
    effect->SetActive(TRUE);
    RenderInfo *ri = bm->GetRenderInfo();
    ri->fieldRender = TRUE;
    ri->fieldOdd = TRUE;
    ri->renderTime[0] = 0;
    ri->renderTime[1] = 80;
    ri->worldToCam[1] = ri->worldToCam[0];
    ri->camToWorld[1] = ri->camToWorld[0];
    particles->times.clear();
    effect->Apply(0, bm, nullptr, nullptr);
    const std::vector<BMM_Color_64> drawn(bm->Storage()->Pixels(), bm->Storage()->Pixels() + size_t(kW) * kH);
    bm->DeleteThis();
    EXPECT_EQ(particles->times, (std::vector<TimeValue>{0, 80})) << "both fields are set up";

    const std::vector<int> changed = ChangedLines(plain, drawn);
    ASSERT_GT(changed.size(), 5u) << "the even field shows the fire";
    for (int y : changed)
        EXPECT_EQ(y % 2, 0) << "line " << y << " of the odd field, which has no fire";
}

namespace {

// The scene's effect's renderer made to find no worker thread: thread
// creation is not a thing a test can deny, so the render runs with no reply
// port, which every worker needs to report through.
int ShadedWithoutWorkers(FlareRenderer *r, int *lines) {
    Bitmap *bm = r->bitmap;
    std::vector<BMM_Color_64> before(bm->Storage()->Pixels(), bm->Storage()->Pixels() + size_t(kW) * kH);
    MsgPort *port = r->TakeReplyPort();
    int ran = RunFieldWorkers(r, 0, 1, 4);
    r->SetReplyPort(port);
    *lines = 0;
    for (int y = 0; y < kH; ++y)
        *lines += std::memcmp(&before[size_t(y) * kW], bm->Storage()->Pixels() + size_t(y) * kW,
                              kW * sizeof(BMM_Color_64)) != 0;
    return ran;
}

}  // namespace

// Without worker threads the calling thread shades the field's lines, with
// the same picture.
TEST_F(FireFields, WithoutWorkerThreadsTheRenderThreadShades) {
    const std::vector<BMM_Color_64> plain = Render(0);
    const std::vector<BMM_Color_64> fire = Render(1);
    FlareEffect *effect = static_cast<FlareEffect *>(FindEffectByID(FLAREEFFECT_CLASS_ID, 0));
    ASSERT_NE(effect, nullptr);

    // The scene render again without the effect, then the effect's field pass
    // by hand on it.
    effect->SetActive(FALSE);
    BitmapInfo bi;
    bi.SetWidth(kW);
    bi.SetHeight(kH);
    Bitmap *bm = TheManager->Create(bi);
    ASSERT_EQ(GetCOREInterface()->QuickRender(0, bm, camera), 1);
    effect->SetActive(TRUE);
    ASSERT_EQ(std::memcmp(bm->Storage()->Pixels(), plain.data(), plain.size() * sizeof(BMM_Color_64)), 0);

    FlareRenderer &r = effect->Renderer();
    r.renderGlobals = effect->GetRenderGlobals();
    r.bitmap = bm;
    ASSERT_NE(r.BeginPass(), nullptr);
    ASSERT_EQ(r.SetupClusters(r.time, 0), 1);
    Interval valid = FOREVER;
    r.BuildBlobList(r.time, valid);
    int lines = 0;
    EXPECT_EQ(ShadedWithoutWorkers(&r, &lines), 1) << "the calling thread";
    r.EndFrame(r.time);
    r.EndPass();
    r.bitmap = nullptr;
    EXPECT_GT(lines, 5);
    EXPECT_EQ(std::memcmp(bm->Storage()->Pixels(), fire.data(), fire.size() * sizeof(BMM_Color_64)), 0)
        << "the picture of the workers";
    bm->DeleteThis();
}
