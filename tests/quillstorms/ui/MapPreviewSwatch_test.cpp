// The mask swatch: the pixels it paints for a map and for none, what a
// material, a clear and a resize leave, controls of 5 pixels or less, and
// that painting converts the picture once per change and never renders.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/bitmap.h"
#include "host/capture.h"
#include "host/patternmaps.h"
#include "host/shade.h"
#include "host/stdmaps.h"
#include "quillstorms/ui/MapPreviewSwatch.h"
#include "tests/support/wait_pumping.h"
#include "tests/support/window_pixels.h"

namespace {

// A map of two colours split at v = 0.5 (red above, blue below) that counts
// its evaluations.
class HalvesMap : public Texmap {
public:
    Class_ID ClassID() override { return Class_ID(0x7E5C0215, 1); }
    AColor EvalColor(ShadeContext &sc) override {
        ++evaluations;
        return sc.UVW(1).y > 0.5f ? AColor(1.0f, 0.0f, 0.0f, 1.0f) : AColor(0.0f, 0.0f, 1.0f, 1.0f);
    }
    int evaluations = 0;
};

const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);

class SwatchTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (top)
            DestroyWindow(top);
    }
    // A shown window holding one static control of w x h client pixels per
    // size, side by side, every paint done.
    std::vector<HWND> Controls(std::vector<SIZE> sizes) {
        int width = 8, height = 8;
        for (SIZE s : sizes) {
            width += s.cx + 8;
            height = std::max<int>(height, s.cy + 16);
        }
        top = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, width,
                              height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        std::vector<HWND> out;
        int x = 8;
        for (SIZE s : sizes) {
            out.push_back(CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, x, 8, s.cx, s.cy, top, nullptr,
                                          GetModuleHandleA(nullptr), nullptr));
            x += s.cx + 8;
        }
        UpdateWindow(top);
        for (HWND c : out)
            UpdateWindow(c);
        PumpWaitingMessages();
        return out;
    }
    HWND top = nullptr;
};

TEST_F(SwatchTest, AMapIsPaintedInsetAndNoneIsBlackOverTheSameRectangle) {
    std::vector<HWND> c = Controls({{40, 30}, {40, 30}});
    ASSERT_NE(c[0], nullptr);
    HalvesMap map;
    MapPreviewSwatch shown(c[0]), empty(c[1]);
    shown.SetMap(&map, 0);
    ASSERT_NE(shown.GetBitmap(), nullptr);
    EXPECT_EQ(shown.GetBitmap()->Width(), 35);
    EXPECT_EQ(shown.GetBitmap()->Height(), 25);
    shown.Draw();
    empty.Draw();
    WindowPicture a = GrabClientArea(c[0]), b = GrabClientArea(c[1]);
    COLORREF back = a.At(0, 0);
    ASSERT_NE(back, kBlack);
    // The picture covers x 2..36, y 2..26: red over the upper half of texture
    // space (v > 0.5 is the top of the image), blue below.
    EXPECT_TRUE(Filled(a, 2, 2, 37, 14, kRed));
    EXPECT_TRUE(Filled(a, 2, 15, 37, 27, kBlue));
    // The empty swatch is black over exactly that rectangle.
    EXPECT_TRUE(Filled(b, 2, 2, 37, 27, kBlack));
    for (const WindowPicture *p : {&a, &b}) {
        EXPECT_TRUE(Filled(*p, 0, 0, 40, 2, back));
        EXPECT_TRUE(Filled(*p, 0, 0, 2, 30, back));
        EXPECT_TRUE(Filled(*p, 37, 0, 40, 30, back));
        EXPECT_TRUE(Filled(*p, 0, 27, 40, 30, back));
    }
}

TEST_F(SwatchTest, APictureOfFourSwatches) {
    // A checker, a checker cleared, a material only, nothing: the last three black.
    std::vector<HWND> c = Controls({{48, 48}, {48, 48}, {48, 48}, {48, 48}});
    Checker checker;
    checker.color1 = Color(1.0f, 0.5f, 0.0f);
    checker.color2 = Color(0.0f, 0.5f, 1.0f);
    PlainMtl material;
    MapPreviewSwatch s0(c[0]), s1(c[1]), s2(c[2]), s3(c[3]);
    s0.SetMap(&checker, 0);
    s1.SetMap(&checker, 0);
    s1.Clear();
    s2.SetMap(&material, 0);
    EXPECT_EQ(s2.GetBitmap(), nullptr);
    for (MapPreviewSwatch *s : {&s0, &s1, &s2, &s3})
        s->Draw();
    EXPECT_TRUE(SaveWindowPicture(GrabClientArea(top), "map_preview_swatches.png"));
    // Checker squares: colour 1 at the lower left of texture space.
    WindowPicture p0 = GrabClientArea(c[0]);
    EXPECT_EQ(p0.At(10, 40), RGB(255, 128, 0));
    EXPECT_EQ(p0.At(35, 40), RGB(0, 128, 255));
    EXPECT_EQ(p0.At(10, 10), RGB(0, 128, 255));
    EXPECT_EQ(p0.At(35, 10), RGB(255, 128, 0));
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(Filled(GrabClientArea(c[size_t(i)]), 2, 2, 45, 45, kBlack)) << "swatch " << i;
}

TEST_F(SwatchTest, AMaterialClearAndResizeKeepWhatTheyShould) {
    std::vector<HWND> c = Controls({{30, 20}});
    HalvesMap map;
    PlainMtl material;
    MapPreviewSwatch s(c[0]);
    // Cleared before any map: still no bitmap, still black.
    s.Clear();
    EXPECT_EQ(s.GetBitmap(), nullptr);
    s.Draw();
    EXPECT_TRUE(Filled(GrabClientArea(c[0]), 2, 2, 27, 17, kBlack));

    s.SetMap(&map, 0);
    Bitmap *first = s.GetBitmap();
    ASSERT_NE(first, nullptr);
    // A material after a map leaves the map's picture.
    s.SetMap(&material, 0);
    s.SetMap(nullptr, 0);
    s.Draw();
    EXPECT_EQ(GrabClientArea(c[0]).At(5, 4), kRed);
    // Clear keeps the bitmap, black with zero alpha, and drops the copy.
    s.Clear();
    EXPECT_EQ(s.GetBitmap(), first);
    EXPECT_EQ(s.GetDib(), nullptr);
    BMM_Color_64 px;
    ASSERT_EQ(first->GetPixels(3, 3, 1, &px), 1);
    EXPECT_EQ(px.r + px.g + px.b + px.a, 0);
    s.Draw();
    EXPECT_TRUE(Filled(GrabClientArea(c[0]), 2, 2, 27, 17, kBlack));
    // A larger control later: the same bitmap, the first size.
    SetWindowPos(c[0], nullptr, 0, 0, 60, 50, SWP_NOMOVE | SWP_NOZORDER);
    s.SetMap(&map, 0);
    EXPECT_EQ(s.GetBitmap(), first);
    EXPECT_EQ(first->Width(), 25);
    EXPECT_EQ(first->Height(), 15);
}

TEST_F(SwatchTest, ControlsOfFivePixelsOrLessGetNoBitmap) {
    struct Case {
        SIZE size;
        bool bitmap;
    } cases[] = {{{5, 5}, false}, {{4, 30}, false}, {{30, 5}, false}, {{1, 1}, false}, {{6, 6}, true}};
    std::vector<SIZE> sizes;
    for (const Case &k : cases)
        sizes.push_back(k.size);
    std::vector<HWND> c = Controls(sizes);
    HalvesMap map;
    for (size_t i = 0; i < c.size(); ++i) {
        MapPreviewSwatch s(c[i]);
        WindowPicture before = GrabClientArea(c[i]);
        s.SetMap(&map, 0);
        EXPECT_EQ(s.GetBitmap() != nullptr, cases[i].bitmap) << i;
        s.Draw();
        WindowPicture after = GrabClientArea(c[i]);
        if (cases[i].bitmap) {
            EXPECT_EQ(after.At(2, 2), kBlue);  // one pixel at v = 0.5: the lower colour
        } else {
            // No area inside the inset: nothing is painted, not even over the border.
            EXPECT_EQ(after.px, before.px) << i;
        }
    }
}

TEST_F(SwatchTest, PaintingConvertsOncePerChangeAndNeverRenders) {
    std::vector<HWND> c = Controls({{30, 30}});
    HalvesMap map;
    MapPreviewSwatch s(c[0]);
    s.SetMap(&map, 0);
    int rendered = map.evaluations;
    EXPECT_EQ(rendered, 25 * 25);
    EXPECT_EQ(s.GetDib(), nullptr);
    s.Draw();
    BITMAPINFO *dib = s.GetDib();
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->bmiHeader.biBitCount, 24);
    s.Draw();
    s.Draw();
    EXPECT_EQ(s.GetDib(), dib);
    EXPECT_EQ(map.evaluations, rendered);
    s.SetMap(&map, 0);
    EXPECT_EQ(s.GetDib(), nullptr);
    EXPECT_EQ(map.evaluations, 2 * rendered);
}

}  // namespace
