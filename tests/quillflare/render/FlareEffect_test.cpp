// The render effect around its render: when it counts as an effect-only
// update, the G-buffer snapshot those updates share, and what Render answers
// when there is nothing to draw.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/bitmap.h"
#include "host/gbuffer.h"
#include "host/render.h"
#include "host/renderinfo.h"
#include "quillflare/render/FlareEffect.h"
#include "quillflare/render/FlareRenderGlobals.h"
#include "quillflare/render/GBufferCapture.h"
#include "tests/quillflare/FlareFixture.h"

namespace {

const ULONG kSnapshotChannels = BMM_CHAN_Z | BMM_CHAN_NODE_ID | BMM_CHAN_MTL_ID | BMM_CHAN_COVERAGE | BMM_CHAN_BG;
const int kSnapshotChans[] = {GB_Z, GB_NODE_ID, GB_MTL_ID, GB_COVERAGE, GB_BG};

Bitmap *MakeBitmap(int w, int h, ULONG channels) {
    BitmapInfo bi;
    bi.SetWidth(w);
    bi.SetHeight(h);
    Bitmap *bm = TheManager->Create(bi);
    if (channels)
        bm->CreateChannels(channels);
    return bm;
}

BYTE *Channel(Bitmap *bm, int chan, size_t *bytes) {
    ULONG type;
    *bytes = size_t(bm->Width()) * bm->Height() * GBDataSize(chan);
    return static_cast<BYTE *>(bm->GetChannel(1u << chan, type));
}

// Fills every snapshot channel of bm with bytes counting up from seed.
void FillChannels(Bitmap *bm, int seed) {
    for (int chan : kSnapshotChans) {
        size_t n;
        if (BYTE *p = Channel(bm, chan, &n))
            for (size_t i = 0; i < n; ++i)
                p[i] = BYTE(seed + i + chan * 7);
    }
}

std::vector<BYTE> Channels(Bitmap *bm) {
    std::vector<BYTE> all;
    for (int chan : kSnapshotChans) {
        size_t n;
        if (BYTE *p = Channel(bm, chan, &n))
            all.insert(all.end(), p, p + n);
    }
    return all;
}

// An effect of the scene's list with a class id of its own choosing.
class OtherEffect : public Effect {
public:
    explicit OtherEffect(Class_ID id) : id(id) {}
    Class_ID ClassID() override { return id; }
    void Apply(TimeValue, Bitmap *, RenderGlobalContext *, CheckAbortCallback *) override {}
    Class_ID id;
};

class FlareEffectTest : public FlareScene {
protected:
    void SetUp() override {
        FlareScene::SetUp();
        FreeGBufferSnapshot();
        ClearGBufferCaptureRequest();
    }
    void TearDown() override {
        FreeGBufferSnapshot();
        ClearGBufferCaptureRequest();
        FlareScene::TearDown();
    }
    static FlareEffect *NewEffect() {
        return static_cast<FlareEffect *>(CreateInstance(RENDER_EFFECT_CLASS_ID, FLAREEFFECT_CLASS_ID));
    }
};

struct ActiveCase {
    const char *what;
    int renderObjects, renderHidden;
    int helpers, helpersInRender;
    int active;
};

}  // namespace

TEST_F(FlareEffectTest, AnEffectOnlyUpdateIsActive) {
    const ActiveCase cases[] = {
        {"a helper, no scene render", 1, 0, 1, 0, 1},
        {"hidden objects only", 0, 1, 1, 0, 1},
        {"nothing rendered at all", 0, 0, 1, 0, 0},
        {"no helper", 1, 1, 0, 0, 0},
        {"in a scene render", 1, 0, 1, 1, 0},
        {"one of two helpers in a scene render", 1, 0, 2, 1, 0},
        {"two helpers, no scene render", 1, 0, 2, 0, 1},
    };
    for (const ActiveCase &c : cases) {
        SCOPED_TRACE(c.what);
        GetCOREInterface()->ResetScene();
        FlareEffect *effect = NewEffect();
        effect->GetRenderGlobals()->SetValue(PID_RENDER_OBJECTS, 0, c.renderObjects);
        effect->GetRenderGlobals()->SetValue(PID_RENDER_HIDDEN, 0, c.renderHidden);
        for (int i = 0; i < c.helpers; ++i) {
            FlareObject *helper = AddHelper();
            if (i < c.helpersInRender)
                helper->SetAFlag(A_RENDER);
        }
        EXPECT_EQ(effect->RenderBegin(0), 1);
        EXPECT_EQ(effect->IsActive(), c.active);
        effect->DeleteThis();
    }
}

namespace {

DWORD WINAPI BeginAndEndARender(void *effect) {
    auto *e = static_cast<FlareEffect *>(effect);
    return DWORD(e->RenderBegin(0) && e->IsActive() && e->RenderEnd(0));
}

}  // namespace

// A render's end forgets what its thread's begin decided: the effect keeps
// no decision of a thread whose render has ended, however many threads have
// rendered with it.
TEST_F(FlareEffectTest, ARenderEndForgetsItsThread) {
    FlareEffect *effect = NewEffect();
    AddHelper();
    EXPECT_EQ(effect->RenderBegin(0), 1);
    EXPECT_EQ(effect->IsActive(), 1);
    EXPECT_EQ(effect->RenderEnd(0), 1);
    EXPECT_EQ(effect->IsActive(), 0);
    EXPECT_EQ(effect->RenderingThreads(), 0);

    EXPECT_EQ(effect->RenderBegin(0), 1);
    for (int i = 0; i < 20; ++i) {
        HANDLE thread = CreateThread(nullptr, 0, BeginAndEndARender, effect, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        WaitForSingleObject(thread, INFINITE);
        DWORD decided = 0;
        GetExitCodeThread(thread, &decided);
        CloseHandle(thread);
        EXPECT_EQ(decided, 1u) << "thread " << i;
    }
    EXPECT_EQ(effect->RenderingThreads(), 1) << "this thread's render only";
    EXPECT_EQ(effect->IsActive(), 1);
    effect->RenderEnd(0);
    EXPECT_EQ(effect->RenderingThreads(), 0);
    effect->DeleteThis();
}

TEST_F(FlareEffectTest, TheSnapshotSavesWhenAskedAndPutsBack) {
    Bitmap *bm = MakeBitmap(6, 4, kSnapshotChannels);
    FillChannels(bm, 1);
    const std::vector<BYTE> scene = Channels(bm);

    SnapshotGBuffer(bm);  // nobody asked: nothing saved
    EXPECT_FALSE(GBufferSnapshotHolds(BMM_CHAN_Z));
    RequestGBufferCapture();
    SnapshotGBuffer(bm);
    EXPECT_FALSE(IsGBufferCaptureRequested());
    for (ULONG chan : {BMM_CHAN_Z, BMM_CHAN_NODE_ID, BMM_CHAN_MTL_ID, BMM_CHAN_COVERAGE, BMM_CHAN_BG})
        EXPECT_TRUE(GBufferSnapshotHolds(chan));

    FillChannels(bm, 50);  // what an update wrote
    SnapshotGBuffer(bm);   // not asked again: the saved state stays
    RestoreGBuffer(bm);
    EXPECT_EQ(Channels(bm), scene);

    // Another size does not take the saved channels; a new snapshot at that
    // size replaces them, and the old size no longer gets them back.
    Bitmap *big = MakeBitmap(9, 5, BMM_CHAN_Z | BMM_CHAN_COVERAGE);
    FillChannels(big, 3);
    const std::vector<BYTE> bigScene = Channels(big);
    FillChannels(bm, 70);
    const std::vector<BYTE> bmNow = Channels(bm);
    RequestGBufferCapture();
    SnapshotGBuffer(big);
    EXPECT_TRUE(GBufferSnapshotHolds(BMM_CHAN_Z));
    EXPECT_FALSE(GBufferSnapshotHolds(BMM_CHAN_BG));  // the bitmap lacks it: freed
    RestoreGBuffer(bm);
    EXPECT_EQ(Channels(bm), bmNow);
    FillChannels(big, 90);
    RestoreGBuffer(big);
    EXPECT_EQ(Channels(big), bigScene);

    FreeGBufferSnapshot();
    EXPECT_FALSE(GBufferSnapshotHolds(BMM_CHAN_Z));
    bm->DeleteThis();
    big->DeleteThis();
}

// Three effect-only updates after one scene render: each starts from the
// G-buffer the scene render left, not from what the update before wrote.
TEST_F(FlareEffectTest, RepeatedUpdatesStartFromTheSceneRendersGBuffer) {
    Interface *ip = GetCOREInterface();
    AddHelper();
    FlareEffect *effect = NewEffect();
    effect->GetRenderGlobals()->SetValue(PID_AFFECT_Z, 0, 1);
    ip->AddEffect(effect);
    Bitmap *bm = MakeBitmap(8, 6, kSnapshotChannels);
    bm->AllocRenderInfo();
    FillChannels(bm, 5);
    const std::vector<BYTE> scene = Channels(bm);
    RequestGBufferCapture();  // as the helpers do when a scene render begins

    for (int update = 0; update < 3; ++update) {
        SCOPED_TRACE(update);
        EXPECT_EQ(ip->UpdateEffects(0, bm), 1);
        EXPECT_EQ(Channels(bm), scene);
        FillChannels(bm, 20 + update);  // the depth and background an update writes
    }
    bm->DeleteThis();
}

TEST_F(FlareEffectTest, OnlyTheFirstSharingEffectRestores) {
    Interface *ip = GetCOREInterface();
    struct Case {
        const char *what;
        std::vector<Class_ID> before;  // Class_ID() leaves an empty entry
        int first;
    };
    const Case cases[] = {
        {"alone", {}, 1},
        {"after an unrelated effect and an empty entry", {Class_ID(0x11111111, 0x22222222), Class_ID()}, 1},
        {"after another instance", {FLAREEFFECT_CLASS_ID}, 0},
        {"after a related effect", {Class_ID(0x383E49A5, 0x1C1E3658)}, 0},
        {"after another related effect", {Class_ID(0x54566BEE, 0x72691960)}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ip->ResetScene();
        for (const Class_ID &id : c.before) {
            ip->AddEffect(id == FLAREEFFECT_CLASS_ID ? static_cast<Effect *>(NewEffect()) : new OtherEffect(id));
            if (id == Class_ID())
                ip->SetEffect(ip->NumEffects() - 1, nullptr);
        }
        FlareEffect *effect = NewEffect();
        EXPECT_EQ(FirstOfSharingEffects(effect), 0) << "not in the list";
        ip->AddEffect(effect);
        EXPECT_EQ(FirstOfSharingEffects(effect), c.first);
    }
}

TEST_F(FlareEffectTest, RenderAnswersWithoutDrawing) {
    FlareEffect *effect = NewEffect();
    FlareRenderer &r = effect->Renderer();
    r.renderGlobals = effect->GetRenderGlobals();
    EXPECT_EQ(r.Render(), 0) << "no bitmap";

    Bitmap *bm = MakeBitmap(5, 3, BMM_CHAN_Z | BMM_CHAN_COVERAGE | BMM_CHAN_BG);
    bm->Fill(100, 200, 300, 400);
    r.bitmap = bm;
    EXPECT_EQ(r.Render(), 1) << "no render information";
    bm->AllocRenderInfo();
    EXPECT_EQ(r.Render(), 1) << "no helper";
    r.renderGlobals = nullptr;
    EXPECT_EQ(r.Render(), 0) << "no render globals";
    r.renderGlobals = effect->GetRenderGlobals();

    AddHelper();
    EXPECT_EQ(r.Render(), 1) << "a helper without a particle system";
    bm->DeleteChannels(BMM_CHAN_COVERAGE);
    EXPECT_EQ(r.Render(), 0) << "a required channel missing";
    BMM_Color_64 px;
    bm->GetPixels(4, 2, 1, &px);
    EXPECT_EQ(std::vector<int>({px.r, px.g, px.b, px.a}), std::vector<int>({100, 200, 300, 400}));
    EXPECT_EQ(bm->RefreshCount(), 0);
    r.bitmap = nullptr;
    bm->DeleteThis();
    effect->DeleteThis();
}
