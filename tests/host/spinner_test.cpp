/*
 * Drives spinner controls in a real dialog with mouse, keyboard and interface calls, and checks
 * the value, the text of the linked edit and the messages the parent receives. The dialog records
 * those messages in dlg.got, so most tests compare a whole sequence and clear the record between
 * steps. The fixture sets up a float spinner with limits 0 to 10, start value 2.5 and scale 0.5,
 * and the expected numbers follow from these. The last test uses its own dialog because it
 * destroys the window while an interface is still held.
 */
#include <gtest/gtest.h>

#include "host/custcont.h"
#include "ui_fixture.h"

namespace {

class SpinnerTest : public testing::Test {
protected:
    // A failed assertion here keeps the test body from running with a missing window or interface.
    void SetUp() override {
        ASSERT_NE(dlg.hwnd, nullptr);
        spin = SetupFloatSpinner(dlg.hwnd, IDC_FLOAT_SPIN, IDC_FLOAT_EDIT, 0.0f, 10.0f, 2.5f, 0.5f);
        ASSERT_NE(spin, nullptr);
        spinWnd = dlg.Item(IDC_FLOAT_SPIN);
        edit = dlg.Item(IDC_FLOAT_EDIT);
        SIZE s = ClientSize(spinWnd);
        // The points lie in the middle of the upper and lower halves, where the two arrows are:
        // for a height of 20 they are y = 5 and y = 15.
        x = s.cx / 2;
        upperY = s.cy / 4;
        lowerY = s.cy * 3 / 4;
    }
    // Runs before the dialog member is destroyed, so the interface is given back while its window
    // still exists.
    void TearDown() override { ReleaseISpinner(spin); }

    // Built anew for each test, so the record of messages starts out empty.
    RecordingDialog dlg{IDD_CONTROLS};
    ISpinnerControl *spin = nullptr;
    HWND spinWnd = nullptr, edit = nullptr;
    int x = 0, upperY = 0, lowerY = 0;
};

TEST_F(SpinnerTest, KeepsItsValueInsideTheLimitsAndShowsItInTheEdit) {
    EXPECT_FLOAT_EQ(spin->GetFVal(), 2.5f);
    EXPECT_EQ(WindowText(edit), "2.5");

    spin->SetValue(20.0f, FALSE);
    EXPECT_FLOAT_EQ(spin->GetFVal(), 10.0f);
    EXPECT_EQ(WindowText(edit), "10.0");
    // Narrowing the limits pulls the current 10 down to the new upper limit of 8, again without a
    // message.
    spin->SetLimits(5.0f, 8.0f);
    EXPECT_FLOAT_EQ(spin->GetFVal(), 8.0f);
    EXPECT_TRUE(dlg.got.empty()) << "changes without notify tell nobody";

    // The value is inside the limits and notify is TRUE, so exactly one message follows. Its low
    // word holds the control's id, the high word is 0 because no drag is going on, and lParam
    // carries the interface pointer.
    spin->SetValue(6.0f, TRUE);
    ASSERT_EQ(dlg.got.size(), 1u);
    EXPECT_EQ(dlg.got[0].msg, UINT(CC_SPINNER_CHANGE));
    EXPECT_EQ(LOWORD(dlg.got[0].wParam), IDC_FLOAT_SPIN);
    EXPECT_EQ(HIWORD(dlg.got[0].wParam), 0);
    EXPECT_EQ(dlg.got[0].lParam, reinterpret_cast<LPARAM>(spin));

    // An indeterminate spinner shows an empty edit. Setting a value ends that state and brings the
    // text back.
    spin->SetIndeterminate();
    EXPECT_TRUE(spin->IsIndeterminate());
    EXPECT_EQ(WindowText(edit), "");
    spin->SetValue(7.0f, FALSE);
    EXPECT_FALSE(spin->IsIndeterminate());
    EXPECT_EQ(WindowText(edit), "7.0");
}

TEST_F(SpinnerTest, DraggingChangesTheValueByTheScalePerPixel) {
    spin->SetValue(5.0f, FALSE);
    LeftDown(spinWnd, x, upperY);
    // Up increases the value: 5 + 4 * 0.5 = 7. Two pixels below the press point give 5 - 2 * 0.5 =
    // 4, and 100 above would give 55, which is cut to 10.
    MoveTo(spinWnd, x, upperY - 4);  // 4 pixels up
    EXPECT_FLOAT_EQ(spin->GetFVal(), 7.0f);
    MoveTo(spinWnd, x, upperY + 2);  // 2 below the start
    EXPECT_FLOAT_EQ(spin->GetFVal(), 4.0f);
    MoveTo(spinWnd, x, upperY - 100);
    EXPECT_FLOAT_EQ(spin->GetFVal(), 10.0f) << "held at the upper limit";
    LeftUp(spinWnd, x, upperY - 100);
    EXPECT_FLOAT_EQ(spin->GetFVal(), 10.0f) << "the release after a drag is no click";
    EXPECT_EQ(WindowText(edit), "10.0");

    // Each of the three moves changes the value and so sends one change, between a single button
    // down and a single button up.
    std::vector<UINT> expected = {CC_SPINNER_BUTTONDOWN, CC_SPINNER_CHANGE, CC_SPINNER_CHANGE, CC_SPINNER_CHANGE,
                                  CC_SPINNER_BUTTONUP};
    // Asserted, because the fixed indices below need all five entries.
    ASSERT_EQ(dlg.Messages(), expected);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(HIWORD(dlg.got[i].wParam), 1) << "changes while dragging say so";
    EXPECT_EQ(HIWORD(dlg.got[4].wParam), 1) << "kept";
    for (const Received &r : dlg.got) {
        EXPECT_EQ(LOWORD(r.wParam), IDC_FLOAT_SPIN);
        EXPECT_EQ(r.lParam, reinterpret_cast<LPARAM>(spin));
    }
}

TEST_F(SpinnerTest, RightButtonCancelsADragOrResetsTheValue) {
    spin->SetValue(3.0f, FALSE);
    LeftDown(spinWnd, x, upperY);
    MoveTo(spinWnd, x, upperY - 4);
    ASSERT_FLOAT_EQ(spin->GetFVal(), 5.0f);
    // Pressing the right button during a drag puts back the value from before it, 3, and ends the
    // drag with a button up whose high word is 0 instead of 1.
    SendMessageA(spinWnd, WM_RBUTTONDOWN, MK_RBUTTON, At(x, upperY - 4));
    EXPECT_FLOAT_EQ(spin->GetFVal(), 3.0f);
    EXPECT_EQ(WindowText(edit), "3.0");
    ASSERT_FALSE(dlg.got.empty());
    EXPECT_EQ(dlg.got.back().msg, UINT(CC_SPINNER_BUTTONUP));
    EXPECT_EQ(HIWORD(dlg.got.back().wParam), 0) << "cancelled";
    // The left button is still to be released; this must neither step the value as a click nor
    // resume the drag.
    LeftUp(spinWnd, x, upperY);
    EXPECT_FLOAT_EQ(spin->GetFVal(), 3.0f) << "the drag is over";

    dlg.got.clear();
    // Outside a drag the right button sets the reset value. Going from 3 to 1 is a real change, so
    // a change message stands between button down and button up.
    spin->SetResetValue(1.0f);
    SendMessageA(spinWnd, WM_RBUTTONDOWN, MK_RBUTTON, At(x, upperY));
    EXPECT_FLOAT_EQ(spin->GetFVal(), 1.0f);
    std::vector<UINT> expected = {CC_SPINNER_BUTTONDOWN, CC_SPINNER_CHANGE, CC_SPINNER_BUTTONUP};
    EXPECT_EQ(dlg.Messages(), expected);
}

TEST_F(SpinnerTest, ClickOnAnArrowStepsOnce) {
    // A click steps by the scale of 0.5. The last two rows start at a limit and push against it,
    // so the value stays and no change message is expected.
    struct Case {
        bool upper;
        float start, expected;
    } cases[] = {{true, 2.5f, 3.0f}, {false, 2.5f, 2.0f}, {true, 10.0f, 10.0f}, {false, 0.0f, 0.0f}};
    for (const Case &c : cases) {
        spin->SetValue(c.start, FALSE);
        // Cleared after the start value is set, so that the record holds nothing but the click.
        dlg.got.clear();
        LeftClick(spinWnd, x, c.upper ? upperY : lowerY);
        EXPECT_FLOAT_EQ(spin->GetFVal(), c.expected) << c.start << (c.upper ? " up" : " down");
        bool changed = c.start != c.expected;
        std::vector<UINT> expected = {CC_SPINNER_BUTTONDOWN};
        if (changed)
            expected.push_back(CC_SPINNER_CHANGE);
        expected.push_back(CC_SPINNER_BUTTONUP);
        EXPECT_EQ(dlg.Messages(), expected) << c.start << (c.upper ? " up" : " down");
    }
}

TEST_F(SpinnerTest, EnterInTheEditTakesTheTypedValue) {
    // Typed text is limited like any other value: 99 becomes 10 and -3 becomes 0. Spaces around a
    // number are ignored, while text that is no number, or none at all, brings back the old 2.5.
    // The edit is rewritten in each case, with at least one decimal.
    struct Case {
        const char *typed;
        float value;
        const char *shown;
    } cases[] = {{"7.25", 7.25f, "7.25"}, {"99", 10.0f, "10.0"}, {"-3", 0.0f, "0.0"},
                 {" 4 ", 4.0f, "4.0"},    {"abc", 2.5f, "2.5"},  {"", 2.5f, "2.5"}};
    for (const Case &c : cases) {
        spin->SetValue(2.5f, FALSE);
        dlg.got.clear();
        SetWindowTextA(edit, c.typed);
        SendMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
        EXPECT_FLOAT_EQ(spin->GetFVal(), c.value) << '"' << c.typed << '"';
        EXPECT_EQ(WindowText(edit), c.shown) << '"' << c.typed << '"';
        std::vector<UINT> expected;
        // A change is sent only if the value differs from the 2.5 set above, and it comes before
        // the edit's own enter message. The comparison is exact, which is fine as 2.5 has an exact
        // float form.
        if (c.value != 2.5f)
            expected.push_back(CC_SPINNER_CHANGE);
        expected.push_back(WM_CUSTEDIT_ENTER);
        ASSERT_EQ(dlg.Messages(), expected) << '"' << c.typed << '"';
        EXPECT_EQ(dlg.got.back().wParam, WPARAM(IDC_FLOAT_EDIT));
        EXPECT_EQ(dlg.got.back().lParam, reinterpret_cast<LPARAM>(edit));
    }
}

TEST_F(SpinnerTest, IntSpinnerRoundsAndStepsByOne) {
    // No scale is passed, so the steps below show the default of 1 per click and per pixel.
    ISpinnerControl *ints = SetupIntSpinner(dlg.hwnd, IDC_INT_SPIN, IDC_INT_EDIT, -5, 5, 0);
    ASSERT_NE(ints, nullptr);
    HWND intEdit = dlg.Item(IDC_INT_EDIT), intSpin = dlg.Item(IDC_INT_SPIN);
    EXPECT_EQ(WindowText(intEdit), "0");
    // 2.6 is rounded to 3, not cut to 2, and the edit then shows the rounded number.
    SetWindowTextA(intEdit, "2.6");
    SendMessageA(intEdit, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(ints->GetIVal(), 3);
    EXPECT_EQ(WindowText(intEdit), "3");
    // The click point was measured on the float spinner, so it relies on both spinners having a
    // similar size.
    LeftClick(intSpin, x, upperY);
    EXPECT_EQ(ints->GetIVal(), 4);
    LeftDown(intSpin, x, upperY);
    // Six pixels down from 4 gives -2, inside the limits of -5 and 5.
    MoveTo(intSpin, x, upperY + 6);
    LeftUp(intSpin, x, upperY + 6);
    EXPECT_EQ(ints->GetIVal(), -2);
    ReleaseISpinner(ints);
}

TEST_F(SpinnerTest, DisabledSpinnerTakesNoInputAndDisablesItsEdit) {
    spin->Disable();
    EXPECT_FALSE(spin->IsEnabled());
    EXPECT_FALSE(IsWindowEnabled(edit));
    // A whole press, drag and release must pass without a new value or a message.
    LeftDown(spinWnd, x, upperY);
    MoveTo(spinWnd, x, upperY - 5);
    LeftUp(spinWnd, x, upperY - 5);
    EXPECT_FLOAT_EQ(spin->GetFVal(), 2.5f);
    EXPECT_TRUE(dlg.got.empty());
    spin->Enable();
    EXPECT_TRUE(IsWindowEnabled(spinWnd));
    EXPECT_TRUE(IsWindowEnabled(edit));
}

TEST(SpinnerInterface, IsOnlyForSpinnersAndOutlivesItsWindow) {
    RecordingDialog dlg(IDD_CONTROLS);
    // A window that is no spinner, or no window at all, gives null instead of an interface.
    EXPECT_EQ(GetISpinner(dlg.Item(IDC_FLOAT_EDIT)), nullptr);
    EXPECT_EQ(GetISpinner(nullptr), nullptr);
    ISpinnerControl *first = GetISpinner(dlg.Item(IDC_FLOAT_SPIN));
    ISpinnerControl *second = GetISpinner(dlg.Item(IDC_FLOAT_SPIN));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The link and the value are set through the first interface and the value is read through the
    // second, so both must share one state.
    first->LinkToEdit(dlg.Item(IDC_FLOAT_EDIT), EDITTYPE_FLOAT);
    first->SetValue(4.0f, FALSE);
    ReleaseISpinner(first);
    EXPECT_FLOAT_EQ(second->GetFVal(), 4.0f) << "one release leaves the other holder's interface working";

    // The held interface survives its window and then reports a null handle; value and enabled
    // state can still be set.
    DestroyWindow(dlg.hwnd);
    EXPECT_EQ(second->GetHwnd(), nullptr);
    second->SetValue(1.0f, TRUE);  // no window, no parent: nothing to tell
    second->Enable(FALSE);
    EXPECT_FALSE(second->IsEnabled());
    ReleaseISpinner(second);
}

}  // namespace
