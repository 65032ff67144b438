// The atmospheric: its per-render state from render begin to render end, and
// what one ray segment does to the colour and transparency it is given.
#include <gtest/gtest.h>

#include "host/control.h"
#include "host/light.h"
#include "host/shade.h"
#include "quillflare/render/FlareAtmos.h"
#include "quillflare/render/FlareAtmosRenderer.h"
#include "tests/quillflare/FireScene.h"

namespace {

class AtmosScene : public FireScene {
protected:
    void SetUp() override {
        FireScene::SetUp();
        helper->GetLookBlock()->SetValue(PID_RENDER_MODE, 0, FLARE_MODE_ATMOSPHERIC);
        atmos = static_cast<FlareAtmos *>(CreateInstance(ATMOSPHERIC_CLASS_ID, FLAREATMOS_CLASS_ID));
        // The particle system as a render finds it: started and at frame 10.
        helper->RenderBegin(t);
    }
    void TearDown() override {
        atmos->RenderEnd(t);
        helper->RenderEnd(t);
        atmos->DeleteThis();
        FireScene::TearDown();
    }
    // A segment through the nearest blob's centre, in world space (the shade
    // context below keeps points as given).
    void Segment(Point3 *p0, Point3 *p1) {
        ListHeader *blobs = &atmos->State()->blobs;
        ASSERT_FALSE(IsListEmpty(blobs));
        Point3 centre = reinterpret_cast<BlobNode *>(blobs->tailPred)->record->pos;
        *p0 = centre + Point3(0.0f, -200.0f, 0.0f);
        *p1 = centre + Point3(0.0f, 200.0f, 0.0f);
    }
    const TimeValue t = 10 * GetTicksPerFrame();
    FlareAtmos *atmos = nullptr;
    ShadeContext sc;
};

}  // namespace

TEST_F(AtmosScene, BeginUpdateEndMakeAndFreeTheRendersState) {
    EXPECT_EQ(atmos->State(), nullptr);
    EXPECT_EQ(atmos->RenderBegin(t), 1);
    FlareAtmosRenderer *s = atmos->State();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->clusters.Count(), 1);
    EXPECT_TRUE(IsListEmpty(&s->blobs));
    Interval valid = FOREVER;
    atmos->Update(t, valid);
    EXPECT_FALSE(IsListEmpty(&s->blobs));
    EXPECT_EQ(valid.Start(), t);
    EXPECT_EQ(valid.End(), t);
    EXPECT_EQ(atmos->RenderEnd(t), 1);
    EXPECT_EQ(atmos->State(), nullptr);

    // A helper in the render effect's mode is not the atmospheric's.
    helper->GetLookBlock()->SetValue(PID_RENDER_MODE, 0, FLARE_MODE_EFFECT);
    atmos->RenderBegin(t);
    atmos->Update(t, valid);
    EXPECT_TRUE(IsListEmpty(&atmos->State()->blobs));
}

TEST_F(AtmosScene, SegmentsThroughTheClusters) {
    atmos->RenderBegin(t);
    Interval valid = FOREVER;
    atmos->Update(t, valid);
    Point3 p0, p1;
    Segment(&p0, &p1);
    const Color inColor(0.1f, 0.2f, 0.3f), inTrans(0.9f, 0.6f, 0.3f);

    // A segment whose ends coincide changes nothing.
    Color color = inColor, trans = inTrans;
    atmos->Shade(sc, p0, p0, color, trans, FALSE);
    EXPECT_EQ(color, inColor);
    EXPECT_EQ(trans, inTrans);

    // Through the fire: colour added, every component of the transparency
    // scaled by the same share the clusters let through.
    atmos->Shade(sc, p0, p1, color, trans, FALSE);
    EXPECT_FALSE(color == inColor);
    float kept = trans.r / inTrans.r;
    EXPECT_LT(kept, 1.0f);
    EXPECT_GE(kept, 0.0f);
    EXPECT_FLOAT_EQ(trans.g, inTrans.g * kept);
    EXPECT_FLOAT_EQ(trans.b, inTrans.b * kept);

    // A segment ending on the background gets the same clusters (no shadows here).
    Color bgColor = inColor, bgTrans = inTrans;
    atmos->Shade(sc, p0, p1, bgColor, bgTrans, TRUE);
    EXPECT_EQ(bgColor, color);
    EXPECT_EQ(bgTrans, trans);

    // Far from the particles nothing changes.
    Color missColor = inColor, missTrans = inTrans;
    atmos->Shade(sc, p0 + Point3(0.0f, 0.0f, 5000.0f), p1 + Point3(0.0f, 0.0f, 5000.0f), missColor, missTrans);
    EXPECT_EQ(missColor, inColor);
    EXPECT_EQ(missTrans, inTrans);
}

// A light keyed to leave the fire between two frames: the update of the second
// frame lights the clusters as if the light had been away all along, not as
// the render's first frame found it.
TEST_F(AtmosScene, AnUpdateTakesTheLightsToItsFrame) {
    auto *omni = new OmniLight;
    omni->SetAttenuation(TRUE, 100.0f, 200.0f);
    INode *lightNode = GetCOREInterface()->CreateObjectNode(omni);
    const TimeValue t2 = t + GetTicksPerFrame();
    const Matrix3 beside = TransMatrix(Point3(0.0f, -40.0f, 30.0f));
    const Matrix3 away = TransMatrix(Point3(0.0f, -40.0f, 100000.0f));  // out of its reach
    ParameterBlock *look = helper->GetLookBlock();
    look->SetValue(PID_USE_LIGHT, 0, 1);
    look->SetValue(PID_SELF_ILLUMINATION, 0, 0.0f);

    // One render over frames t and t2: what a segment through the fire
    // shows at each.
    Point3 p0, p1;
    auto render = [&](const Matrix3 &atFirst, Color *first, Color *second) {
        AnimateOn();
        lightNode->SetNodeTM(t, atFirst);
        lightNode->SetNodeTM(t2, away);
        AnimateOff();
        Interval valid = FOREVER;
        atmos->RenderBegin(t);
        atmos->Update(t, valid);
        if (p0 == p1)
            Segment(&p0, &p1);
        Color trans(1, 1, 1);
        *first = Color(0, 0, 0);
        atmos->Shade(sc, p0, p1, *first, trans, TRUE);
        atmos->Update(t2, valid);
        trans = Color(1, 1, 1);
        *second = Color(0, 0, 0);
        atmos->Shade(sc, p0, p1, *second, trans, TRUE);
        atmos->RenderEnd(t2);
    };
    Color litFirst, litSecond, awayFirst, awaySecond;
    render(beside, &litFirst, &litSecond);
    render(away, &awayFirst, &awaySecond);
    EXPECT_GT(litFirst.r, awayFirst.r) << "the light beside the fire lights it";
    EXPECT_NEAR(litSecond.r, awaySecond.r, 1e-5f);
    EXPECT_NEAR(litSecond.g, awaySecond.g, 1e-5f);
    EXPECT_NEAR(litSecond.b, awaySecond.b, 1e-5f);
}

// Two threads rendering with one atmospheric each have their own state.
TEST_F(AtmosScene, EachRenderingThreadHasItsOwnState) {
    atmos->RenderBegin(t);
    FlareAtmosRenderer *mine = atmos->State();
    struct Job {
        FlareAtmos *atmos;
        TimeValue t;
        FlareAtmosRenderer *seen = nullptr;
        FlareAtmosRenderer *afterEnd = reinterpret_cast<FlareAtmosRenderer *>(1);
    } job{atmos, t};
    HANDLE h = CreateThread(
        nullptr, 0,
        [](void *p) WINAPI -> DWORD {
            Job *j = static_cast<Job *>(p);
            j->atmos->RenderBegin(j->t);
            j->seen = j->atmos->State();
            j->atmos->RenderEnd(j->t);
            j->afterEnd = j->atmos->State();
            return 0;
        },
        &job, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(h, 60000), WAIT_OBJECT_0);
    CloseHandle(h);
    EXPECT_NE(job.seen, nullptr);
    EXPECT_NE(job.seen, mine);
    EXPECT_EQ(job.afterEnd, nullptr);
    EXPECT_EQ(atmos->State(), mine) << "the other thread's end left this one's state alone";
}
