/*
 * Drives the colour picker window with real window messages and checks both its state and what it
 * reports to its callback. Listener records the reports, Slider reads a slider's position and Drag
 * plays a user's drag, so the tests can compare what goes in with what comes out. The first test
 * creates a picker, sets and drags colours and ends with Destroy; the second ends it through the
 * OK button. Both ways must destroy the window and report the picker gone once.
 */
#include "host/colorpicker.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_fixture.h"

namespace {

// The ids of the picker's sliders, as its dialog names them.
const int kHue = 30101, kSat = 30102, kVal = 30103;

struct Listener : HSVCallback {
    struct Change {
        COLORREF col;
        // FALSE while the slider is still moving, TRUE for the report that ends the drag.
        BOOL up;
    };
    std::vector<Change> changes;
    std::vector<ColorPicker *> gone;
    void ColorChanged(COLORREF col, BOOL buttonUp) override { changes.push_back({col, buttonUp}); }
    void BeingDestroyed(ColorPicker *p) override { gone.push_back(p); }
};

int Slider(HWND picker, int id) {
    return int(SendDlgItemMessageA(picker, id, TBM_GETPOS, 0, 0));
}

// What a user's drag of a slider sends: moves to pos, then the release.
void Drag(HWND picker, int id, int pos) {
    HWND slider = GetDlgItem(picker, id);
    SendMessageA(slider, TBM_SETPOS, TRUE, pos);
    // Sending WM_HSCROLL by hand does not move the thumb, so TBM_SETPOS above has to do it.
    SendMessageA(picker, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, pos), reinterpret_cast<LPARAM>(slider));
    SendMessageA(picker, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(slider));
}

TEST(ColorPicker, ShowsTheColourAsHueSaturationValueAndTellsEveryDrag) {
    Listener cb;
    ColorPicker *cp = CreateColorPicker(nullptr, RGB(255, 0, 0), nullptr, &cb, "Key 1");
    ASSERT_NE(cp, nullptr);
    HWND w = cp->GetHwnd();
    EXPECT_EQ(WindowText(w), "Key 1");
    EXPECT_EQ(cp->GetColor(), RGB(255, 0, 0));
    EXPECT_EQ(Slider(w, kHue), 0);
    EXPECT_EQ(Slider(w, kSat), 255);
    EXPECT_EQ(Slider(w, kVal), 255);

    cp->SetColor(RGB(0, 0, 128), "Key 2");
    EXPECT_EQ(WindowText(w), "Key 2");
    EXPECT_EQ(cp->GetColor(), RGB(0, 0, 128)) << "a set colour is kept exactly";
    EXPECT_EQ(Slider(w, kVal), 128);
    EXPECT_TRUE(cb.changes.empty()) << "setting from outside tells no one";

    // One drag gives two reports, the move with up false and the release with up true, both black
    // because value 0 hides hue and saturation.
    Drag(w, kVal, 0);
    ASSERT_EQ(cb.changes.size(), 2u);
    EXPECT_EQ(cb.changes[0].col, RGB(0, 0, 0));
    EXPECT_FALSE(cb.changes[0].up);
    EXPECT_EQ(cb.changes[1].col, RGB(0, 0, 0));
    EXPECT_TRUE(cb.changes[1].up);

    cp->SetColor(RGB(255, 255, 255));
    // White has no saturation, so that is raised first; otherwise turning the hue would leave the
    // colour white.
    Drag(w, kSat, 255);
    Drag(w, kHue, 85);  // a third of the circle: green
    EXPECT_EQ(cp->GetColor(), RGB(0, 255, 0))
        << int(GetRValue(cp->GetColor())) << " " << int(GetBValue(cp->GetColor()));
    EXPECT_TRUE(cb.gone.empty());
    cp->Destroy();
    ASSERT_EQ(cb.gone.size(), 1u);
    EXPECT_EQ(cb.gone[0], cp);
    EXPECT_FALSE(IsWindow(w));
}

TEST(ColorPicker, ClosingByTheUserTellsTheCallbackOnce) {
    Listener cb;
    POINT at = {40, 50};
    ColorPicker *cp = CreateColorPicker(nullptr, RGB(1, 2, 3), &at, &cb, "Pick");
    ASSERT_NE(cp, nullptr);
    HWND w = cp->GetHwnd();
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 50);
    SendMessageA(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(w, IDOK)));
    EXPECT_FALSE(IsWindow(w));
    ASSERT_EQ(cb.gone.size(), 1u);
    EXPECT_EQ(cb.gone[0], cp);
}

}  // namespace
