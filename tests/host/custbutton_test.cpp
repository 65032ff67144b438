/*
 * Tests the custom button in a dialog that records the messages the button sends to its parent.
 * The fixture works out one point inside the button and one outside it; most tests send mouse
 * messages to the button, then look at both its state and the recorded messages. The tooltip test
 * searches the thread's windows for the tooltip that serves the button. The drag test uses real
 * screen positions and two drag-and-drop managers, one on the source and one on the target, to see
 * when a drop is made and when a click is sent.
 */
#include <gtest/gtest.h>
#include "support/screen_lock.h"

#include <windows.h>
#include <commctrl.h>

#include "host/custcont.h"
#include "host/stdmaps.h"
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
        // Ten pixels past the right edge of the client area.
        outside = s.cx + 10;
    }
    void TearDown() override { ReleaseICustButton(button); }

    // As a member it is made before SetUp runs, so SetUp can check its window and look up the
    // button.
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
    // By default the button says nothing about a right click; the same two messages are reported
    // only after SetRightClickNotify(TRUE).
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
    // Goes through the thread's top-level windows; the callback returns TRUE to go on and FALSE to
    // stop at the first match.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM p) WINAPI -> BOOL {
            auto *s = reinterpret_cast<Search *>(p);
            char name[64];
            GetClassNameA(w, name, sizeof name);
            // lstrcmpiA gives nonzero for a different name, so windows of other classes are passed
            // over.
            if (lstrcmpiA(name, TOOLTIPS_CLASSA))
                return TRUE;
            TOOLINFOA ti = {};
            ti.cbSize = sizeof ti;
            // A tooltip knows its tools by a pair of values, here the tool's parent and the tool's
            // own handle; the message succeeds only if this tooltip has that pair.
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
    // A size of 5 leaves room for four characters and the ending zero, so the text is cut to
    // "Pick".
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
    // The tooltip copies its text to this pointer, so it must be set before the message is sent.
    ti.lpszText = tipText;
    SendMessageA(tip, TTM_GETTEXTA, sizeof tipText, reinterpret_cast<LPARAM>(&ti));
    EXPECT_STREQ(tipText, "Pick an emitter");
    // Turning the tooltip off must destroy its window, not just hide it.
    button->SetTooltip(FALSE, nullptr);
    EXPECT_FALSE(IsWindow(tip));
}

// A drag-and-drop manager that offers and takes what it is told, and records the drops.
struct RecordingDAD : DADMgr {
    SClass_ID offers = 0, takes = 0;
    ReferenceTarget *instance = nullptr;
    struct Dropped {
        ReferenceTarget *what;
        HWND on;
        SClass_ID type;
    };
    std::vector<Dropped> drops;
    HWND askedFrom = nullptr;
    SClass_ID GetDragType(HWND, POINT) override { return offers; }
    BOOL OkToDrop(ReferenceTarget *, HWND from, HWND, POINT, SClass_ID type, BOOL) override {
        askedFrom = from;
        // With takes at 0 everything is refused, even a type of 0.
        return takes && type == takes;
    }
    ReferenceTarget *GetInstance(HWND, POINT, SClass_ID) override { return instance; }
    void Drop(ReferenceTarget *what, HWND on, POINT, SClass_ID type) override { drops.push_back({what, on, type}); }
};

TEST_F(CustButtonTest, ADragPastTheDragDistanceDropsWhatTheSourceOffersOnAButtonThatTakesIt) {
    HWND other = dlg.Item(IDC_PUSH_BUTTON);
    ICustButton *target = GetICustButton(other);
    ASSERT_NE(target, nullptr);
    // The drop lands on the window under the pointer: this dialog goes above the
    // windows of tests running beside this one, while no other test uses the screen.
    ScreenLock screen;
    RaiseIntoCorner(dlg.hwnd);
    POINT over = ScreenCentre(other);
    ASSERT_TRUE(WaitUntilUnder(over, other)) << "the drop target is not the window on the screen there";
    // The mouse messages go to the source button, so the screen point is turned into that button's
    // client coordinates.
    ScreenToClient(wnd, &over);
    SolidColorMap map;
    RecordingDAD source, taker;
    source.instance = &map;
    button->SetDADMgr(&source);
    // One drag and what it must lead to. A drop needs an offered type, a manager on the target,
    // and that manager taking the type. Once a drag with an offer has begun no click is sent,
    // whether or not it ends in a drop.
    struct Case {
        SClass_ID offers, takes;
        bool managed;  // the target has a manager
        int x, y;      // where the pointer is let go, in the source's coordinates
        size_t drops, clicks;
    } cases[] = {
        {TEXMAP_CLASS_ID, TEXMAP_CLASS_ID, true, over.x, over.y, 1, 0},
        {TEXMAP_CLASS_ID, MATERIAL_CLASS_ID, true, over.x, over.y, 0, 0},
        {TEXMAP_CLASS_ID, TEXMAP_CLASS_ID, false, over.x, over.y, 0, 0},
        {TEXMAP_CLASS_ID, TEXMAP_CLASS_ID, true, cx, cy, 0, 0},  // dragged out and back: no click either
        {0, TEXMAP_CLASS_ID, true, over.x, over.y, 0, 0},        // nothing offered: a release outside
        {0, TEXMAP_CLASS_ID, true, cx, cy, 0, 1},                // ... or a click back on it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "offers " << c.offers << " takes " << c.takes << " at " << c.x);
        source.offers = c.offers;
        taker.takes = c.takes;
        taker.drops.clear();
        dlg.got.clear();
        target->SetDADMgr(c.managed ? &taker : nullptr);
        LeftDown(wnd, cx, cy);
        // The pointer first goes to the target, past the drag distance, and then to the row's end
        // point, so the rows that end at cx, cy went out and came back.
        MoveTo(wnd, over.x, over.y);
        MoveTo(wnd, c.x, c.y);
        LeftUp(wnd, c.x, c.y);
        ASSERT_EQ(taker.drops.size(), c.drops);
        EXPECT_EQ(dlg.got.size(), c.clicks);
        if (c.drops) {
            EXPECT_EQ(taker.drops[0].what, &map);
            EXPECT_EQ(taker.drops[0].on, other);
            EXPECT_EQ(taker.drops[0].type, TEXMAP_CLASS_ID);
            // OkToDrop must have been told the window the drag began on.
            EXPECT_EQ(taker.askedFrom, wnd);
        }
    }
    // A move within the drag distance is still a click.
    source.offers = TEXMAP_CLASS_ID;
    dlg.got.clear();
    LeftDown(wnd, cx, cy);
    // The source offers a type again, so only the short distance keeps this from being a drag.
    MoveTo(wnd, cx + 1, cy);
    LeftUp(wnd, cx + 1, cy);
    EXPECT_EQ(dlg.got.size(), 1u);
    EXPECT_TRUE(taker.drops.empty());
    // Both managers are locals of this test, while the buttons live until the fixture is torn
    // down, so the buttons must let go of them first.
    button->SetDADMgr(nullptr);
    target->SetDADMgr(nullptr);
    ReleaseICustButton(target);
}

}  // namespace
