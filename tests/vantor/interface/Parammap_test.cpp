// Parameter maps on real dialogs made from templates, bound to a small array.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "host/capture.h"
#include "host/custcont.h"
#include "host/interface.h"
#include "host/notify.h"
#include "vantor/interface/CustButton.h"
#include "vantor/interface/Parammap.h"

namespace {

// Checks parameter maps end to end: tables of row descriptors are turned into live dialogs bound
// to an in-memory array, and messages are then sent as the controls would send them. Values travel
// from the array to the controls when a map is made or rebound, and back through the dialog
// procedure when a change message arrives. The fixture owns the array, the maps made through it
// and the record of callback calls, which the plain callback functions reach through a global
// pointer. Later tests hook two maps on one existing dialog and take them off in both orders.
const int kTemplate = 9100, kHook = 9101;
// These numbers index the array, and they also equal the positions in the main row table, so item
// 3 of a map made from it is P_DENSITY. The small tables inside single tests break that match:
// there item 0 may be P_SHAPE.
enum { P_RADIUS, P_ANGLE, P_START, P_DENSITY, P_VISIBLE, P_SHAPE, P_COLOUR, P_MODE, P_SIDE };

// A plain numbered array that counts the writes it takes.
class TestArray : public IParamArray {
public:
    // The count rises before the value is stored, and the comma expression ends in TRUE, so a
    // write reports success for any number. The time is ignored.
    BOOL SetValue(int i, TimeValue, float v) override { return writes++, f[i] = v, TRUE; }
    BOOL SetValue(int i, TimeValue, int v) override { return writes++, n[i] = v, TRUE; }
    BOOL SetValue(int i, TimeValue, Point3 &v) override { return writes++, p[i] = v, TRUE; }
    // Reading a number that was not set creates a zero entry and still succeeds. The interval is
    // left as the caller passed it.
    BOOL GetValue(int i, TimeValue, float &v, Interval &) override { return v = f[i], TRUE; }
    BOOL GetValue(int i, TimeValue, int &v, Interval &) override { return v = n[i], TRUE; }
    BOOL GetValue(int i, TimeValue, Point3 &v, Interval &) override { return v = p[i], TRUE; }
    // Each value type has its own store, so one number can hold a float and an int side by side. A
    // test must look in the store that matches the row's kind: P_START is in n, not f.
    std::map<int, float> f;
    std::map<int, int> n;
    std::map<int, Point3> p;
    // Counts calls to the three SetValue overloads. Tests that assign to f, n or p directly do not
    // raise it, so a difference in it shows what the maps wrote.
    int writes = 0;
};

// Shared by the combo box and the list box rows, which both pass a count of 3; that count must
// match this array.
char *modes[] = {(char *)"Fast", (char *)"Fine", (char *)"Best"};

// Whole-number limits on the float rows: they still build float spinners.
ParamItemDesc rows[] = {
    ParamItemDesc(PM_EDITFLOAT, P_RADIUS, 1, 1001, 1002, 0, 1000, 1),
    ParamItemDesc(PM_EDITANGLE, P_ANGLE, 1, 1003, 1004, -360.0f, 360.0f, 0.5f),
    ParamItemDesc(PM_EDITTIME, P_START, 0, 1005, 1006, -1000, 1000),
    ParamItemDesc(PM_EDITPERCENT, P_DENSITY, 1, 1007, 1008, 0.0f, 100.0f, 0.1f),
    ParamItemDesc(PM_CHECKBOX, P_VISIBLE, 0, 1010),
    ParamItemDesc(PM_RADIO, P_SHAPE, 0, 1011, 1012, 1013, 0),
    ParamItemDesc(PM_COLOR, P_COLOUR, 1, 1014),
    ParamItemDesc(PM_COMBOBOX, P_MODE, 0, 1015, 3, modes, 0),
    ParamItemDesc(PM_LISTBOX, P_SIDE, 0, 1016, 3, modes, 0),
    ParamItemDesc(),
};

struct Calls {
    std::vector<int> value, user;
    int userAnswer = 1;
};
// The callbacks carry no pointer to the test, so they find its record here. It must be set
// whenever a map can still call ValueProc or UserProc, as both use it unchecked.
Calls *calls = nullptr;

int ValueProc(ParamMap *, int code) {
    return calls->value.push_back(code), 0;
}
// Records every message or PMC code it is given and returns the answer the test has chosen, so one
// function can play a procedure that declines, accepts or asks for a redraw.
int UserProc(TimeValue, ParamMap *, HWND, UINT msg, WPARAM, LPARAM) {
    calls->user.push_back(int(msg));
    return calls->userAnswer;
}

class ParamMapTest : public ::testing::Test {
protected:
    // Time, frame length and array contents are set before a test makes its map, because the
    // controls take their first values from them.
    void SetUp() override {
        InitCustomControls(GetModuleHandleA(nullptr));
        InitCustButton(GetModuleHandleA(nullptr));
        GetCOREInterface()->SetTime(0, FALSE);
        // With 160 ticks to a frame, the start time of 480 ticks shows as 3 in the time spinner.
        SetTicksPerFrame(160);
        block.f[P_RADIUS] = 25.0f;
        block.f[P_ANGLE] = 3.14159265f;
        block.n[P_START] = 480;
        block.f[P_DENSITY] = 0.5f;
        block.n[P_VISIBLE] = 1;
        block.n[P_SHAPE] = 2;
        block.p[P_COLOUR] = Point3(1.0f, 0.5f, 0.0f);
        block.n[P_MODE] = 1;
        block.n[P_SIDE] = 2;
        calls = &seen;
    }
    // Maps go first, while the array they point to and the call record still exist; the global
    // pointer is cleared after that.
    void TearDown() override {
        for (ParamMap *m : maps)
            DestroyParamMap(m);
        calls = nullptr;
    }
    // A null block is allowed and gives an inactive map. A map that was made is listed for
    // TearDown to destroy, so a test that destroys one early must go through Drop.
    ParamMap *Make(IParamArray *pb) {
        ParamMap *m = CreateParamMap(rows, pb, GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kTemplate), "Parameters",
                                     PMW_DIALOG, 0);
        if (m)
            maps.push_back(m);
        return m;
    }
    // The map must have come from Make, since erase needs an element that is really in the list.
    // Unlisting it keeps TearDown from destroying it twice.
    void Drop(ParamMap *m) {
        DestroyParamMap(m);
        maps.erase(std::find(maps.begin(), maps.end(), m));
    }
    // The cast is unchecked, so the item must be a float spinner kind, such as rows 0, 1 and 3.
    // The time row is reached through EditIntMap instead.
    static ISpinnerControl *Spinner(ParamMap *m, int i) {
        return static_cast<EditFloatMap *>(m->getItem(i))->getSpinner();
    }
    TestArray block;
    Calls seen;
    std::vector<ParamMap *> maps;
};

TEST(ParamItemDescTest, RowsBuildTheirKindsAndAWrongKindEndsTheTable) {
    // The closing empty descriptor ends the count and is not part of it.
    EXPECT_EQ(ParamMapManager::CountRows(rows), 9);
    EXPECT_NE(dynamic_cast<EditFloatMap *>(rows[0].item), nullptr);
    EXPECT_NE(dynamic_cast<EditAngleMap *>(rows[1].item), nullptr);
    EXPECT_NE(dynamic_cast<EditTimeMap *>(rows[2].item), nullptr);
    EXPECT_NE(dynamic_cast<RadioMap *>(rows[5].item), nullptr);

    // The middle row asks for a list box with the arguments of a check box, which builds no item.
    // Counting stops there, so the result is 1 although a good row follows.
    ParamItemDesc table[] = {ParamItemDesc(PM_CHECKBOX, 0, 0, 10), ParamItemDesc(PM_LISTBOX, 1, 0, 11),
                             ParamItemDesc(PM_CHECKBOX, 2, 0, 12), ParamItemDesc()};
    EXPECT_EQ(ParamMapManager::CountRows(table), 1);

    // A clone gets its own item of the same kind and parameter number, not yet tied to a map.
    // Deleting it therefore leaves the table's item in place.
    ParamItemDesc *copy = rows[3].Clone();
    ASSERT_NE(copy->item, nullptr);
    EXPECT_NE(copy->item, rows[3].item);
    EXPECT_NE(dynamic_cast<EditPercentMap *>(copy->item), nullptr);
    EXPECT_EQ(copy->item->getPID(), P_DENSITY);
    EXPECT_EQ(copy->item->getParamMap(), nullptr);
    delete copy;
    ParamItemDesc *none = table[3].Clone();
    EXPECT_EQ(none->item, nullptr);
    delete none;
}

TEST_F(ParamMapTest, ControlsShowTheBlockAndTheSpinnerKindsConvert) {
    ParamMap *m = Make(&block);
    ASSERT_NE(m, nullptr);
    HWND dlg = m->getHWnd();
    ASSERT_NE(dlg, nullptr);
    EXPECT_FLOAT_EQ(Spinner(m, 0)->GetFVal(), 25.0f);
    // Units differ between array and control: pi radians show as 180 degrees, and further down a
    // fraction of 0.5 shows as 50 percent.
    EXPECT_NEAR(Spinner(m, 1)->GetFVal(), 180.0f, 1e-3f);
    EXPECT_EQ(static_cast<EditIntMap *>(m->getItem(2))->getSpinner()->GetIVal(), 3);
    EXPECT_NEAR(Spinner(m, 3)->GetFVal(), 50.0f, 1e-4f);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1010), BST_CHECKED);
    // The radio value is a position among the row's buttons 1011, 1012 and 1013, so the stored 2
    // checks 1013.
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1011), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1013), BST_CHECKED);
    // Channels scale by 255 and round: 0.5 gives 127.5, which becomes 128.
    EXPECT_EQ(static_cast<ColorMap *>(m->getItem(6))->getSwatch()->GetColor(), RGB(255, 128, 0));
    EXPECT_EQ(SendDlgItemMessageA(dlg, 1015, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendDlgItemMessageA(dlg, 1016, LB_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(SaveWindowPng(dlg, "parammap_rollup.png"));

    // What the user enters, as each kind stores it.
    struct Case {
        int item, spinner;
        float entered;
        int pid;
        float stored;
    } cases[] = {{1, 1004, 90.0f, P_ANGLE, 1.5707964f}, {3, 1008, 25.0f, P_DENSITY, 0.25f}};
    for (const Case &c : cases) {
        // The message names the control but carries no value; the map reads that from the spinner,
        // so the spinner must be set first.
        Spinner(m, c.item)->SetValue(c.entered, FALSE);
        SendMessageA(dlg, CC_SPINNER_CHANGE, MAKEWPARAM(c.spinner, 1), 0);
        EXPECT_NEAR(block.f[c.pid], c.stored, 1e-6f);
    }
    static_cast<EditIntMap *>(m->getItem(2))->getSpinner()->SetValue(5, FALSE);
    SendMessageA(dlg, CC_SPINNER_CHANGE, MAKEWPARAM(1006, 1), 0);
    // The entered frame 5 is stored in ticks: 5 * 160 = 800.
    EXPECT_EQ(block.n[P_START], 800);

    // No real click happens here, so the map itself has to clear 1013 when 1011 is chosen.
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(1011, BN_CLICKED), (LPARAM)GetDlgItem(dlg, 1011));
    EXPECT_EQ(block.n[P_SHAPE], 0);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1013), BST_UNCHECKED);
    // Windows sends no CBN_SELCHANGE for a selection made by CB_SETCURSEL, so the test sends it.
    SendDlgItemMessageA(dlg, 1015, CB_SETCURSEL, 2, 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(1015, CBN_SELCHANGE), (LPARAM)GetDlgItem(dlg, 1015));
    EXPECT_EQ(block.n[P_MODE], 2);
}

TEST_F(ParamMapTest, ASwatchShowsAClampedColourAndWritesOnlyAFinishedChange) {
    // Out-of-range channels are clamped for display: 2.0 shows as 255 and -1.0 as 0.
    block.p[P_COLOUR] = Point3(2.0f, -1.0f, 0.5f);
    ParamMap *m = Make(&block);
    IColorSwatch *sw = static_cast<ColorMap *>(m->getItem(6))->getSwatch();
    EXPECT_EQ(sw->GetColor(), RGB(255, 0, 128));
    // Showing the clamped colour must not write it back, so the array still holds 2.0.
    EXPECT_FLOAT_EQ(block.p[P_COLOUR].x, 2.0f);

    sw->SetColor(RGB(0, 255, 0), FALSE);
    int before = block.writes;
    // A high word of 0 marks a change still under way, which writes nothing; the same message with
    // 1 stores the colour once.
    SendMessageA(m->getHWnd(), CC_COLOR_CHANGE, MAKEWPARAM(1014, 0), 0);
    EXPECT_EQ(block.writes, before);
    SendMessageA(m->getHWnd(), CC_COLOR_CHANGE, MAKEWPARAM(1014, 1), 0);
    EXPECT_EQ(block.writes, before + 1);
    EXPECT_FLOAT_EQ(block.p[P_COLOUR].y, 1.0f);
}

TEST_F(ParamMapTest, MessagesReachTheItemsTheValueProcedureAndTheUserProcedure) {
    ParamMap *m = Make(&block);
    HWND dlg = m->getHWnd();
    m->setUserValProc(ValueProc);
    m->setUserDlgProc(UserProc);
    // A spinner change writes but the value procedure stays silent until the button is released or
    // the edit is entered, while a check box click does both at once. Control 4242 belongs to no
    // row, so its messages are answered 0.
    struct Case {
        UINT msg;
        WPARAM wParam;
        bool write, valueHears;
        INT_PTR answer;
    } cases[] = {
        {CC_SPINNER_CHANGE, MAKEWPARAM(1002, 1), true, false, 1},
        {CC_SPINNER_BUTTONDOWN, MAKEWPARAM(1002, 0), false, false, 1},
        {CC_SPINNER_BUTTONUP, MAKEWPARAM(1002, 1), false, true, 1},
        {WM_CUSTEDIT_ENTER, 1001, false, true, 1},
        {CC_SPINNER_CHANGE, MAKEWPARAM(4242, 1), false, false, 0},
        {WM_COMMAND, MAKEWPARAM(1010, BN_CLICKED), true, true, 1},
        {WM_COMMAND, MAKEWPARAM(4242, BN_CLICKED), false, false, 0},
    };
    // A user procedure answering 2 asks for one redraw, whoever claims the message.
    for (int userAnswer : {1, 2}) {
        seen.userAnswer = userAnswer;
        for (const Case &c : cases) {
            seen.value.clear();
            seen.user.clear();
            int writes = block.writes;
            int redraws = GetCOREInterface()->RedrawViewsCalls();
            // The expected answer is the same in both passes: what the user procedure returns does
            // not claim a message that no item took.
            EXPECT_EQ(ParamMap::DlgProc(dlg, c.msg, c.wParam, 0), c.answer) << c.msg;
            EXPECT_EQ(block.writes - writes, c.write ? 1 : 0) << c.msg;
            EXPECT_EQ(seen.value == std::vector<int>{PMC_USER_CHANGE}, c.valueHears) << c.msg;
            // The user procedure hears each message exactly once, including those for the unknown
            // control.
            EXPECT_EQ(seen.user, std::vector<int>{int(c.msg)}) << c.msg;
            EXPECT_EQ(GetCOREInterface()->RedrawViewsCalls() - redraws, userAnswer == 2 ? 1 : 0) << c.msg;
        }
    }
    seen.userAnswer = 1;
    m->unsetUserDlgProc();
}

// WM_INITDIALOG answers what the user procedure answers, 1 without one, and
// never redraws.
TEST_F(ParamMapTest, InitialisingADialogAnswersForTheUserProcedure) {
    ParamItemDesc one[] = {ParamItemDesc(PM_CHECKBOX, P_VISIBLE, 0, 1010), ParamItemDesc()};
    ParamMap *m =
        CreateParamMap(one, &block, GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kHook), "Hooked", PMW_DIALOG, 0);
    ASSERT_NE(m, nullptr);
    maps.push_back(m);
    HWND dlg = m->getHWnd();
    // Without a map in lParam there is nothing to initialise, and the answer is 0.
    EXPECT_EQ(ParamMap::DlgProc(dlg, WM_INITDIALOG, 0, 0), 0);
    EXPECT_EQ(ParamMap::DlgProc(dlg, WM_INITDIALOG, 0, (LPARAM)m), 1);
    m->setUserDlgProc(UserProc);
    int redraws = GetCOREInterface()->RedrawViewsCalls();
    for (int answer : {0, 2}) {
        seen.userAnswer = answer;
        seen.user.clear();
        EXPECT_EQ(ParamMap::DlgProc(dlg, WM_INITDIALOG, 0, (LPARAM)m), answer);
        EXPECT_EQ(seen.user, std::vector<int>{WM_INITDIALOG});
    }
    EXPECT_EQ(GetCOREInterface()->RedrawViewsCalls(), redraws);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1010), BST_CHECKED);
    seen.userAnswer = 1;
    m->unsetUserDlgProc();
}

TEST_F(ParamMapTest, TheHostsTimeAndResetReachEveryMap) {
    ParamMap *a = Make(&block);
    ParamMap *b = Make(&block);
    a->setUserDlgProc(UserProc);
    seen.user.clear();
    GetCOREInterface()->SetTime(320, FALSE);
    EXPECT_EQ(a->getTime(), 320);
    EXPECT_EQ(b->getItem(0)->getTime(), 320);
    // A search rather than a whole-list comparison, so other codes heard along the way do not
    // matter.
    EXPECT_NE(std::find(seen.user.begin(), seen.user.end(), int(PMC_TIME_SET)), seen.user.end());
    // Set to 1 first, so that the 0 below can come from the reset notification alone.
    GetParamMapManager()->setAnimState(1);
    BroadcastNotification(NOTIFY_SYSTEM_PRE_RESET);
    EXPECT_EQ(GetParamMapManager()->getAnimState(), 0);
    a->unsetUserDlgProc();
}

TEST_F(ParamMapTest, TwoMapsOfOneBlockStayInStepWithoutEcho) {
    ParamMap *a = Make(&block);
    ParamMap *b = Make(&block);
    Spinner(a, 0)->SetValue(70.0f, FALSE);
    int writes = block.writes;
    SendMessageA(a->getHWnd(), CC_SPINNER_CHANGE, MAKEWPARAM(1002, 1), 0);
    // Exactly one write: the second map refreshes its spinner from the array without storing the
    // value again.
    EXPECT_EQ(block.writes, writes + 1);
    EXPECT_FLOAT_EQ(Spinner(b, 0)->GetFVal(), 70.0f);

    TestArray other;
    other.f[P_RADIUS] = 5.0f;
    EXPECT_EQ(b->setIPBlock(&other), 1);
    EXPECT_FLOAT_EQ(Spinner(b, 0)->GetFVal(), 5.0f);
    // The second map has moved to the other array, so a change to the first array must leave its 5
    // alone.
    Spinner(a, 0)->SetValue(9.0f, FALSE);
    SendMessageA(a->getHWnd(), CC_SPINNER_CHANGE, MAKEWPARAM(1002, 1), 0);
    EXPECT_FLOAT_EQ(Spinner(b, 0)->GetFVal(), 5.0f);
    // The other array is local and dies before TearDown runs, so the map bound to it has to go
    // now. With it gone, the manager finds no map for that array.
    Drop(b);
    EXPECT_EQ(GetParamMapManager()->getMapping(&other), nullptr);
}

TEST_F(ParamMapTest, AMapWithoutBlockIsInactiveUntilItGetsOne) {
    ParamMap *m = Make(nullptr);
    EXPECT_EQ(m->isActive(), 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(m->getHWnd(), 1010)));
    EXPECT_EQ(m->setIPBlock(&block), 1);
    EXPECT_EQ(m->isActive(), 1);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(m->getHWnd(), 1010)));
    EXPECT_EQ(IsDlgButtonChecked(m->getHWnd(), 1010), BST_CHECKED);
    // Taken before the map is destroyed, because the handle is still needed to ask the manager
    // afterwards.
    HWND w = m->getHWnd();
    EXPECT_EQ(GetParamMapManager()->getParamMap(w), m);
    Drop(m);
    EXPECT_EQ(GetParamMapManager()->getParamMap(w), nullptr);
}

LONG_PTR ownerValue = 0x5150;
int ownCalls = 0;
// Stands for the code that owns a dialog before maps are hooked on it. It must see its own user
// data even while maps are attached, and its message result of 77 must pass back through them
// unchanged.
INT_PTR CALLBACK OwnProc(HWND w, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG)
        SetWindowLongPtrA(w, GWLP_USERDATA, ownerValue);
    if (msg == WM_USER + 7) {
        ownCalls++;
        EXPECT_EQ(GetWindowLongPtrA(w, GWLP_USERDATA), ownerValue);
        SetWindowLongPtrA(w, DWLP_MSGRESULT, 77);
        return TRUE;
    }
    return 0;
}

TEST_F(ParamMapTest, TwoMapsHookedOnOneDialogGoInEitherOrder) {
    ParamItemDesc on[] = {ParamItemDesc(PM_CHECKBOX, P_VISIBLE, 0, 1010), ParamItemDesc()};
    ParamItemDesc off[] = {ParamItemDesc(PM_CHECKBOX, P_SHAPE, 0, 1020), ParamItemDesc()};
    // Pass 0 destroys the older map first and pass 1 the newer, so unhooking is tried from both
    // ends of the chain.
    for (int order = 0; order < 2; order++) {
        HWND dlg = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kHook), nullptr, OwnProc, 0);
        ASSERT_NE(dlg, nullptr);
        block.n[P_SHAPE] = 1;
        // Given a window instead of a template, the map attaches to a dialog the test keeps
        // owning. These maps are not listed in the fixture, as the test destroys both itself.
        ParamMap *first = CreateParamMap(on, &block, GetModuleHandleA(nullptr), dlg);
        ParamMap *second = CreateParamMap(off, &block, GetModuleHandleA(nullptr), dlg);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(IsDlgButtonChecked(dlg, 1010), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dlg, 1020), BST_CHECKED);
        ownCalls = 0;
        EXPECT_EQ(SendMessageA(dlg, WM_USER + 7, 0, 0), 77);
        EXPECT_EQ(ownCalls, 1);

        DestroyParamMap(order ? second : first);
        ParamMap *left = order ? first : second;
        int item = order ? 1010 : 1020;
        // The remaining map must still work: its box is cleared and a click is sent, which has to
        // store 0 in its own parameter.
        CheckDlgButton(dlg, item, BST_UNCHECKED);
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(item, BN_CLICKED), 0);
        EXPECT_EQ(order ? block.n[P_VISIBLE] : block.n[P_SHAPE], 0);
        EXPECT_EQ(SendMessageA(dlg, WM_USER + 7, 0, 0), 77);
        DestroyParamMap(left);
        // Once both maps are gone, the user data and dialog procedure are back to the owner's,
        // whichever map went first.
        EXPECT_EQ(GetWindowLongPtrA(dlg, GWLP_USERDATA), ownerValue);
        EXPECT_EQ(GetWindowLongPtrA(dlg, DWLP_DLGPROC), (LONG_PTR)OwnProc);
        EXPECT_EQ(SendMessageA(dlg, WM_USER + 7, 0, 0), 77);
        DestroyWindow(dlg);
        block.n[P_VISIBLE] = 1;
    }
}

// The dialog's own procedure destroys one of the two maps hooked on it while
// a message is passed down the chain.
ParamMap *doomed = nullptr;
// The pointer is cleared after use, so the map is destroyed once. Other messages, WM_INITDIALOG
// among them, go on to OwnProc, which sets the user data checked later.
INT_PTR CALLBACK DestroyingProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_USER + 8 && doomed) {
        DestroyParamMap(doomed);
        doomed = nullptr;
        SetWindowLongPtrA(w, DWLP_MSGRESULT, 5);
        return TRUE;
    }
    return OwnProc(w, msg, wParam, lParam);
}

TEST_F(ParamMapTest, AMapDestroyedInsideTheChainLeavesTheOtherWorking) {
    ParamItemDesc on[] = {ParamItemDesc(PM_CHECKBOX, P_VISIBLE, 0, 1010), ParamItemDesc()};
    ParamItemDesc off[] = {ParamItemDesc(PM_CHECKBOX, P_SHAPE, 0, 1020), ParamItemDesc()};
    for (int order = 0; order < 2; order++) {
        HWND dlg = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kHook), nullptr, DestroyingProc, 0);
        ASSERT_NE(dlg, nullptr);
        block.n[P_VISIBLE] = block.n[P_SHAPE] = 1;
        ParamMap *first = CreateParamMap(on, &block, GetModuleHandleA(nullptr), dlg);
        ParamMap *second = CreateParamMap(off, &block, GetModuleHandleA(nullptr), dlg);
        ASSERT_NE(second, nullptr);
        doomed = order ? second : first;
        // The result 5 must come back although one of the maps that passed the message down no
        // longer exists.
        EXPECT_EQ(SendMessageA(dlg, WM_USER + 8, 0, 0), 5);
        EXPECT_FALSE(GetParamMapManager()->checkPMPointer(order ? second : first));
        ParamMap *left = order ? first : second;
        int item = order ? 1010 : 1020;
        CheckDlgButton(dlg, item, BST_UNCHECKED);
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(item, BN_CLICKED), 0);
        EXPECT_EQ(order ? block.n[P_VISIBLE] : block.n[P_SHAPE], 0);
        ownCalls = 0;
        EXPECT_EQ(SendMessageA(dlg, WM_USER + 7, 0, 0), 77);
        EXPECT_EQ(ownCalls, 1);
        DestroyParamMap(left);
        EXPECT_EQ(GetWindowLongPtrA(dlg, GWLP_USERDATA), ownerValue);
        EXPECT_EQ(GetWindowLongPtrA(dlg, DWLP_DLGPROC), (LONG_PTR)DestroyingProc);
        DestroyWindow(dlg);
    }
}

TEST_F(ParamMapTest, HelpAnswersOnlyWithAFileOrAnAnsweringProcedure) {
    ParamMap *m = Make(&block);
    // With neither a help file nor a user procedure, nobody can answer.
    EXPECT_EQ(m->helpRequest(1001), 0);
    m->setUserDlgProc(UserProc);
    seen.user.clear();
    EXPECT_EQ(m->helpRequest(1001), 1);
    EXPECT_EQ(seen.user, std::vector<int>{PMC_HELP});
    // The manager is given just a control's window and has to find the map it belongs to.
    EXPECT_EQ(GetParamMapManager()->helpRequest(GetDlgItem(m->getHWnd(), 1001)), 1);
    // A help file answers even when the procedure does not; a file the viewer
    // cannot open shows nothing.
    seen.userAnswer = 0;
    EXPECT_EQ(m->helpRequest(1001), 0);
    m->setHelpFile("Missing.chm");
    EXPECT_EQ(m->helpRequest(1001), 1);
    m->unsetHelpFile();
    EXPECT_EQ(m->helpRequest(1001), 0);
    seen.userAnswer = 1;
    m->unsetUserDlgProc();
}

TEST_F(ParamMapTest, ButtonKindsShowAndWriteAnOnOffParameter) {
    // The arguments choose the item as well as the kind: PM_LISTBOX with a text instead of a list
    // builds an image button.
    ParamItemDesc buttons[] = {ParamItemDesc(PM_LISTBOX, P_VISIBLE, 0, 1030, "Lock the size"),
                               ParamItemDesc(PM_CUSTBUTTON, P_SHAPE, 0, 1031, 0, 0, 0, 0, 0, 0, 0, "Loop"),
                               ParamItemDesc()};
    ASSERT_NE(dynamic_cast<ImageButtonMap *>(buttons[0].item), nullptr);
    ASSERT_NE(dynamic_cast<CustButtonMap *>(buttons[1].item), nullptr);
    // The fixture stores 2 here for the radio row; this button needs a plain on value.
    block.n[P_SHAPE] = 1;
    ParamMap *m =
        CreateParamMap(buttons, &block, GetModuleHandleA(nullptr), MAKEINTRESOURCEA(9102), "Buttons", PMW_DIALOG, 0);
    ASSERT_NE(m, nullptr);
    maps.push_back(m);
    HWND dlg = m->getHWnd();
    ICustButton *lock = static_cast<ImageButtonMap *>(m->getItem(0))->getButton();
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(lock->IsChecked());
    EXPECT_EQ(SendDlgItemMessageA(dlg, 1031, CUSTBUTTON_GETCHECK, 0, 0), 1);

    lock->SetCheck(FALSE);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(1030, 0), 0);
    EXPECT_EQ(block.n[P_VISIBLE], 0);
    SendDlgItemMessageA(dlg, 1031, CUSTBUTTON_SETCHECK, 0, 0);
    // Notification code 0 leaves the parameter at 1 though the button is already off; code 2 is
    // the one that stores its state.
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(1031, 0), 0);
    EXPECT_EQ(block.n[P_SHAPE], 1);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(1031, 2), 0);
    EXPECT_EQ(block.n[P_SHAPE], 0);
}

}  // namespace
