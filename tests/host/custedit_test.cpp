/*
 * Checks that a custom edit field reads and writes numbers and says whether its text is a number,
 * and that a spinner takes over typed text when the field loses the focus.
 */
#include <gtest/gtest.h>

#include "host/custcont.h"
#include "ui_fixture.h"

namespace {

TEST(CustEdit, ReadsAndWritesNumbers) {
    RecordingDialog dlg(IDD_CONTROLS);
    EXPECT_EQ(GetICustEdit(dlg.Item(IDC_PLAIN_EDIT)), nullptr) << "a plain edit control is no custom edit";
    ICustEdit *edit = GetICustEdit(dlg.Item(IDC_INT_EDIT));
    ASSERT_NE(edit, nullptr);
    edit->SetText(2.5f, 2);
    EXPECT_EQ(WindowText(edit->GetHwnd()), "2.50");
    BOOL valid = FALSE;
    EXPECT_FLOAT_EQ(edit->GetFloat(&valid), 2.5f);
    EXPECT_TRUE(valid);
    // The text 2.50 is not cut but rounded, to 3.
    EXPECT_EQ(edit->GetInt(&valid), 3);
    edit->SetText("12 apples");
    // A number followed by other text does not count as valid, though it starts with 12.
    edit->GetInt(&valid);
    EXPECT_FALSE(valid);
    edit->SetText(-7);
    EXPECT_EQ(edit->GetInt(&valid), -7);
    EXPECT_TRUE(valid);
    ReleaseICustEdit(edit);
}

TEST(CustEdit, LeavingTheFieldAfterTypingTellsTheSpinner) {
    RecordingDialog dlg(IDD_CONTROLS);
    ISpinnerControl *spin = SetupFloatSpinner(dlg.hwnd, IDC_FLOAT_SPIN, IDC_FLOAT_EDIT, 0.0f, 10.0f, 1.0f, 0.1f);
    ASSERT_NE(spin, nullptr);
    HWND edit = dlg.Item(IDC_FLOAT_EDIT);

    // Losing the focus with the modify flag clear must not send a change.
    SendMessageA(edit, WM_KILLFOCUS, 0, 0);
    EXPECT_TRUE(dlg.got.empty()) << "nothing was typed";

    SetWindowTextA(edit, "6.5");
    SendMessageA(edit, EM_SETMODIFY, TRUE, 0);  // as typing leaves it
    SendMessageA(edit, WM_KILLFOCUS, 0, 0);
    EXPECT_FLOAT_EQ(spin->GetFVal(), 6.5f);
    std::vector<UINT> expected = {CC_SPINNER_CHANGE};
    EXPECT_EQ(dlg.Messages(), expected) << "a change, but no Enter";
    ReleaseISpinner(spin);
}

}  // namespace
