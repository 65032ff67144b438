// The noise preview of the "Fractal-Tumult" page: its picture for each noise
// type, the request and acknowledgement protocol with its thread, and the
// areas it draws nothing in.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "host/bitmap.h"
#include "quillflare/FlareNoisePreview.h"
#include "resources/quillflare/resource.h"
#include "tests/quillflare/FlareRollupFixture.h"
#include "tests/support/window_picture.h"
#include "vantor/core/Gradient.h"

namespace {

class NoisePreviewTest : public FlareRollupScene {
protected:
    // The helper's rollups with only "Fractal-Tumult" open, every paint done.
    TumultPreviewDlg *OpenPreview(FlareObject *h) {
        h->SetRollupMask(0x10);
        Open(h);
        Pump();
        return GetFlareTumultPreview();
    }
    // The picture of the last request, once the thread has finished it.
    static WindowPicture Finish(TumultPreviewDlg *p) {
        p->Close();
        return GrabClientArea(GetDlgItem(p->GetHWnd(), IDC_FLARE_PREVIEW));
    }
};

TEST_F(NoisePreviewTest, APictureForEachNoiseType) {
    struct Case {
        int type;
        int chess;
        const char *file;
    } cases[] = {
        {0, 0, "flare_preview_gaseous.png"},
        {1, 0, "flare_preview_fire.png"},
        {2, 0, "flare_preview_electric.png"},
        {1, 1, "flare_preview_fire_chess.png"},
    };
    for (const Case &c : cases) {
        FlareObject *h = SelectedHelper();
        ParameterBlock *look = h->GetLookBlock();
        look->SetValue(PID_FRACTAL_TYPE, 0, c.type);
        look->SetValue(PID_CHESS_ON, 0, c.chess);
        Color previewColour(0.5f, 0.25f, 0.75f);
        look->SetValue(PID_PREVIEW_COLOR, 0, previewColour);
        TumultPreviewDlg *p = OpenPreview(h);
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->GetThread(), nullptr);
        EXPECT_EQ(p->TumultPreviewRequest(TUMULT_REQUEST_DRAW, 0, nullptr), 1);
        WindowPicture pic = Finish(p);
        ASSERT_GT(pic.w, 20);
        EXPECT_TRUE(SaveWindowPicture(pic, c.file)) << c.file;
        // The shrunk area's corners lie outside the disc: background only. With
        // gamma off the display shows the truncated 8-bit value.
        COLORREF back = c.chess ? RGB(7, 147, 38) : RGB(127, 63, 191);
        EXPECT_EQ(pic.At(2, 2), back) << c.file;
        if (!c.chess) {
            EXPECT_EQ(pic.At(pic.w - 3, pic.h - 3), back) << c.file;
        }
        // Inside the disc the blob shows.
        int shown = 0;
        for (int y = pic.h / 4; y < pic.h * 3 / 4; ++y)
            for (int x = pic.w / 4; x < pic.w * 3 / 4; ++x)
                shown += pic.At(x, y) != back;
        EXPECT_GT(shown, pic.w * pic.h / 16) << c.file;
        Close(h);
    }
}

// Every request is answered, also without a helper or with the preview off,
// which keeps the picture as it was; closing joins the thread, and after it
// a request answers 0 at once.
TEST_F(NoisePreviewTest, EveryRequestIsAnsweredAndClosingJoinsTheThread) {
    FlareObject *h = SelectedHelper();
    TumultPreviewDlg *p = OpenPreview(h);
    ASSERT_NE(p, nullptr);
    HWND page = p->GetHWnd();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(p->TumultPreviewRequest(TUMULT_REQUEST_DRAW, 0, nullptr), 1);
    EXPECT_EQ(p->TumultPreviewRequest(7, 0, nullptr), 1);
    HANDLE thread = nullptr;
    ASSERT_TRUE(
        DuplicateHandle(GetCurrentProcess(), p->GetThread(), GetCurrentProcess(), &thread, SYNCHRONIZE, FALSE, 0));
    WindowPicture drawn = Finish(p);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(p->GetThread(), nullptr);
    EXPECT_EQ(p->TumultPreviewRequest(TUMULT_REQUEST_DRAW, 0, nullptr), 0);

    // A new thread for the same page: with the preview off, or no helper,
    // a request is answered and nothing is drawn.
    h->GetLookBlock()->SetValue(PID_FRACTAL_TYPE, 0, 2);
    h->GetLookBlock()->SetValue(PID_PREVIEW_ON, 0, 0);
    p->DlgProc(0, Map(FLARE_ROLLUP_TUMULT), page, WM_INITDIALOG, 0, 0);
    ASSERT_NE(p->GetThread(), nullptr);
    EXPECT_EQ(p->TumultPreviewRequest(TUMULT_REQUEST_DRAW, 0, nullptr), 1);
    p->SetHelper(nullptr);
    EXPECT_EQ(p->TumultPreviewRequest(TUMULT_REQUEST_DRAW, 0, nullptr), 1);
    EXPECT_TRUE(Finish(p) == drawn);
    p->SetHelper(h);
}

// The page's close finishes the picture being drawn, then the thread ends.
TEST_F(NoisePreviewTest, ClosingThePageWhileAPictureIsDrawnEndsTheThread) {
    FlareObject *h = SelectedHelper();
    TumultPreviewDlg *p = OpenPreview(h);
    ASSERT_NE(p, nullptr);
    HANDLE thread = nullptr;
    ASSERT_TRUE(
        DuplicateHandle(GetCurrentProcess(), p->GetThread(), GetCurrentProcess(), &thread, SYNCHRONIZE, FALSE, 0));
    EXPECT_EQ(p->TumultPreviewRequest(TUMULT_REQUEST_DRAW, 0, nullptr), 1);
    Close(h);
    EXPECT_EQ(GetFlareTumultPreview(), nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    CloseHandle(thread);
}

// An area smaller than the chequer's six by five cells shows nothing.
TEST_F(NoisePreviewTest, AnAreaSmallerThanTheGridDrawsNothing) {
    FlareObject *h = SelectedHelper();
    h->GetLookBlock()->SetValue(PID_CHESS_ON, 0, 1);
    HWND dlg = CreateDialogParamA(
        GetModuleHandleA(nullptr), MAKEINTRESOURCEA(9471), GetCOREInterface()->GetMAXHWnd(),
        [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(dlg, nullptr);
    Pump();
    HWND area = GetDlgItem(dlg, IDC_FLARE_PREVIEW);
    RECT rc;
    GetClientRect(area, &rc);
    ASSERT_LT(rc.right - 4, 6);
    WindowPicture before = GrabClientArea(area);
    auto *p = new TumultPreviewDlg(h);
    p->DlgProc(0, nullptr, dlg, WM_INITDIALOG, 0, 0);
    EXPECT_EQ(p->TumultPreviewRequest(TUMULT_REQUEST_DRAW, 0, nullptr), 1);
    p->DlgProc(0, nullptr, dlg, WM_DESTROY, 0, 0);
    EXPECT_EQ(p->GetThread(), nullptr);
    EXPECT_TRUE(GrabClientArea(area) == before);
    p->DeleteThis();
    DestroyWindow(dlg);
}

TEST_F(NoisePreviewTest, TheChequerHasSixColumnsAndFiveRows) {
    auto *p = new TumultPreviewDlg(nullptr);
    struct Case {
        int x, y, index;
    } cases[] = {{0, 0, 0}, {9, 0, 0}, {10, 0, 1}, {0, 8, 1}, {10, 8, 2}, {59, 39, 4}, {40, 24, 2}};
    const Color colours[] = {Color(0.03f, 0.58f, 0.15f), Color(0.59f, 0.03f, 0.03f), Color(0.055f, 0.03f, 0.52f),
                             Color(0.59f, 0.59f, 0.59f), Color(0.0f, 0.0f, 0.0f)};
    for (const Case &c : cases) {
        Color out;
        p->ChessColor(&out, c.x, c.y, 60, 40);
        EXPECT_EQ(out.r, colours[c.index].r) << c.x << "," << c.y;
        EXPECT_EQ(out.b, colours[c.index].b) << c.x << "," << c.y;
    }
    p->DeleteThis();
}

}  // namespace
