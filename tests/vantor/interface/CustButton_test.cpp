/*
 * Drives a real button window through messages and checks what it answers, reports, captures and
 * paints. The fixture builds a fresh parent and button for each test; Parent::Proc records what
 * the button sends up, and the tests compare these notes, the getters' replies, the mouse capture
 * and single pixels with expected values. Messages are sent, not posted, so the tests run no
 * message loop of their own. Steps within a test often build on the state left by earlier ones, so
 * their order matters.
 */
#include "vantor/interface/CustButton.h"

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A parent window that records the WM_COMMAND notifications of its children and,
// when asked, destroys the sender on one code.
struct Parent {
    // lParam is kept raw because it holds the button's handle for clicks but the packed mouse
    // position for moves.
    struct Note {
        int code, id;
        LPARAM lParam;
    };
    std::vector<Note> notes;
    int destroyOnCode = 0;

    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        // Null until SetUp stores the pointer, so messages that arrive while the parent is being
        // created go to the default handling.
        Parent *self = reinterpret_cast<Parent *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (msg == WM_COMMAND && self) {
            // The note is stored before any destruction, so the code that triggered it stays on
            // record. DestroyWindow then runs while the button is still handling the message that
            // caused the notification.
            self->notes.push_back({HIWORD(wParam), LOWORD(wParam), lParam});
            if (self->destroyOnCode == HIWORD(wParam))
                DestroyWindow(GetDlgItem(hwnd, LOWORD(wParam)));
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
};

class CustButtonTest : public testing::Test {
protected:
    static constexpr int kWidth = 60, kHeight = 24, kId = 77;

    void SetUp() override {
        HINSTANCE module = GetModuleHandleA(nullptr);
        InitCustButton(module);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Parent::Proc;
        wc.hInstance = module;
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszClassName = "CustButtonTestParent";
        RegisterClassA(&wc);
        parentWnd = CreateWindowExA(0, "CustButtonTestParent", "", WS_POPUP, 20, 20, 200, 100, nullptr, nullptr, module,
                                    nullptr);
        ASSERT_NE(parentWnd, nullptr);
        // Set before the button exists, so no notification is missed. The window holds a bare
        // pointer into the fixture, which stays valid because TearDown destroys the window before
        // the members go.
        SetWindowLongPtrA(parentWnd, GWLP_USERDATA, (LONG_PTR)&parent);
        ShowWindow(parentWnd, SW_SHOWNOACTIVATE);
        button = CreateWindowExA(0, CUSTBUTTON_CLASS, "Activate", WS_CHILD | WS_VISIBLE, 10, 10, kWidth, kHeight,
                                 parentWnd, (HMENU)(INT_PTR)kId, module, nullptr);
        ASSERT_NE(button, nullptr);
    }
    // Google Test runs this even when SetUp failed, hence the null check. Destroying the parent
    // takes the button with it, and a mouse sequence may have ended with the button still holding
    // the capture.
    void TearDown() override {
        ReleaseCapture();
        if (parentWnd)
            DestroyWindow(parentWnd);
    }

    LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) { return SendMessageA(button, msg, wParam, lParam); }
    // Fills the buffer with '#' so that bytes the button did not write show up in the result. The
    // zero in the last byte ends the string even when nothing is written. size is what the button
    // is told and must not exceed 64.
    std::string Text(UINT msg, WPARAM size) {
        char buffer[64];
        std::memset(buffer, '#', sizeof(buffer));
        buffer[sizeof(buffer) - 1] = 0;
        Send(msg, size, (LPARAM)buffer);
        return buffer;
    }
    // One mouse step: i move inside, o move outside, D left down, U left up, d/u right down/up.
    void Step(char c) {
        // Moves pass no button flags, even during a press, so the messages tell of a held button
        // only through the earlier down step. Clicks carry the inside point (5, 5) wherever the
        // last move went: in "iDoU" the release has inside coordinates and still does not toggle.
        switch (c) {
            case 'i':
                Send(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
                break;
            case 'e':
                // The last client pixel is (59, 23), so (60, 24) lies one beyond it in both
                // directions, yet the button treats it as inside.
                Send(WM_MOUSEMOVE, 0, MAKELPARAM(kWidth, kHeight));
                break;  // on the right and bottom edges
            case 'o':
                Send(WM_MOUSEMOVE, 0, MAKELPARAM(kWidth + 5, 3));
                break;
            case 'D':
                Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
                break;
            case 'U':
                Send(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
                break;
            case 'd':
                Send(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
                break;
            case 'u':
                Send(WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
                break;
        }
    }
    COLORREF Pixel(int x, int y) {
        // Makes a pending WM_PAINT run now; otherwise the pixel could still show the state before
        // the last setter.
        UpdateWindow(button);
        HDC dc = GetDC(button);
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(button, dc);
        return c;
    }

    Parent parent;
    HWND parentWnd = nullptr;
    HWND button = nullptr;
};

TEST_F(CustButtonTest, ClassAndDefaults) {
    EXPECT_EQ(IsCustButton(button), 1);
    EXPECT_EQ(IsCustButton(parentWnd), 0);
    EXPECT_EQ(GetClassLongA(button, GCL_STYLE), (DWORD)(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(GetClassLongA(button, GCL_CBWNDEXTRA), 30u);
    EXPECT_EQ(Send(CUSTBUTTON_GETKIND), 0);
    EXPECT_EQ(Send(CUSTBUTTON_GETCHECK), 0);
    EXPECT_EQ(Send(CUSTBUTTON_GETFILLCHECKED), 1);
    EXPECT_EQ((COLORREF)Send(CUSTBUTTON_GETFILLCOLOR), 0xC0FFC0u);
    EXPECT_EQ(Send(CUSTBUTTON_GETIMAGELIST), 0);
    EXPECT_EQ(Text(CUSTBUTTON_GETTEXT, 64), "Activate");
    EXPECT_EQ(Text(CUSTBUTTON_GETTOOLTIP, 64), "");
}

TEST_F(CustButtonTest, SettersAndGetters) {
    // The cases run in order on one button. Kind 1 is set before each bad kind, so the 0 read
    // after 5 and after -1 shows a fall back to 0, not an old value kept. The colour travels in
    // lParam, the other settings in wParam.
    struct Case {
        UINT set;
        WPARAM wParam;
        LPARAM lParam;
        UINT get;
        LRESULT expected;
    } cases[] = {
        {CUSTBUTTON_SETKIND, 1, 0, CUSTBUTTON_GETKIND, 1},
        {CUSTBUTTON_SETKIND, 5, 0, CUSTBUTTON_GETKIND, 0},
        {CUSTBUTTON_SETKIND, 1, 0, CUSTBUTTON_GETKIND, 1},
        {CUSTBUTTON_SETKIND, (WPARAM)-1, 0, CUSTBUTTON_GETKIND, 0},
        {CUSTBUTTON_SETCHECK, 1, 0, CUSTBUTTON_GETCHECK, 1},
        {CUSTBUTTON_SETCHECK, 0, 0, CUSTBUTTON_GETCHECK, 0},
        {CUSTBUTTON_SETFILLCOLOR, 0, 0x123456, CUSTBUTTON_GETFILLCOLOR, 0x123456},
        {CUSTBUTTON_SETFILLCHECKED, 0, 0, CUSTBUTTON_GETFILLCHECKED, 0},
        {CUSTBUTTON_SETFILLCHECKED, 1, 0, CUSTBUTTON_GETFILLCHECKED, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Send(c.set, c.wParam, c.lParam), 0);
        EXPECT_EQ(Send(c.get), c.expected) << "message " << c.set << " with " << c.wParam;
    }
}

TEST_F(CustButtonTest, TextsAreCopiedAndCutToTheBuffer) {
    EXPECT_EQ(Text(CUSTBUTTON_GETTEXT, 4), "Act");
    EXPECT_EQ(Text(CUSTBUTTON_GETTEXT, 1), "");
    // A buffer of size 0 is left alone.
    EXPECT_EQ(Text(CUSTBUTTON_GETTEXT, 0), std::string(63, '#'));
    EXPECT_EQ(Text(CUSTBUTTON_GETTOOLTIP, 0), std::string(63, '#'));

    char caption[] = "Emitter";
    Send(CUSTBUTTON_SETTEXT, 0, (LPARAM)caption);
    caption[0] = 'X';
    EXPECT_EQ(Text(CUSTBUTTON_GETTEXT, 64), "Emitter");
    Send(CUSTBUTTON_SETTEXT, 0, 0);
    EXPECT_EQ(Text(CUSTBUTTON_GETTEXT, 64), "Emitter");

    HWND bare = CreateWindowExA(0, CUSTBUTTON_CLASS, nullptr, WS_CHILD, 0, 0, 10, 10, parentWnd, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    char buffer[8] = "zzzzzzz";
    SendMessageA(bare, CUSTBUTTON_GETTEXT, sizeof(buffer), (LPARAM)buffer);
    EXPECT_STREQ(buffer, "");
}

BOOL CALLBACK CollectTooltips(HWND hwnd, LPARAM out) {
    char name[64];
    GetClassNameA(hwnd, name, sizeof(name));
    if (!lstrcmpiA(name, TOOLTIPS_CLASSA))
        reinterpret_cast<std::vector<HWND> *>(out)->push_back(hwnd);
    return TRUE;
}

// Tooltip windows belong to the top-level window of the control they serve.
std::vector<HWND> TooltipsOf(HWND control) {
    // Windows gives a popup created for a child the child's top-level window as its owner, so
    // comparing with the control's own handle would find nothing.
    HWND owner = GetAncestor(control, GA_ROOT);
    std::vector<HWND> all, owned;
    EnumThreadWindows(GetCurrentThreadId(), CollectTooltips, (LPARAM)&all);
    for (HWND w : all)
        if (GetWindow(w, GW_OWNER) == owner)
            owned.push_back(w);
    return owned;
}

TEST_F(CustButtonTest, TooltipWindowIsReplacedAndDestroyed) {
    Send(CUSTBUTTON_SETTOOLTIP, 0, (LPARAM) "First tip");
    std::vector<HWND> tips = TooltipsOf(button);
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(GetWindowLongA(tips[0], GWL_STYLE) & TTS_ALWAYSTIP, TTS_ALWAYSTIP);
    EXPECT_EQ(SendMessageA(tips[0], TTM_GETTOOLCOUNT, 0, 0), 1);
    HWND first = tips[0];

    Send(CUSTBUTTON_SETTOOLTIP, 0, (LPARAM) "Second tip");
    Send(CUSTBUTTON_SETTOOLTIP, 0, 0);  // null leaves it
    tips = TooltipsOf(button);
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(Text(CUSTBUTTON_GETTOOLTIP, 64), "Second tip");

    char text[64] = {};
    // The tooltip control finds a tool by the pair hwnd and uId; the button's handle stands in
    // both.
    TOOLINFOA tool = {};
    tool.cbSize = sizeof(tool);
    tool.hwnd = button;
    tool.uId = (UINT_PTR)button;
    tool.lpszText = text;
    SendMessageA(tips[0], TTM_GETTEXTA, sizeof(text), (LPARAM)&tool);
    EXPECT_STREQ(text, "Second tip");

    Send(CUSTBUTTON_SETTIPDELAY, TTDT_INITIAL, 1234);
    EXPECT_EQ(SendMessageA(tips[0], TTM_GETDELAYTIME, TTDT_INITIAL, 0), 1234);

    // The tooltip's owner is the parent, which lives on, so the tooltip must vanish through the
    // button's own destruction.
    DestroyWindow(button);
    EXPECT_FALSE(IsWindow(tips[0]));
}

// Mouse sequences and the check state after each step, for push and check buttons.
TEST_F(CustButtonTest, MouseStateMachine) {
    // Take kind 1 with "iDUDU": the move and the press give 0 0, the release toggles to 1, the
    // second press leaves 1 and the second release gives 0, so "00110". In "idiU" no left press is
    // sent, and the release over the button toggles all the same.
    struct Case {
        int kind;
        const char *steps;
        const char *checked;  // after each step
        bool captureAtEnd;
    } cases[] = {
        // A check button toggles only when released over it.
        {1, "iDU", "001", true},
        {1, "iDUDU", "00110", true},
        {1, "iDoU", "0000", false},
        {1, "iDoiU", "00001", true},
        // The right and bottom edges count as inside.
        {1, "eDU", "001", true},
        // A push button looks pressed while the mouse is down over it.
        {0, "iDU", "010", true},
        {0, "iDoiU", "01010", true},
        {0, "iDoU", "0100", false},
        // Leaving with no button down ends the tracking; a right click ends it too.
        {0, "io", "00", false},
        {1, "id", "00", false},
        {1, "idiU", "0001", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("kind ") + std::to_string(c.kind) + " steps " + c.steps);
        Send(CUSTBUTTON_SETKIND, c.kind);
        // The cases share one button, so the check left by the case before must be cleared. The
        // outside moves then end a capture that a case such as "iDU" still holds.
        Send(CUSTBUTTON_SETCHECK, 0);
        Step('o');  // start outside, untracked
        Step('o');
        ASSERT_EQ(GetCapture(), nullptr);
        std::string seen;
        for (const char *s = c.steps; *s; ++s) {
            Step(*s);
            seen += Send(CUSTBUTTON_GETCHECK) ? '1' : '0';
        }
        EXPECT_EQ(seen, c.checked);
        EXPECT_EQ(GetCapture() == button, c.captureAtEnd);
    }
}

TEST_F(CustButtonTest, Notifications) {
    Send(CUSTBUTTON_SETKIND, 1);
    for (char c : std::string("iDUdeu"))
        Step(c);
    struct Expected {
        int code;
        LPARAM lParam;
    } expected[] = {
        {CUSTBUTTON_MOUSEMOVE, MAKELPARAM(5, 5)},
        {CUSTBUTTON_LBUTTONDOWN, (LPARAM)button},
        {CUSTBUTTON_LBUTTONUP, (LPARAM)button},
        {CUSTBUTTON_RBUTTONDOWN, (LPARAM)button},
        {CUSTBUTTON_MOUSEMOVE, MAKELPARAM(kWidth, kHeight)},
        {CUSTBUTTON_RBUTTONUP, (LPARAM)button},
    };
    ASSERT_EQ(parent.notes.size(), sizeof(expected) / sizeof(expected[0]));
    for (size_t i = 0; i < parent.notes.size(); ++i) {
        EXPECT_EQ(parent.notes[i].code, expected[i].code) << i;
        EXPECT_EQ(parent.notes[i].id, kId) << i;
        EXPECT_EQ(parent.notes[i].lParam, expected[i].lParam) << i;
    }
}

// The parent may destroy the button while it handles any of its notifications.
TEST_F(CustButtonTest, ParentDestroysButtonInNotification) {
    for (int code : {CUSTBUTTON_LBUTTONDOWN, CUSTBUTTON_LBUTTONUP, CUSTBUTTON_MOUSEMOVE, CUSTBUTTON_RBUTTONDOWN}) {
        SCOPED_TRACE(code);
        // Each code after the first finds the button destroyed by the round before and needs a new
        // one, with the same id so that Parent::Proc can find it.
        if (!IsWindow(button))
            button = CreateWindowExA(0, CUSTBUTTON_CLASS, "Activate", WS_CHILD | WS_VISIBLE, 10, 10, kWidth, kHeight,
                                     parentWnd, (HMENU)(INT_PTR)kId, GetModuleHandleA(nullptr), nullptr);
        parent.destroyOnCode = code;
        for (char c : std::string("iDUd")) {
            if (!IsWindow(button))
                break;
            Step(c);
        }
        EXPECT_FALSE(IsWindow(button));
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

// Solid 16 x 15 images, one colour each.
HIMAGELIST SolidImages(const std::vector<COLORREF> &colours) {
    // 24-bit images without a mask keep the colours exact enough to compare with pixels. Image i
    // has colours[i], and the caller must destroy the list.
    HIMAGELIST list = ImageList_Create(16, 15, ILC_COLOR24, (int)colours.size(), 0);
    HDC screen = GetDC(nullptr);
    for (COLORREF c : colours) {
        HBITMAP bmp = CreateCompatibleBitmap(screen, 16, 15);
        HDC dc = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(dc, bmp);
        RECT rc = {0, 0, 16, 15};
        HBRUSH brush = CreateSolidBrush(c);
        FillRect(dc, &rc, brush);
        DeleteObject(brush);
        // The bitmap must be out of the DC before ImageList_Add. That call copies the image, so
        // the bitmap can be deleted right after.
        SelectObject(dc, old);
        DeleteDC(dc);
        ImageList_Add(list, bmp, nullptr);
        DeleteObject(bmp);
    }
    ReleaseDC(nullptr, screen);
    return list;
}

TEST_F(CustButtonTest, PaintsFrameFillAndImages) {
    const COLORREF menu = GetSysColor(COLOR_MENU), shadow = GetSysColor(COLOR_BTNSHADOW), white = RGB(255, 255, 255);
    Send(CUSTBUTTON_SETTEXT, 0, (LPARAM) "");

    // Unchecked and not hovered: no frame, the class background.
    EXPECT_EQ(Pixel(0, 0), menu);
    EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), menu);
    // Checked with the fill: sunken frame, filled inside.
    Send(CUSTBUTTON_SETCHECK, 1);
    Send(CUSTBUTTON_SETFILLCOLOR, 0, RGB(0, 128, 255));
    // The white right and bottom lines own the shared corners (0, 23) and (59, 0), so the shadow
    // lines end one pixel short, at (0, 22) and (58, 0).
    EXPECT_EQ(Pixel(0, 0), shadow);
    EXPECT_EQ(Pixel(0, kHeight - 2), shadow);
    EXPECT_EQ(Pixel(kWidth - 2, 0), shadow);
    EXPECT_EQ(Pixel(0, kHeight - 1), white);
    EXPECT_EQ(Pixel(kWidth - 1, 0), white);
    EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), white);
    EXPECT_EQ(Pixel(1, 1), RGB(0, 128, 255));
    EXPECT_EQ(Pixel(kWidth - 2, kHeight - 2), RGB(0, 128, 255));

    // Checked without the fill, hovered and kept hot after leaving: raised frame.
    Send(CUSTBUTTON_SETFILLCHECKED, 0);
    Send(CUSTBUTTON_SETKEEPHOT, 1);
    Step('i');
    Step('o');
    EXPECT_EQ(Pixel(0, 0), white);
    EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), shadow);
    EXPECT_EQ(Pixel(1, 1), menu);
    // Without keeping it hot, leaving ends the hover look.
    Send(CUSTBUTTON_SETKEEPHOT, 0);
    Step('i');
    Step('o');
    // The button is still checked here, so without the fill a check alone draws no frame.
    EXPECT_EQ(Pixel(0, 0), menu);

    // The packed indexes pick the image of each state; the image is centred.
    const std::vector<COLORREF> colours = {RGB(10, 10, 10), RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200),
                                           RGB(200, 200, 0)};
    HIMAGELIST list = SolidImages(colours);
    // The order is checked, unchecked, disabled checked, disabled unchecked. Index 0 is left out,
    // so a button that fell back to the first image would show a colour no state expects.
    Send(CUSTBUTTON_SETIMAGES, CustButtonImages(1, 2, 3, 4), (LPARAM)list);
    EXPECT_EQ(Send(CUSTBUTTON_GETIMAGELIST), (LRESULT)list);
    Send(CUSTBUTTON_SETIMAGES, CustButtonImages(0, 0, 0, 0), 0);  // null list: unchanged
    EXPECT_EQ(Send(CUSTBUTTON_GETIMAGELIST), (LRESULT)list);
    // left is 22 and top is 9 / 2 = 4, rounded down, so the image covers x 22 to 37 and y 4 to 18.
    const int left = (kWidth - 16) / 2, top = (kHeight - 15) / 2;
    struct State {
        int checked;
        BOOL enabled;
        COLORREF colour;
    } states[] = {{1, TRUE, colours[1]}, {0, TRUE, colours[2]}, {1, FALSE, colours[3]}, {0, FALSE, colours[4]}};
    for (const State &s : states) {
        SCOPED_TRACE(testing::Message() << "checked " << s.checked << " enabled " << s.enabled);
        Send(CUSTBUTTON_SETCHECK, s.checked);
        EnableWindow(button, s.enabled);
        EXPECT_EQ(Pixel(left, top), s.colour);
        EXPECT_EQ(Pixel(left + 15, top + 14), s.colour);
        EXPECT_EQ(Pixel(left - 1, top), menu);
        EXPECT_EQ(Pixel(left + 16, top + 14), menu);
    }
    // With the fill, the checked image moves one pixel right and down and is framed sunken.
    Send(CUSTBUTTON_SETFILLCHECKED, 1);
    Send(CUSTBUTTON_SETCHECK, 1);
    EnableWindow(button, TRUE);
    // The image now runs from (23, 5) to (38, 19). The pixel it left free shows the menu colour,
    // not the fill colour set earlier.
    EXPECT_EQ(Pixel(left, top), menu);
    EXPECT_EQ(Pixel(left + 1, top + 1), colours[1]);
    EXPECT_EQ(Pixel(left + 16, top + 15), colours[1]);
    EXPECT_EQ(Pixel(0, 0), shadow);
    DestroyWindow(button);
    ImageList_Destroy(list);
}

}  // namespace
