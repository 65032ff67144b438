// The noise preview of the "Fractal-Tumult" page: its picture for each noise
// type, the request and acknowledgement protocol with its thread, and the
// areas it draws nothing in.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "host/bitmap.h"
#include "quillflare/helper/FlareNoisePreview.h"
#include "resources/quillflare/resource.h"
#include "tests/quillflare/FlareRollupFixture.h"
#include "tests/support/screen_lock.h"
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
        [](HWND, UINT, WPARAM, LPARAM) WINAPI -> INT_PTR { return FALSE; }, 0);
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

// Pixels of the picture against its formula. The area is 44 x 34 pixels:
// the picture is the 40 x 30 inside a border of 2, with the disc's centre at
// (20, 15) of the picture and radius (44 - 2) / 2 = 21; picture pixel (x, y)
// is area pixel (x + 2, y + 2). The particle gradient is flat (0.8, 0.4, 0.2)
// with alpha 0.6; the Color gradient is (0.2, 0.6, 1) at 0 with alphas 0.1,
// 0.4 and 0.9 at 0, 0.5 and 1; Intensity 2, Density 0.5, "Detail" 1,
// "Phase" 0, the background (0.5, 0.25, 0.75). A pixel shows
// colour x density + background x (1 - density), each channel x 255 and
// truncated (the display gamma is off).
// - Electric with "Peak Blend" 0 has v = exp(0) = 1 everywhere.
//   "Color on": v' = min(1 x 0.5, 1) = 0.5; colour = 0.5 (0.8, 0.4, 0.2) +
//   0.5 x 2 x (0.2, 0.6, 1) = (0.6, 0.8, 1.1); density = 0.6 (1 - (1 - 0.4)
//   0.5) = 0.42. At the centre: (0.542, 0.481, 0.897) x 255 = (138, 122, 228).
//   12 left of the centre (u = 12/21) "Exp.Blend" 1 makes the density
//   0.42 exp(-12/21) = 0.2371816: (133, 97, 212).
//   "Color on" off: colour = 2 (0.8, 0.4, 0.2) = (1.6, 0.8, 0.4), density
//   1 x 0.5 x 0.6 = 0.3: (0.83, 0.415, 0.645) x 255 = (211, 105, 164); with
//   "Exp.Blend" 1, 12 left: 0.3 exp(-12/21) = 0.1694154: (175, 87, 176).
// - Gaseous at the centre (noise point 0, where the term is sin h = 1):
//   g = 0.5; "Peak Blend" 2 gives v = 0.5 exp(-1) = 0.1839397, density
//   0.1839397 x 0.5 x 0.6 = 0.0551819: (142, 71, 186).
// - Outside the disc ((0, 0): 25 from the centre) only the background:
//   (127, 63, 191).
TEST_F(NoisePreviewTest, PixelsFollowTheFormula) {
    FlareObject *h = SelectedHelper();
    ParameterBlock *look = h->GetLookBlock();
    AColorGradient particle, colour;
    particle.SetColor(0.0f, Color(0.8f, 0.4f, 0.2f));
    particle.SetColor(1.0f, Color(0.8f, 0.4f, 0.2f));
    particle.SetAlpha(0.0f, 0.6f);
    particle.SetAlpha(1.0f, 0.6f);
    colour.SetColor(0.0f, Color(0.2f, 0.6f, 1.0f));
    colour.SetColor(1.0f, Color(0.0f, 0.0f, 0.0f));
    colour.SetAlpha(0.0f, 0.1f);
    colour.SetAlpha(0.5f, 0.4f);
    colour.SetAlpha(1.0f, 0.9f);
    look->SetValue(PID_PARTICLE_GRADIENT, 0, &particle);
    look->SetValue(PID_TUMULT_COLOR, 0, &colour);
    look->SetValue(PID_INTENSITY, 0, 2.0f);
    look->SetValue(PID_DENSITY, 0, 0.5f);
    look->SetValue(PID_DETAIL, 0, 1.0f);
    look->SetValue(PID_PHASE, 0, 0.0f);
    look->SetValue(PID_SCALE, 0, 2.0f);
    look->SetValue(PID_CHESS_ON, 0, 0);
    look->SetValue(PID_PREVIEW_ON, 0, 1);
    Color back(0.5f, 0.25f, 0.75f);
    look->SetValue(PID_PREVIEW_COLOR, 0, back);

    struct {
        const char *what;
        int type;
        float peak;
        int colorOn;
        float expBlend;
        COLORREF centre, left12;
    } cases[] = {
        {"color on", 2, 0.0f, 1, 0.0f, RGB(138, 122, 228), 0},
        {"color on, exp. blend", 2, 0.0f, 1, 1.0f, RGB(138, 122, 228), RGB(133, 97, 212)},
        {"color off", 2, 0.0f, 0, 0.0f, RGB(211, 105, 164), 0},
        {"color off, exp. blend", 2, 0.0f, 0, 1.0f, RGB(211, 105, 164), RGB(175, 87, 176)},
        {"gaseous", 0, 2.0f, 0, 0.0f, RGB(142, 71, 186), 0},
    };
    ScreenLock lock;
    HWND dlg = CreateDialogParamA(
        GetModuleHandleA(nullptr), MAKEINTRESOURCEA(9472), nullptr,
        [](HWND, UINT, WPARAM, LPARAM) WINAPI -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(dlg, nullptr);
    HWND area = GetDlgItem(dlg, IDC_FLARE_PREVIEW);
    SetWindowPos(area, nullptr, 0, 0, 44, 34, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RaiseIntoCorner(dlg);
    Pump();
    RECT rc;
    GetClientRect(area, &rc);
    ASSERT_EQ(rc.right, 44);
    ASSERT_EQ(rc.bottom, 34);
    for (auto &c : cases) {
        look->SetValue(PID_FRACTAL_TYPE, 0, c.type);
        look->SetValue(PID_PEAK_BLEND, 0, c.peak);
        look->SetValue(PID_TUMULT_COLOR_ON, 0, c.colorOn);
        look->SetValue(PID_EXP_BLEND, 0, c.expBlend);
        auto *p = new TumultPreviewDlg(h);
        p->DlgProc(0, nullptr, dlg, WM_INITDIALOG, 0, 0);
        EXPECT_EQ(p->TumultPreviewRequest(TUMULT_REQUEST_DRAW, 0, nullptr), 1) << c.what;
        p->DlgProc(0, nullptr, dlg, WM_DESTROY, 0, 0);  // the picture is finished first
        WindowPicture pic = GrabClientArea(area);
        p->DeleteThis();
        EXPECT_EQ(pic.At(20 + 2, 15 + 2), c.centre) << c.what;
        if (c.left12) {
            EXPECT_EQ(pic.At(8 + 2, 15 + 2), c.left12) << c.what;
        }
        EXPECT_EQ(pic.At(0 + 2, 0 + 2), RGB(127, 63, 191)) << c.what;
    }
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
