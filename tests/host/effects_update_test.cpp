// What the render effects get of the host: the effects-only update, the
// processor count a render may use, and the bitmap's window refreshes.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "host/bitmap.h"
#include "host/interface.h"
#include "host/notify.h"
#include "host/render.h"
#include "host/renderfx.h"

namespace {

// Effects and the notification callback append to this one log, so a single comparison covers the
// order between them. SetUp empties it before each test of the fixture.
std::vector<std::string> calls;

class LogEffect : public Effect {
public:
    explicit LogEffect(const char *name) : tag(name) {}
    // Log returns nothing, so the comma operator logs first and then yields 1 as the result.
    int RenderBegin(TimeValue t, ULONG) override { return Log("begin", t), 1; }
    int RenderEnd(TimeValue t) override { return Log("end", t), 1; }
    void Update(TimeValue t, Interval &) override { Log("update", t); }
    void Apply(TimeValue t, Bitmap *bm, RenderGlobalContext *, CheckAbortCallback *cb) override {
        Log(bm ? "apply" : "apply null", t);
        // The result of Progress is dropped here. The abort reaches the host only through the
        // state the callback keeps.
        if (cb && stops)
            cb->Progress(1, 1);
    }
    void Log(const char *what, TimeValue t) { calls.push_back(tag + " " + what + " " + std::to_string(t)); }
    std::string tag;
    bool stops = false;
};

class StopOnProgress : public CheckAbortCallback {
public:
    BOOL Check() override { return stopped; }
    // Assigns and returns in one expression: the first Progress call sets stopped, and Check
    // answers TRUE from then on.
    BOOL Progress(int, int) override { return stopped = TRUE; }
    void SetTitle(const char *) override {}
    BOOL stopped = FALSE;
};

void NoteRender(void *, NotifyInfo *info) {
    // Every code other than NOTIFY_PRE_RENDER is logged as "post", which is enough because SetUp
    // registers just the two codes.
    calls.push_back(info->intcode == NOTIFY_PRE_RENDER ? "pre" : "post");
}

class EffectsUpdate : public testing::Test {
protected:
    void SetUp() override {
        // The interface outlives a single test, so the scene is reset here and in TearDown to keep
        // one test's effects out of the next.
        GetCOREInterface()->ResetScene();
        calls.clear();
        RegisterNotification(NoteRender, nullptr, NOTIFY_PRE_RENDER);
        RegisterNotification(NoteRender, nullptr, NOTIFY_POST_RENDER);
        BitmapInfo bi;
        bi.SetWidth(8);
        bi.SetHeight(4);
        bm = TheManager->Create(bi);
    }
    void TearDown() override {
        UnRegisterNotification(NoteRender, nullptr);
        bm->DeleteThis();
        GetCOREInterface()->ResetScene();
    }
    Bitmap *bm = nullptr;
};

}  // namespace

TEST_F(EffectsUpdate, AppliesActiveEffectsInOrderWithoutNotifications) {
    Interface *ip = GetCOREInterface();
    auto *a = new LogEffect("a");
    auto *off = new LogEffect("off");
    auto *b = new LogEffect("b");
    // The inactive effect sits between two active ones, so the log also shows that skipping it
    // does not end the walk.
    off->SetActive(FALSE);
    ip->AddEffect(a);
    ip->AddEffect(off);
    ip->AddEffect(b);
    // Each active effect runs its whole begin, update, apply, end cycle before the next one
    // begins. NoteRender is listening, yet neither "pre" nor "post" appears.
    EXPECT_EQ(ip->UpdateEffects(160, bm), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a begin 160", "a update 160", "a apply 160", "a end 160", "b begin 160",
                                               "b update 160", "b apply 160", "b end 160"}));
    calls.clear();
    // Without a bitmap the call returns 0 before any effect is touched: not even a begin is
    // logged.
    EXPECT_EQ(ip->UpdateEffects(160, nullptr), 0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(EffectsUpdate, AnAbortStopsTheEffectsAfterIt) {
    Interface *ip = GetCOREInterface();
    auto *a = new LogEffect("a");
    a->stops = true;
    ip->AddEffect(a);
    ip->AddEffect(new LogEffect("b"));
    StopOnProgress cb;
    // Progress sets stopped during a's apply. The update still closes a with RenderEnd, then
    // returns 0 without beginning b.
    EXPECT_EQ(ip->UpdateEffects(0, bm, &cb), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"a begin 0", "a update 0", "a apply 0", "a end 0"}));
}

TEST(RenderProcessors, OverrideThenEnvironmentThenMachine) {
    Interface *ip = GetCOREInterface();
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    // A null value removes the variable. The first expectation also relies on no override having
    // been set earlier in the process.
    SetEnvironmentVariableA("QUILL_RENDER_PROCESSORS", nullptr);
    EXPECT_EQ(ip->GetRenderProcessors(), int(info.dwNumberOfProcessors));
    SetEnvironmentVariableA("QUILL_RENDER_PROCESSORS", "3");
    EXPECT_EQ(ip->GetRenderProcessors(), 3);
    ip->SetRenderProcessors(5);
    EXPECT_EQ(ip->GetRenderProcessors(), 5);
    // An override above the limit is cut, not refused: 40 becomes 8.
    ip->SetRenderProcessors(40);
    EXPECT_EQ(ip->GetRenderProcessors(), 8);
    // Zero is no count but takes the override away, so the 3 from the environment applies again.
    ip->SetRenderProcessors(0);
    EXPECT_EQ(ip->GetRenderProcessors(), 3);
    // Text that is no number counts as no setting, and the machine's own count is used.
    SetEnvironmentVariableA("QUILL_RENDER_PROCESSORS", "junk");
    EXPECT_EQ(ip->GetRenderProcessors(), int(info.dwNumberOfProcessors));
    SetEnvironmentVariableA("QUILL_RENDER_PROCESSORS", nullptr);

    EXPECT_TRUE(ip->GetRendMultiThread());
    ip->SetRendMultiThread(FALSE);
    EXPECT_FALSE(ip->GetRendMultiThread());
    ip->SetRendMultiThread(TRUE);
}

TEST(BitmapRefresh, RecordsTheRectanglesAskedFor) {
    BitmapInfo bi;
    bi.SetWidth(16);
    bi.SetHeight(10);
    Bitmap *bm = TheManager->Create(bi);
    // Right and bottom lie one past the last pixel, as the full refresh {0, 0, 16, 10} of a 16 by
    // 10 bitmap shows. This band is rows 2 to 6.
    RECT band = {0, 2, 16, 7};
    bm->RefreshWindow(&band);
    bm->RefreshWindow();
    ASSERT_EQ(bm->RefreshCount(), 2);
    const RECT &a = bm->RefreshedRects()[0], &b = bm->RefreshedRects()[1];
    EXPECT_EQ(std::vector<LONG>({a.left, a.top, a.right, a.bottom}), std::vector<LONG>({0, 2, 16, 7}));
    EXPECT_EQ(std::vector<LONG>({b.left, b.top, b.right, b.bottom}), std::vector<LONG>({0, 0, 16, 10}));
    bm->ClearRefreshedRects();
    EXPECT_EQ(bm->RefreshCount(), 0);
    bm->DeleteThis();
}

TEST(BitmapLineFailure, FailsOnlyWhatItIsToldFor) {
    BitmapInfo bi;
    bi.SetWidth(4);
    bi.SetHeight(3);
    Bitmap *bm = TheManager->Create(bi);
    BMM_Color_64 line[4] = {};
    bm->Storage()->SetLineFailure(1, BMM_LINE_READ_FAILS);
    bm->Storage()->SetLineFailure(2, BMM_LINE_WRITE_FAILS);
    EXPECT_EQ(bm->GetPixels(0, 0, 4, line), 1);
    EXPECT_EQ(bm->GetPixels(0, 1, 4, line), 0);
    EXPECT_EQ(bm->PutPixels(0, 1, 4, line), 1);
    EXPECT_EQ(bm->GetPixels(0, 2, 4, line), 1);
    EXPECT_EQ(bm->PutPixels(0, 2, 4, line), 0);
    bm->Storage()->SetLineFailure(1, 0);
    EXPECT_EQ(bm->GetPixels(0, 1, 4, line), 1);
    bm->DeleteThis();
}
