// The explosion system's rollup page in the host's command panel: its
// controls on the block, the "Constant:" rule between the count and rate
// spinners, the clicks that redraw, one page rebound from one A-Bomb to the
// next, and a picture of it.
#include <gtest/gtest.h>

#include "tests/quillflare/PartExplScene.h"
#include "host/capture.h"
#include "host/custcont.h"
#include "host/mainwnd.h"
#include "host/rollup.h"
#include "quillflare/abomb/PartExplRollup.h"
#include "resources/quillflare/resource.h"
#include "support/param_map_rows.h"
#include "vantor/interface/SelectionRollup.h"

namespace {

constexpr TimeValue kFrame = 160;

class ABombRollup : public ABombScene {
protected:
    void SetUp() override {
        ABombScene::SetUp();
        ASSERT_NE(CreateHostMainWindow(), nullptr);
        ip = static_cast<IObjParam *>(GetCOREInterface());
    }
    void TearDown() override {
        Animate(false);
        if (GetABombRollupMap())
            bomb->EndEditParams(ip, END_EDIT_REMOVEUI);
        ip->SetTime(0, FALSE);
        DestroyHostMainWindow();
        ABombScene::TearDown();
    }
    void Open(ABombObject *o, ULONG flags = 0) {
        o->BeginEditParams(ip, flags);
        Pump();
    }
    // The animate button as the user presses it: the host's state and the maps'.
    static void Animate(bool on) {
        on ? AnimateOn() : AnimateOff();
        GetParamMapManager()->setAnimState(on ? 1 : 0);
    }
    static void Pump() {
        MSG msg;
        for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    static HWND Page() { return GetABombRollupMap() ? GetABombRollupMap()->getHWnd() : nullptr; }
    static bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(Page(), id)) != FALSE; }
    static float SpinnerValue(int id) {
        ISpinnerControl *s = GetISpinner(GetDlgItem(Page(), id));
        float v = s ? s->GetFVal() : -1.0f;
        ReleaseISpinner(s);
        return v;
    }
    static void Click(int id) {
        HWND w = GetDlgItem(Page(), id);
        SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        Pump();
    }
    // The count spinners live and the rate spinners greyed, or the reverse;
    // the edit fields stay live either way.
    static void ExpectCountsLive(bool counts) {
        EXPECT_EQ(Enabled(IDC_ABOMB_VIEWPORT_COUNT_SPIN), counts);
        EXPECT_EQ(Enabled(IDC_ABOMB_RENDER_COUNT_SPIN), counts);
        EXPECT_EQ(Enabled(IDC_ABOMB_VIEWPORT_RATE_SPIN), !counts);
        EXPECT_EQ(Enabled(IDC_ABOMB_RENDER_RATE_SPIN), !counts);
        for (int edit : {3036, 3060, 3089, 3091})
            EXPECT_TRUE(Enabled(edit)) << edit;
    }

    IObjParam *ip = nullptr;
};

TEST_F(ABombRollup, ThePageShowsTheBlock) {
    pb->SetValue(ABOMB_VIEWPORT_COUNT, 0, 240);
    pb->SetValue(ABOMB_SIZE, 0, 3.5f);
    Open(bomb);
    ParamMap *map = GetABombRollupMap();
    ASSERT_NE(map, nullptr);
    ASSERT_NE(Page(), nullptr);
    EXPECT_EQ(map->getIPBlock(), static_cast<IParamArray *>(pb));
    ASSERT_NE(SelectionRollup::GetPage(), nullptr);
    char title[64] = "";
    GetWindowTextA(Page(), title, sizeof title);
    EXPECT_STREQ(title, "A-Bomb");
    const int order[] = {83, 81, 82, 50, 51, 79, 80, 62, 57, 72, 52, 53, 54, 76, 77, 64,
                         78, 65, 73, 66, 70, 75, 67, 68, 69, 74, 58, 59, 60, 71, 63, 55};
    ASSERT_EQ(map->numItems(), 32);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(map->getItem(i)->getPID(), order[i]) << i;
    EXPECT_FLOAT_EQ(SpinnerValue(3037), 240.0f);
    EXPECT_FLOAT_EQ(SpinnerValue(3039), 3.5f);
    EXPECT_FLOAT_EQ(SpinnerValue(3043), 10.0f);
    EXPECT_FLOAT_EQ(SpinnerValue(3057), 0.09f);
    EXPECT_EQ(IsDlgButtonChecked(Page(), IDC_ABOMB_DOTS), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(Page(), 3071), BST_CHECKED) << "Six Point";
    EXPECT_EQ(IsDlgButtonChecked(Page(), IDC_ABOMB_RADIAL), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(Page(), IDC_ABOMB_CONSTANT), BST_CHECKED);
    ICustButton *fire = GetICustButton(GetDlgItem(Page(), IDC_ABOMB_FIRE));
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->GetType(), CBT_CHECK);
    EXPECT_FALSE(fire->IsChecked());
    EXPECT_EQ(fire->GetHighlightColor(), COLORREF(0x00C0C0FF));
    ReleaseICustButton(fire);
    // A value written elsewhere shows once the object says so.
    pb->SetValue(ABOMB_EMITTER_WIDTH, 0, 42.0f);
    bomb->InvalidateUI();
    EXPECT_FLOAT_EQ(SpinnerValue(3045), 42.0f);
}

TEST_F(ABombRollup, EveryRowFitsTheControlsOfThePage) {
    Open(bomb);
    ExpectRowsFitTheirPage(GetABombRollupMap(), "A-Bomb");
}

TEST_F(ABombRollup, AFreshPageTakenOutOfThePanelAsAPicture) {
    Open(bomb);
    ASSERT_NE(Page(), nullptr);
    EXPECT_TRUE(IsRollupPanelOpen(Page()));
    EXPECT_TRUE(SaveWindowPng(GetParent(Page()), "abomb_rollup.png"));
}

// "Constant:" ticked: the counts are live, the rates greyed; clear: the
// reverse. A click on it, and a time where an animated switch differs, both
// follow.
TEST_F(ABombRollup, ConstantChoosesBetweenCountsAndRates) {
    Open(bomb);
    ExpectCountsLive(true);
    int redraws = ip->RedrawViewsCalls();
    Click(IDC_ABOMB_CONSTANT);
    EXPECT_EQ(pb->GetInt(ABOMB_CONSTANT_RATE, 0), 0);
    ExpectCountsLive(false);
    EXPECT_GT(ip->RedrawViewsCalls(), redraws);
    Click(IDC_ABOMB_CONSTANT);
    EXPECT_EQ(pb->GetInt(ABOMB_CONSTANT_RATE, 0), 1);
    ExpectCountsLive(true);

    // Keyed off at frame 20 through the page.
    ip->SetTime(20 * kFrame, FALSE);
    Animate(true);
    Click(IDC_ABOMB_CONSTANT);
    Animate(false);
    ASSERT_EQ(pb->GetInt(ABOMB_CONSTANT_RATE, 30 * kFrame), 0);
    ASSERT_EQ(pb->GetInt(ABOMB_CONSTANT_RATE, 0), 1);
    ip->SetTime(0, FALSE);
    Pump();
    EXPECT_EQ(IsDlgButtonChecked(Page(), IDC_ABOMB_CONSTANT), BST_CHECKED);
    ExpectCountsLive(true);
    ip->SetTime(30 * kFrame, FALSE);
    Pump();
    EXPECT_EQ(IsDlgButtonChecked(Page(), IDC_ABOMB_CONSTANT), BST_UNCHECKED);
    ExpectCountsLive(false);
}

// What the page's own procedure answers: 2 asks for a redraw of the viewports.
TEST_F(ABombRollup, TheClicksThatChangeTheViewportsRedrawThem) {
    Open(bomb);
    ParamMapUserDlg *dlg = GetABombRollupMap()->getUserDlgClass();
    ASSERT_NE(dlg, nullptr);
    struct Case {
        UINT msg;
        int id;
        BOOL answer;
    } cases[] = {
        {CC_SPINNER_CHANGE, 3039, 2},
        {WM_COMMAND, IDC_ABOMB_CONSTANT, 2},
        {WM_COMMAND, IDC_ABOMB_HIDE, 2},
        {WM_COMMAND, IDC_ABOMB_RADIAL, 2},
        {WM_COMMAND, IDC_ABOMB_FLAKES, 2},
        {WM_COMMAND, IDC_ABOMB_DOTS, 2},
        {WM_COMMAND, IDC_ABOMB_TICKS, 2},
        {WM_COMMAND, IDC_ABOMB_FIRE, 2},
        {WM_COMMAND, 3072, 1},
        {WM_COMMAND, 3101, 1},
        {PMC_TIME_SET, 0, 1},
        {WM_INITDIALOG, 0, 1},
        {WM_LBUTTONDOWN, 0, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dlg->DlgProc(0, GetABombRollupMap(), Page(), c.msg, MAKEWPARAM(c.id, BN_CLICKED), 0), c.answer)
            << c.msg << " " << c.id;
}

// The "FIRE" check button switches the parameter; with animate on it keys it.
TEST_F(ABombRollup, FireIsACheckButtonOnTheSwitch) {
    Open(bomb);
    Click(IDC_ABOMB_FIRE);
    EXPECT_EQ(pb->GetInt(ABOMB_FIRE, 0), 1);
    EXPECT_EQ(pb->GetController(ABOMB_FIRE), nullptr);
    Click(IDC_ABOMB_FIRE);
    EXPECT_EQ(pb->GetInt(ABOMB_FIRE, 0), 0);

    ip->SetTime(12 * kFrame, FALSE);
    Animate(true);
    Click(IDC_ABOMB_FIRE);
    Animate(false);
    EXPECT_NE(pb->GetController(ABOMB_FIRE), nullptr) << "keyed";
    EXPECT_EQ(pb->GetInt(ABOMB_FIRE, 12 * kFrame), 1);
}

// Selecting a second A-Bomb while the first one's page is open rebinds the
// same page; the page goes only when the host removes the interface.
TEST_F(ABombRollup, OnePageServesEveryABomb) {
    Open(bomb);
    ParamMap *map = GetABombRollupMap();
    HWND page = Page();
    ABombObject *second = NewBomb();
    GetCOREInterface()->CreateObjectNode(second);
    second->GetParamBlock()->SetValue(ABOMB_SIZE, 0, 7.25f);
    second->GetParamBlock()->SetValue(ABOMB_CONSTANT_RATE, 0, 0);
    bomb->EndEditParams(ip, 0, second);
    Open(second);
    EXPECT_EQ(GetABombRollupMap(), map);
    EXPECT_EQ(Page(), page);
    EXPECT_EQ(map->getIPBlock(), static_cast<IParamArray *>(second->GetParamBlock()));
    EXPECT_FLOAT_EQ(SpinnerValue(3039), 7.25f);
    ExpectCountsLive(false);
    auto *dlg = dynamic_cast<ABombUserDlg *>(map->getUserDlgClass());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->owner, second);

    second->EndEditParams(ip, END_EDIT_REMOVEUI, nullptr);
    Pump();
    EXPECT_EQ(GetABombRollupMap(), nullptr);
    EXPECT_EQ(SelectionRollup::GetPage(), nullptr);
    EXPECT_FALSE(IsWindow(page));
}

// Editing during creation: the selection page is greyed, and the flag goes
// when the editing ends.
TEST_F(ABombRollup, TheCreatingFlagLastsWhileTheCreationEdits) {
    Open(bomb, BEGIN_EDIT_CREATE);
    EXPECT_EQ(bomb->IsCreating(), 1);
    HWND selection = SelectionRollup::GetPage();
    ASSERT_NE(selection, nullptr);
    int buttons = 0;
    for (HWND c = GetWindow(selection, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (ICustButton *b = GetICustButton(c)) {
            if (IsWindowVisible(c)) {
                ++buttons;
                EXPECT_FALSE(b->IsEnabled());
            }
            ReleaseICustButton(b);
        }
    EXPECT_EQ(buttons, 2) << "< Prev and Next >";
    bomb->EndEditParams(ip, 0);
    EXPECT_EQ(bomb->IsCreating(), 0);
    Open(bomb);
    EXPECT_EQ(bomb->IsCreating(), 0);
}

}  // namespace
