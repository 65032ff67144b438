// The custom edit field: the platform's one-line edit control that also tells its
// parent about Enter and hands typed numbers to a linked spinner.
#include <cmath>
#include <cstdio>

#include "custcont_internal.h"
#include "host/custcont.h"

namespace {

// The platform edit control's own procedure, set by RegisterCustEditClass before the class exists;
// every message not fully handled here goes on to it.
WNDPROC editWindowProc = nullptr;

// One field's state, which is also the ICustEdit handed to callers. Once the window is gone self
// is null, and each method then does nothing or answers empty, zero or false.
struct CUSTEDIT_INFO : ControlRecord, ICustEdit {
    HWND spinner = nullptr;

    void GetText(char *buf, int bufSize) override;
    void SetText(const char *text) override;
    void SetText(int i) override;
    void SetText(float f, int precision) override;
    int GetInt(BOOL *valid) override;
    float GetFloat(BOOL *valid) override;
    void Enable(BOOL onOff) override {
        if (self)
            EnableWindow(self, onOff);
    }
    BOOL IsEnabled() override { return self && IsWindowEnabled(self); }
    HWND GetHwnd() override { return self; }

    double Read(BOOL *valid);
};

void CUSTEDIT_INFO::GetText(char *buf, int bufSize) {
    if (!buf || bufSize <= 0)
        return;
    // Terminated first, so the caller gets an empty string when the window is gone.
    buf[0] = 0;
    if (self)
        GetWindowTextA(self, buf, bufSize);
}

void CUSTEDIT_INFO::SetText(const char *text) {
    if (self)
        SetWindowTextA(self, text ? text : "");
}

void CUSTEDIT_INFO::SetText(int i) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", i);
    SetText(text);
}

void CUSTEDIT_INFO::SetText(float f, int precision) {
    char text[64];
    // The precision is held to 0 through 9, so -2 prints no decimals and 12 prints nine.
    std::snprintf(text, sizeof text, "%.*f", precision < 0 ? 0 : (precision > 9 ? 9 : precision), f);
    SetText(text);
}

// Both number getters come through here. Text that is no number gives 0.0, so only valid tells it
// from a typed 0; valid may be null.
double CUSTEDIT_INFO::Read(BOOL *valid) {
    char text[128];
    GetText(text, sizeof text);
    double v = 0.0;
    bool ok = ParseNumber(text, v);
    if (valid)
        *valid = ok;
    return ok ? v : 0.0;
}

int CUSTEDIT_INFO::GetInt(BOOL *valid) {
    double v = Read(valid);
    // Checked before rounding, since a value outside int's range cannot be converted. In range it
    // rounds to the nearest, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (v > 2147483647.0 || v < -2147483648.0) {
        if (valid)
            *valid = FALSE;
        return 0;
    }
    return int(std::lround(v));
}

float CUSTEDIT_INFO::GetFloat(BOOL *valid) {
    return float(Read(valid));
}

CUSTEDIT_INFO *CUSTEDIT_GetInfoPtr(HWND hwnd) {
    return dynamic_cast<CUSTEDIT_INFO *>(reinterpret_cast<ControlRecord *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)));
}

LRESULT CUSTEDIT_NCCreate(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    auto *info = new CUSTEDIT_INFO;
    info->self = hwnd;
    // Stored as the ControlRecord base, because the record has two bases and every reader casts
    // the user data back to exactly that type before its dynamic_cast.
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<ControlRecord *>(info)));
    // Templates name the class with few styles: the field scrolls its text and has a
    // sunken frame unless it asks for a border of its own.
    auto *cs = reinterpret_cast<CREATESTRUCTA *>(lParam);
    cs->style |= ES_AUTOHSCROLL;
    // The window already has its styles at this point, so changing the creation structure alone
    // would not reach it; both are kept the same.
    SetWindowLongA(hwnd, GWL_STYLE, cs->style);
    if (!(cs->style & WS_BORDER)) {
        cs->dwExStyle |= WS_EX_CLIENTEDGE;
        SetWindowLongA(hwnd, GWL_EXSTYLE, cs->dwExStyle);
    }
    return CallWindowProcA(editWindowProc, hwnd, WM_NCCREATE, wParam, lParam);
}

// Enter goes to the field, not to the dialog's default button.
LRESULT CUSTEDIT_GetDlgCode(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    LRESULT code = CallWindowProcA(editWindowProc, hwnd, WM_GETDLGCODE, wParam, lParam);
    auto *msg = reinterpret_cast<MSG *>(lParam);
    // lParam is null when the dialog asks in general, and carries a message when it asks about one
    // key; only Enter is claimed, so Tab and Escape keep their dialog meaning.
    if (msg && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) && msg->wParam == VK_RETURN)
        code |= DLGC_WANTMESSAGE;
    return code;
}

LRESULT CUSTEDIT_Enter(CUSTEDIT_INFO *info) {
    // The spinner takes the text before the parent is told, so a parent that asks the spinner
    // while handling the message finds the new value.
    if (info->spinner)
        SpinnerTakeEditText(info->spinner);
    if (info->self) {
        SendMessageA(GetParent(info->self), WM_CUSTEDIT_ENTER, WPARAM(WORD(GetDlgCtrlID(info->self))),
                     reinterpret_cast<LPARAM>(info->self));
    }
    // Tested again because the parent may have destroyed the window while handling the message.
    // The guard in the window procedure keeps info itself valid until then.
    if (info->self)
        SendMessageA(info->self, EM_SETSEL, 0, -1);
    return 0;
}

void CUSTEDIT_KillFocus(CUSTEDIT_INFO *info) {
    // Only text the user has changed is handed over, so tabbing through the field leaves the
    // spinner's value alone. The flag is cleared first, so the same edit is not taken twice.
    if (info->spinner && SendMessageA(info->self, EM_GETMODIFY, 0, 0)) {
        SendMessageA(info->self, EM_SETMODIFY, FALSE, 0);
        SpinnerTakeEditText(info->spinner);
    }
}

LRESULT CALLBACK CUSTEDIT_WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE)
        return CUSTEDIT_NCCreate(hwnd, wParam, lParam);
    CUSTEDIT_INFO *info = CUSTEDIT_GetInfoPtr(hwnd);
    // No record exists before WM_NCCREATE or after WM_NCDESTROY, and such messages go straight to
    // the edit control.
    if (!info)
        return CallWindowProcA(editWindowProc, hwnd, msg, wParam, lParam);
    RecordGuard guard(info);
    switch (msg) {
        case WM_GETDLGCODE:
            return CUSTEDIT_GetDlgCode(hwnd, wParam, lParam);
        case WM_KEYDOWN:
            if (wParam == VK_RETURN)
                return CUSTEDIT_Enter(info);
            break;
        case WM_CHAR:
            if (wParam == '\r' || wParam == '\n')
                return 0;  // taken at WM_KEYDOWN; no beep
            break;
        case WM_KILLFOCUS:
            CUSTEDIT_KillFocus(info);
            break;
        case WM_NCDESTROY: {
            // The edit control finishes first, while the record is still attached. With no outside
            // holder the guard's count is 1, so RecordWindowGone only detaches the record; the
            // guard then drops the count to 0 and deletes it.
            LRESULT r = CallWindowProcA(editWindowProc, hwnd, msg, wParam, lParam);
            RecordWindowGone(info);
            return r;
        }
    }
    return CallWindowProcA(editWindowProc, hwnd, msg, wParam, lParam);
}

}  // namespace

bool RegisterCustEditClass() {
    WNDCLASSA wc = {};
    // Returning here also keeps editWindowProc as it was set by the first registration.
    if (GetClassInfoA(HostInstance(), CUSTEDITWINDOWCLASS, &wc))
        return true;
    // The class is a copy of the platform's, altered below. Its extra window bytes must stay as
    // they are, since the original procedure keeps its own data there.
    if (!GetClassInfoA(nullptr, "EDIT", &wc))
        return false;
    editWindowProc = wc.lpfnWndProc;
    wc.style |= CS_GLOBALCLASS;
    wc.lpfnWndProc = CUSTEDIT_WindowProc;
    wc.hInstance = HostInstance();
    wc.lpszClassName = CUSTEDITWINDOWCLASS;
    return RegisterClassA(&wc) != 0;
}

void CustEditSetSpinner(HWND edit, HWND spinner) {
    CUSTEDIT_INFO *info = RecordOf<CUSTEDIT_INFO>(edit, CUSTEDITWINDOWCLASS);
    if (info)
        info->spinner = spinner;
}

ICustEdit *GetICustEdit(HWND hCtrl) {
    // Adds a holder, so each non-null answer needs one ReleaseICustEdit; until then the record
    // outlives its window.
    return HoldRecordOf<CUSTEDIT_INFO>(hCtrl, CUSTEDITWINDOWCLASS);
}

void ReleaseICustEdit(ICustEdit *ice) {
    // The cast steps from the interface base back to the whole record, whose address may differ.
    if (ice)
        DropRecord(static_cast<CUSTEDIT_INFO *>(ice));
}
