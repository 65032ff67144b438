/*
 * Checks that a colour swatch in a dialog keeps the colour it is given, returns the previous one
 * from SetColor, and sends its parent a message only when the second argument is TRUE.
 */
#include <gtest/gtest.h>

#include "host/custcont.h"
#include "ui_fixture.h"

namespace {

TEST(ColorSwatch, HoldsItsColourAndTellsTheParentOnlyWhenAsked) {
    RecordingDialog dlg(IDD_CONTROLS);
    IColorSwatch *sw = GetIColorSwatch(dlg.Item(IDC_SWATCH), RGB(10, 20, 30), "Color");
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(sw->GetColor(), RGB(10, 20, 30));
    char title[16];
    sw->GetTitle(title, sizeof title);
    EXPECT_STREQ(title, "Color");

    EXPECT_EQ(sw->SetColor(RGB(200, 100, 50)), RGB(10, 20, 30)) << "answers the colour before";
    EXPECT_EQ(sw->GetColor(), RGB(200, 100, 50));
    EXPECT_TRUE(dlg.got.empty());

    sw->SetColor(Color(1.0f, 0.0f, 0.5f), TRUE);
    // Half of 255 is 127.5, which has to round up to 128.
    EXPECT_EQ(sw->GetColor(), RGB(255, 0, 128));
    ASSERT_EQ(dlg.got.size(), 1u);
    EXPECT_EQ(dlg.got[0].msg, UINT(CC_COLOR_CHANGE));
    EXPECT_EQ(LOWORD(dlg.got[0].wParam), IDC_SWATCH);
    EXPECT_NE(HIWORD(dlg.got[0].wParam), 0) << "a finished change";
    EXPECT_EQ(dlg.got[0].lParam, reinterpret_cast<LPARAM>(sw));

    sw->Disable();
    EXPECT_FALSE(sw->IsEnabled());
    ReleaseIColorSwatch(sw);
    // Asking for a swatch on a button control gives null.
    EXPECT_EQ(GetIColorSwatch(dlg.Item(IDC_CHECK_BUTTON), 0, "Color"), nullptr);
}

}  // namespace
