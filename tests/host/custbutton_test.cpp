#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "host/custcont.h"
#include "ui_fixture.h"

namespace {

class CustButtonTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(dlg.hwnd, nullptr);
        wnd = dlg.Item(IDC_CHECK_BUTTON);
        button = GetICustButton(wnd);
        ASSERT_NE(button, nullptr);
        SIZE s = ClientSize(wnd);
        cx = s.cx / 2, cy = s.cy / 2;
        outside = s.cx + 10;
    }
    void TearDown() override { ReleaseICustButton(button); }

    RecordingDialog dlg{IDD_CONTROLS};
    HWND wnd = nullptr;
    ICustButton *button = nullptr;
    int cx = 0, cy = 0, outside = 0;
};

TEST_F(CustButtonTest, CheckButtonTogglesOnAClickReleasedOverIt) {
    button->SetType(CBT_CHECK);
    LeftClick(wnd, cx, cy);
    EXPECT_TRUE(button->IsChecked());
    ASSERT_EQ(dlg.got.size(), 1u);
    EXPECT_EQ(dlg.got[0].msg, UINT(WM_COMMAND));
    EXPECT_EQ(dlg.got[0].wParam, MAKEWPARAM(IDC_CHECK_BUTTON, BN_CLICKED));
    EXPECT_EQ(dlg.got[0].lParam, reinterpret_cast<LPARAM>(wnd));

    LeftDown(wnd, cx, cy);
    MoveTo(wnd, outside, cy);
    LeftUp(wnd, outside, cy);
    EXPECT_TRUE(button->IsChecked()) << "released outside: no click";
    EXPECT_EQ(dlg.got.size(), 1u);

    LeftClick(wnd, cx, cy);
    EXPECT_FALSE(button->IsChecked());
    EXPECT_EQ(dlg.got.size(), 2u);
}

TEST_F(CustButtonTest, PushButtonClicksWithoutStayingIn) {
    button->SetType(CBT_PUSH);
    LeftClick(wnd, cx, cy);
    EXPECT_FALSE(button->IsChecked());
    ASSERT_EQ(dlg.got.size(), 1u);
    EXPECT_EQ(HIWORD(dlg.got[0].wParam), BN_CLICKED);
}

TEST_F(CustButtonTest, RightClickIsReportedOnlyWhenAskedFor) {
    SendMessageA(wnd, WM_RBUTTONDOWN, MK_RBUTTON, At(cx, cy));
    SendMessageA(wnd, WM_RBUTTONUP, 0, At(cx, cy));
    EXPECT_TRUE(dlg.got.empty());
    button->SetRightClickNotify(TRUE);
    SendMessageA(wnd, WM_RBUTTONDOWN, MK_RBUTTON, At(cx, cy));
    SendMessageA(wnd, WM_RBUTTONUP, 0, At(cx, cy));
    ASSERT_EQ(dlg.got.size(), 1u);
    EXPECT_EQ(dlg.got[0].msg, UINT(WM_COMMAND));
    EXPECT_EQ(dlg.got[0].wParam, MAKEWPARAM(IDC_CHECK_BUTTON, BN_RIGHTCLICK));
    EXPECT_EQ(dlg.got[0].lParam, reinterpret_cast<LPARAM>(wnd));
    EXPECT_FALSE(button->IsChecked()) << "a right click does not check";
}

TEST_F(CustButtonTest, DisabledButtonIsNotClicked) {
    button->SetType(CBT_CHECK);
    button->Disable();
    EXPECT_FALSE(button->IsEnabled());
    LeftClick(wnd, cx, cy);
    EXPECT_FALSE(button->IsChecked());
    EXPECT_TRUE(dlg.got.empty());
}

// The tooltip window of the thread that serves tool window tool, or null.
HWND FindTooltipOf(HWND tool) {
    struct Search {
        HWND tool, found;
    } search = {tool, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM p) -> BOOL {
            auto *s = reinterpret_cast<Search *>(p);
            char name[64];
            GetClassNameA(w, name, sizeof name);
            if (lstrcmpiA(name, TOOLTIPS_CLASSA))
                return TRUE;
            TOOLINFOA ti = {};
            ti.cbSize = sizeof ti;
            ti.hwnd = GetParent(s->tool);
            ti.uId = reinterpret_cast<UINT_PTR>(s->tool);
            if (SendMessageA(w, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&ti))) {
                s->found = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST_F(CustButtonTest, CaptionAndTooltip) {
    char text[32];
    button->GetText(text, sizeof text);
    EXPECT_STREQ(text, "Pick") << "the caption comes from the template";
    button->SetText("Pick Object");
    button->GetText(text, 5);
    EXPECT_STREQ(text, "Pick");

    button->SetTooltip(TRUE, "Pick an emitter");
    HWND tip = FindTooltipOf(wnd);
    ASSERT_NE(tip, nullptr);
    char tipText[80] = "";
    TOOLINFOA ti = {};
    ti.cbSize = sizeof ti;
    ti.hwnd = dlg.hwnd;
    ti.uId = reinterpret_cast<UINT_PTR>(wnd);
    ti.lpszText = tipText;
    SendMessageA(tip, TTM_GETTEXTA, sizeof tipText, reinterpret_cast<LPARAM>(&ti));
    EXPECT_STREQ(tipText, "Pick an emitter");
    button->SetTooltip(FALSE, nullptr);
    EXPECT_FALSE(IsWindow(tip));
}

}  // namespace
