#include "vantor/interface/ScenePreview.h"

#include <gtest/gtest.h>

#include <atomic>

#include "host/mainwnd.h"
#include "tests/support/dialog_answerer.h"

namespace {

std::atomic<int> renders{0}, aborted{0}, started{0}, filterPasses{0};
std::atomic<TimeValue> lastRenderTime{0}, lastFilterTime{0};
HANDLE filterDone, renderStarted;

// Fills the frame with one colour and reports progress in ten steps; a slow
// one keeps reporting until it is told to stop.
class RecordingRenderer : public Renderer {
public:
    int Open(INode *, INode *, ViewParams *, RendParams &, HWND, DefaultLight *, int) override { return 1; }
    int Render(TimeValue t, Bitmap *bm, FrameRendParams &, HWND, RendProgressCallback *prog, ViewParams *) override {
        ++started;
        SetEvent(renderStarted);
        bm->Fill(65535, 0, 0, 65535);
        int steps = slow ? 1000000 : 10;
        for (int i = 0; i <= steps; ++i) {
            if (prog && prog->Progress(i % 11, 10) == RENDPROG_ABORT) {
                ++aborted;
                return 0;
            }
            if (slow)
                Sleep(1);
        }
        ++renders;
        lastRenderTime = t;
        return 1;
    }
    void Close(HWND) override {}
    RendParamDlg *CreateParamDialog(IRendParams *, BOOL) override { return nullptr; }
    void ResetParams() override {}
    bool slow = false;
};

class RecordingFilters : public ScenePreviewFilters {
public:
    void ExecutePreviewFilters(TimeValue t, Bitmap *bm, RendProgressCallback *prog) override {
        for (int i = 0; i <= 4; ++i)
            prog->Progress(i, 4);
        lastFilterTime = t;
        ++filterPasses;
        SetEvent(filterDone);
    }
};

// Waits for ev while this thread's windows keep being served; false after a
// long guard (a hang).
bool WaitPumping(HANDLE ev) {
    DWORD end = GetTickCount() + 20000;
    for (;;) {
        DWORD left = end - GetTickCount();
        if (static_cast<int>(left) <= 0)
            return false;
        DWORD r = MsgWaitForMultipleObjects(1, &ev, FALSE, left, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0)
            return true;
        if (r != WAIT_OBJECT_0 + 1)
            return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
}

class ScenePreviewTest : public testing::Test {
protected:
    void SetUp() override {
        renders = aborted = started = filterPasses = 0;
        filterDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        renderStarted = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        ASSERT_NE(CreateHostMainWindow(), nullptr);
        renderer = new RecordingRenderer;
        GetCOREInterface()->SetUseDraftRenderer(FALSE);
        GetCOREInterface()->AssignProductionRenderer(renderer);
        preview = new ScenePreview;
        preview->SetFilters(&filters);
    }
    void TearDown() override {
        delete preview;
        GetCOREInterface()->AssignProductionRenderer(nullptr);
        DestroyHostMainWindow();
        CloseHandle(filterDone);
        CloseHandle(renderStarted);
    }
    RecordingRenderer *renderer;
    RecordingFilters filters;
    ScenePreview *preview;
};

TEST_F(ScenePreviewTest, StartRendersTheViewportAndStopGivesItBack) {
    HWND vp = GetHostViewportWindow(3);
    WNDPROC own = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(vp, GWLP_WNDPROC));
    RECT rc;
    GetClientRect(vp, &rc);
    preview->SetQuality(0);
    ASSERT_EQ(preview->Start(), 1);
    EXPECT_TRUE(preview->IsActive());
    EXPECT_EQ(preview->Width(), rc.right / 4);
    EXPECT_EQ(preview->Height(), rc.bottom / 4);
    ASSERT_TRUE(WaitPumping(filterDone));
    EXPECT_EQ(renders, 1);
    // The red frame is drawn stretched over the viewport.
    HDC dc = GetDC(vp);
    COLORREF c = GetPixel(dc, rc.right / 2, rc.bottom / 2);
    ReleaseDC(vp, dc);
    EXPECT_GT(GetRValue(c), 200);
    EXPECT_LT(GetGValue(c), 30);
    EXPECT_TRUE(IsViewportPictureHidden(vp));

    // A repaint of the viewport reaches the worker without a wait.
    InvalidateRect(vp, nullptr, FALSE);
    UpdateWindow(vp);

    int completeRedraws = GetCOREInterface()->CompleteRedrawCalls();
    preview->Stop();
    EXPECT_FALSE(preview->IsActive());
    EXPECT_FALSE(IsViewportPictureHidden(vp));
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(vp, GWLP_WNDPROC)), own);
    EXPECT_EQ(GetCOREInterface()->CompleteRedrawCalls(), completeRedraws + 1);
    EXPECT_EQ(FindPort("VRendParams Send"), nullptr);
    // Requests after the stop are ignored.
    EXPECT_FALSE(preview->RequestRender());
}

TEST_F(ScenePreviewTest, TwoRequestsWithinTheSettlingTimeRenderOnce) {
    ASSERT_EQ(preview->Start(), 1);  // asks for a render
    EXPECT_TRUE(preview->RequestRender());
    ASSERT_TRUE(WaitPumping(filterDone));
    preview->Stop();
    EXPECT_EQ(started, 1);
    EXPECT_EQ(renders, 1);
}

TEST_F(ScenePreviewTest, TimeChangeWithUpdatingOffRunsOnlyTheFilters) {
    ASSERT_EQ(preview->Start(), 1);
    ASSERT_TRUE(WaitPumping(filterDone));
    ASSERT_EQ(renders, 1);

    preview->SetUpdateOnTimeChange(FALSE);
    preview->TimeChanged(480);
    ASSERT_TRUE(WaitPumping(filterDone));
    EXPECT_EQ(renders, 1);
    EXPECT_EQ(lastFilterTime, 480);

    preview->SetUpdateOnTimeChange(TRUE);
    preview->TimeChanged(960);
    ASSERT_TRUE(WaitPumping(filterDone));
    EXPECT_EQ(renders, 2);
    EXPECT_EQ(lastRenderTime, 960);
    preview->Stop();
}

TEST_F(ScenePreviewTest, ARequestAbortsTheRunningRender) {
    renderer->slow = true;
    ASSERT_EQ(preview->Start(), 1);
    ASSERT_TRUE(WaitPumping(renderStarted));
    preview->RequestRender();
    ASSERT_TRUE(WaitPumping(renderStarted));  // the newer request renders
    EXPECT_EQ(aborted, 1);
    preview->Stop();  // stops the second render too
    EXPECT_EQ(aborted, 2);
    EXPECT_EQ(renders, 0);
    // A stopped render is not followed by the filter pass.
    EXPECT_EQ(filterPasses, 0);
}

TEST_F(ScenePreviewTest, ClosingTheHostStopsThePreview) {
    ASSERT_EQ(preview->Start(), 1);
    DestroyHostMainWindow();
    EXPECT_FALSE(preview->IsActive());
}

TEST(ScenePreviewStart, WithoutViewportSaysSo) {
    ASSERT_EQ(GetHostMainWindow(), nullptr);
    DialogAnswerer answerer;
    answerer.Answer(IDOK);
    ScenePreview preview;
    EXPECT_EQ(preview.Start(), 0);
    ASSERT_EQ(answerer.Dialogs().size(), 1u);
    EXPECT_EQ(answerer.Dialogs()[0].caption, "Error");
    EXPECT_EQ(answerer.Dialogs()[0].text, "Could not open activ Viewport !");
    EXPECT_FALSE(preview.IsActive());
}

}  // namespace
