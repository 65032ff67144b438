/*
 * Drives real Win32 windows to check the stack of rollup pages, the main window with its command
 * panel, and two dialog helpers. The fixture opens a holder dialog and takes the rollup interface
 * from a control in it. Every page the tests add shares one dialog procedure, which logs creation
 * and destruction in a single global vector. A test that counts those entries has to start from an
 * empty log, so the fixture clears it before each test and a test may clear it again midway.
 * Positions are compared in the rollup window's client coordinates.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "host/mainwnd.h"
#include "host/rollup.h"
#include "ui_fixture.h"

namespace {

struct PageEvent {
    HWND page;
    UINT msg;
    LPARAM lParam;
};
// Global because the dialog procedure has no pointer to the running test. The handles in it are
// compared even after their windows are gone.
std::vector<PageEvent> pageEvents;

INT_PTR CALLBACK PageProc(HWND hwnd, UINT msg, WPARAM, LPARAM lParam) {
    // With just these two messages logged, a test can demand an exact number of entries: one per
    // page made and one per page destroyed.
    if (msg == WM_INITDIALOG || msg == WM_DESTROY)
        pageEvents.push_back({hwnd, msg, lParam});
    // TRUE for WM_INITDIALOG lets the system set the default focus; FALSE for the rest leaves them
    // to the default dialog handling.
    return msg == WM_INITDIALOG;
}

// A page's dialog rectangle in its rollup window's client coordinates.
RECT PlaceOf(HWND page) {
    RECT r;
    GetWindowRect(page, &r);
    // A null source window means screen coordinates, and the count of 2 converts the rectangle as
    // its two corner points.
    MapWindowPoints(nullptr, GetParent(page), reinterpret_cast<POINT *>(&r), 2);
    return r;
}

// Clicks the title bar that lies just above a page's dialog.
void ClickTitleOf(HWND page) {
    RECT r = PlaceOf(page);
    // Ten pixels above the dialog, halfway across: a page from x 0 to 200 with its top at 30 is
    // clicked at (100, 20). A closed page must keep its place below its title, since the same sum
    // is used to open it again.
    LeftClick(GetParent(page), (r.left + r.right) / 2, r.top - 10);
}

class RollupTest : public testing::Test {
protected:
    void SetUp() override {
        pageEvents.clear();
        ASSERT_NE(holder.hwnd, nullptr);
        rollup = GetIRollup(holder.Item(IDC_ROLLUP));
        ASSERT_NE(rollup, nullptr);
    }
    // Runs before the holder member is destroyed, so the interface is released while its control
    // still exists.
    void TearDown() override { ReleaseIRollup(rollup); }

    int Append(int templateId, const char *title, LPARAM param, DWORD flags = 0) {
        return rollup->AppendRollup(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId), PageProc, title, param,
                                    flags);
    }

    RecordingDialog holder{IDD_ROLLUP_HOLDER};
    IRollupWindow *rollup = nullptr;
};

TEST_F(RollupTest, PagesStackInTheOrderAddedOpenOrClosed) {
    ASSERT_EQ(Append(IDD_PAGE_SHORT, "Alpha", 11), 0);
    ASSERT_EQ(Append(IDD_PAGE_TALL, "Beta", 22, APPENDROLL_CLOSED), 1);
    ASSERT_EQ(rollup->GetNumPanels(), 2);
    HWND a = rollup->GetPanelDlg(0), b = rollup->GetPanelDlg(1);
    // The closed page is logged as well: its dialog is made when it is appended, not when it is
    // first opened.
    ASSERT_EQ(pageEvents.size(), 2u);
    EXPECT_EQ(pageEvents[0].page, a);
    EXPECT_EQ(pageEvents[0].lParam, 11);
    EXPECT_EQ(pageEvents[1].page, b);
    EXPECT_EQ(pageEvents[1].lParam, 22);
    EXPECT_EQ(GetParent(a), rollup->GetHwnd());
    EXPECT_EQ(WindowText(a), "Alpha");
    EXPECT_EQ(WindowText(b), "Beta");

    EXPECT_TRUE(IsRollupPanelOpen(a));
    EXPECT_FALSE(IsRollupPanelOpen(b));
    EXPECT_TRUE(IsWindowVisible(a));
    EXPECT_FALSE(IsWindowVisible(b));
    // Strictly greater, because Beta's title bar takes up room between the two dialogs.
    EXPECT_GT(PlaceOf(b).top, PlaceOf(a).bottom);
    EXPECT_FALSE(IsRollupPanelOpen(holder.hwnd)) << "not a page";
    EXPECT_EQ(rollup->GetPanelIndex(b), 1);
    EXPECT_EQ(rollup->GetPanelIndex(holder.hwnd), -1);
}

TEST_F(RollupTest, TitleBarOpensAndClosesItsPage) {
    Append(IDD_PAGE_SHORT, "Alpha", 0);
    Append(IDD_PAGE_TALL, "Beta", 0);
    HWND a = rollup->GetPanelDlg(0), b = rollup->GetPanelDlg(1);
    int bTop = PlaceOf(b).top;

    ClickTitleOf(a);
    EXPECT_FALSE(IsRollupPanelOpen(a));
    EXPECT_FALSE(IsWindowVisible(a));
    EXPECT_LT(PlaceOf(b).top, bTop) << "the page below moves up";

    ClickTitleOf(a);
    EXPECT_TRUE(IsRollupPanelOpen(a));
    EXPECT_TRUE(IsWindowVisible(a));
    // Reopening must restore the exact offset, so a cycle of closing and opening leaves no drift
    // in the layout.
    EXPECT_EQ(PlaceOf(b).top, bTop);

    rollup->SetPanelOpen(1, FALSE);
    EXPECT_FALSE(IsRollupPanelOpen(b));
    rollup->Hide();
    EXPECT_FALSE(IsWindowVisible(a));
    rollup->Show();
    EXPECT_TRUE(IsWindowVisible(a));
    EXPECT_FALSE(IsWindowVisible(b)) << "a closed page stays closed";
}

TEST_F(RollupTest, DeletedPagesLeaveTheStack) {
    Append(IDD_PAGE_SHORT, "Alpha", 0);
    Append(IDD_PAGE_TALL, "Beta", 0);
    Append(IDD_PAGE_SHORT, "Gamma", 0);
    HWND a = rollup->GetPanelDlg(0), b = rollup->GetPanelDlg(1), c = rollup->GetPanelDlg(2);
    int cTop = PlaceOf(c).top;
    // Drops the three creation entries, leaving the log to the deletions.
    pageEvents.clear();

    // First index, then count: pages 0 and 1 go, in that order, and Gamma moves from index 2 to 0.
    rollup->DeleteRollup(0, 2);
    ASSERT_EQ(pageEvents.size(), 2u);
    EXPECT_EQ(pageEvents[0].page, a);
    EXPECT_EQ(pageEvents[0].msg, UINT(WM_DESTROY));
    EXPECT_EQ(pageEvents[1].page, b);
    EXPECT_FALSE(IsWindow(a));
    EXPECT_EQ(rollup->GetNumPanels(), 1);
    EXPECT_EQ(rollup->GetPanelIndex(c), 0);
    EXPECT_LT(PlaceOf(c).top, cTop);

    DestroyWindow(c);  // a page destroyed by its owner leaves too
    EXPECT_EQ(rollup->GetNumPanels(), 0);
    rollup->DeleteRollup(0, 5);  // nothing left: nothing happens
    // A page that cannot be made yields -1 instead of an index.
    EXPECT_EQ(rollup->AppendRollup(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(999), PageProc, "None", 0), -1);
}

TEST(MainWindow, HoldsViewportsAndACommandPanelWithRollupPages) {
    pageEvents.clear();
    // Holds only while no earlier test has left a main window open.
    EXPECT_EQ(GetHostMainWindow(), nullptr);
    EXPECT_EQ(CommandPanelAddRollupPage(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PAGE_SHORT), PageProc, "x"),
              nullptr);
    HWND main = CreateHostMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(CreateHostMainWindow(), main) << "one main window";
    EXPECT_EQ(GetHostMainWindow(), main);
    for (int i = 0; i < 4; ++i) {
        HWND vp = GetHostViewportWindow(i);
        ASSERT_NE(vp, nullptr);
        EXPECT_EQ(GetParent(vp), main);
        EXPECT_TRUE(IsWindowVisible(vp));
    }
    EXPECT_EQ(GetHostViewportWindow(4), nullptr);

    IRollupWindow *panel = GetCommandPanelRollup();
    ASSERT_NE(panel, nullptr);
    // The command panel's rollup window lies two parents below its tab control.
    char name[64];
    GetClassNameA(GetParent(GetParent(panel->GetHwnd())), name, sizeof name);
    EXPECT_STREQ(name, WC_TABCONTROLA);

    HWND page = CommandPanelAddRollupPage(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PAGE_TALL), PageProc,
                                          "Parameters", 5, APPENDROLL_CLOSED);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(GetParent(page), panel->GetHwnd());
    EXPECT_FALSE(IsRollupPanelOpen(page));
    CommandPanelDeleteRollupPage(page);
    EXPECT_FALSE(IsWindow(page));
    EXPECT_EQ(panel->GetNumPanels(), 0);

    SetCommandPanelTaskMode(TASK_MODE_MODIFY);
    EXPECT_EQ(GetCommandPanelTaskMode(), TASK_MODE_MODIFY);

    DestroyHostMainWindow();
    EXPECT_EQ(GetHostMainWindow(), nullptr);
    EXPECT_EQ(GetCommandPanelRollup(), nullptr);
}

TEST(HostDialogs, RegisteredDialogsTakeTheirMessages) {
    RecordingDialog dlg(IDD_CONTROLS);
    MSG msg = {};
    msg.hwnd = dlg.Item(IDC_PLAIN_EDIT);
    // WM_NULL asks for no action, so the answer turns on whether the dialog holding the edit
    // control is registered.
    msg.message = WM_NULL;
    EXPECT_FALSE(HostIsDialogMessage(&msg));
    RegisterHostDlgWnd(dlg.hwnd);
    EXPECT_TRUE(HostIsDialogMessage(&msg));
    EXPECT_EQ(UnRegisterHostDlgWnd(dlg.hwnd), 1);
    EXPECT_EQ(UnRegisterHostDlgWnd(dlg.hwnd), 0);
    EXPECT_FALSE(HostIsDialogMessage(&msg));
}

TEST(HostDialogs, CenterWindowCentresOverTheParentInsideTheScreen) {
    RecordingDialog parent(IDD_ROLLUP_HOLDER), child(IDD_CONTROLS);
    RECT area;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    // In the first case the parent's centre is (300, 250), so a 100 by 50 child starts at 300 - 50
    // = 250 and 250 - 25 = 225. In the second the centre lies 50 pixels in from the work area's
    // corner; half of 300 by 200 would put the child 100 left of and 50 above that corner, so it
    // is held at the corner.
    struct Case {
        RECT parent;
        SIZE child;
        POINT expected;
    } cases[] = {
        {{100, 100, 500, 400}, {100, 50}, {250, 225}},
        {{area.left, area.top, area.left + 100, area.top + 100}, {300, 200}, {area.left, area.top}},
    };
    for (const Case &c : cases) {
        MoveWindow(parent.hwnd, c.parent.left, c.parent.top, c.parent.right - c.parent.left,
                   c.parent.bottom - c.parent.top, FALSE);
        MoveWindow(child.hwnd, 0, 0, c.child.cx, c.child.cy, FALSE);
        EXPECT_TRUE(CenterWindow(child.hwnd, parent.hwnd));
        RECT r;
        GetWindowRect(child.hwnd, &r);
        EXPECT_EQ(r.left, c.expected.x);
        EXPECT_EQ(r.top, c.expected.y);
        EXPECT_EQ(r.right - r.left, c.child.cx) << "the size stays";
    }
}

}  // namespace
