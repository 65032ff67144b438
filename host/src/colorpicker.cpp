// The colour picker: a modeless dialog of three sliders (hue, saturation, value,
// each 0 to 255; hue runs once round the circle) and a patch showing the colour.
#include "host/colorpicker.h"

#include <commctrl.h>

#include <initializer_list>

#include "colorpicker_res.h"
#include "custcont_internal.h"
#include "host/custcont.h"

namespace {

struct HSV {
    int h, s, v;
};

// Saturation and value come out in 0 to 255, hue in 0 to 254. Blue, RGB(0, 0, 255), gives h = 4
// sixths, 4 * 42.5 = 170, with s and v both 255.
HSV ToHSV(COLORREF c) {
    int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    int max = r > g ? (r > b ? r : b) : (g > b ? g : b);
    int min = r < g ? (r < b ? r : b) : (g < b ? g : b);
    HSV out = {0, 0, max};
    // Black and greys have no hue and would divide by zero below, through max or d; they leave
    // with hue and saturation 0.
    if (max == 0 || max == min)
        return out;
    int d = max - min;
    out.s = d * 255 / max;
    float h;  // in sixths of the circle
    if (max == r)
        h = float(g - b) / d;
    else if (max == g)
        h = 2.0f + float(b - r) / d;
    else
        h = 4.0f + float(r - g) / d;
    // With red largest and blue above green the hue is negative. RGB(255, 0, 128) gives -0.50,
    // which becomes 5.50 sixths and ends as 234.
    if (h < 0.0f)
        h += 6.0f;
    // Rounding can reach 255, the same red as 0, so the remainder folds it. RGB(255, 0, 1) rounds
    // to 255 and comes out as 0.
    out.h = int(h * 255.0f / 6.0f + 0.5f) % 255;
    return out;
}

COLORREF FromHSV(HSV c) {
    if (c.s == 0)
        return RGB(c.v, c.v, c.v);
    // Hue 0 and 255 are both red; 85 and 170 are green and blue.
    float h = c.h * 6.0f / 255.0f;
    int sector = int(h);
    // Only hue 255 gets here within the slider range: it gives exactly 6 sixths, one past the last
    // sector.
    if (sector >= 6)
        sector = 0, h = 0.0f;
    float f = h - sector;
    float v = c.v, s = c.s / 255.0f;
    auto byte = [](float x) { return BYTE(x < 0.0f ? 0 : (x > 255.0f ? 255 : int(x + 0.5f))); };
    // Within a sector one channel stays at v, one at the floor p, and the third falls as q or
    // rises as t. Hue 21 at full s and v gives f = 0.494 and t = 126, so RGB(255, 126, 0).
    BYTE p = byte(v * (1.0f - s)), q = byte(v * (1.0f - s * f)), t = byte(v * (1.0f - s * (1.0f - f)));
    BYTE V = byte(v);
    switch (sector) {
        case 0:
            return RGB(V, t, p);
        case 1:
            return RGB(q, V, p);
        case 2:
            return RGB(p, V, t);
        case 3:
            return RGB(p, q, V);
        case 4:
            return RGB(t, p, V);
        default:
            return RGB(V, p, q);
    }
}

// The colour is the master value and the sliders and patch are derived from it. Once the dialog
// exists its window owns this object: WM_NCDESTROY deletes it, so a pointer held by a caller ends
// with the window.
struct COLORPICKER_INFO final : ColorPicker {
    HWND self = nullptr;
    HSVCallback *callback = nullptr;
    COLORREF colour = 0;
    // Owned here. ShowPatch replaces it and WM_NCDESTROY deletes the last one.
    HBRUSH patch = nullptr;

    void SetColor(COLORREF col, const char *title) override;
    COLORREF GetColor() override { return colour; }
    HWND GetHwnd() override { return self; }
    // DestroyWindow runs WM_NCDESTROY before it returns, which deletes this object; no member may
    // be touched after the call.
    void Destroy() override {
        if (self)
            DestroyWindow(self);
    }

    void ShowSliders();
    void ShowPatch();
    virtual ~COLORPICKER_INFO() {}
};

// Setting a trackbar's position by message sends no WM_HSCROLL, so this does not run the callback.
void COLORPICKER_INFO::ShowSliders() {
    HSV c = ToHSV(colour);
    SendDlgItemMessageA(self, IDC_CP_HUE, TBM_SETPOS, TRUE, c.h);
    SendDlgItemMessageA(self, IDC_CP_SAT, TBM_SETPOS, TRUE, c.s);
    SendDlgItemMessageA(self, IDC_CP_VAL, TBM_SETPOS, TRUE, c.v);
}

// Invalidating the patch makes it ask for its brush again through WM_CTLCOLORSTATIC, which hands
// out the new one.
void COLORPICKER_INFO::ShowPatch() {
    if (patch)
        DeleteObject(patch);
    patch = CreateSolidBrush(colour);
    InvalidateRect(GetDlgItem(self, IDC_CP_PATCH), nullptr, TRUE);
}

void COLORPICKER_INFO::SetColor(COLORREF col, const char *title) {
    // Drops the top byte, which in a COLORREF can flag a palette entry and not a plain RGB colour.
    colour = col & 0xFFFFFF;
    if (!self)
        return;
    if (title)
        SetWindowTextA(self, title);
    ShowSliders();
    ShowPatch();
}

COLORPICKER_INFO *COLORPICKER_GetInfoPtr(HWND hwnd) {
    return reinterpret_cast<COLORPICKER_INFO *>(GetWindowLongPtrA(hwnd, DWLP_USER));
}

INT_PTR COLORPICKER_InitDialog(HWND hwnd, COLORPICKER_INFO *info) {
    info->self = hwnd;
    SetWindowLongPtrA(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(info));
    // The ranges must come before ShowSliders: a trackbar starts with 0 to 100 and would clamp
    // larger positions.
    for (int id : {IDC_CP_HUE, IDC_CP_SAT, IDC_CP_VAL})
        SendDlgItemMessageA(hwnd, id, TBM_SETRANGE, TRUE, MAKELPARAM(0, 255));
    info->ShowSliders();
    info->ShowPatch();
    return TRUE;
}

// A slider moved: the colour follows it; letting the slider go finishes the change.
INT_PTR COLORPICKER_Scroll(COLORPICKER_INFO *info, WPARAM wParam) {
    HSV c;
    c.h = int(SendDlgItemMessageA(info->self, IDC_CP_HUE, TBM_GETPOS, 0, 0));
    c.s = int(SendDlgItemMessageA(info->self, IDC_CP_SAT, TBM_GETPOS, 0, 0));
    c.v = int(SendDlgItemMessageA(info->self, IDC_CP_VAL, TBM_GETPOS, 0, 0));
    bool finished = LOWORD(wParam) == TB_ENDTRACK;
    // The sliders of the colour shown already: a finishing release keeps the exact colour.
    HSV shown = ToHSV(info->colour);
    // Going through HSV loses detail: RGB(255, 1, 0) has hue 0 and would come back as RGB(255, 0,
    // 0). Only a real slider difference replaces the colour.
    if (shown.h != c.h || shown.s != c.s || shown.v != c.v)
        info->colour = FromHSV(c);
    info->ShowPatch();
    if (info->callback)
        info->callback->ColorChanged(info->colour, finished ? TRUE : FALSE);
    return TRUE;
}

INT_PTR CALLBACK COLORPICKER_DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG)
        return COLORPICKER_InitDialog(hwnd, reinterpret_cast<COLORPICKER_INFO *>(lParam));
    COLORPICKER_INFO *info = COLORPICKER_GetInfoPtr(hwnd);
    // Messages sent before WM_INITDIALOG find the slot still empty and get the default handling.
    if (!info)
        return FALSE;
    switch (msg) {
        case WM_HSCROLL:
            return COLORPICKER_Scroll(info, wParam);
        case WM_CTLCOLORSTATIC:
            if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == IDC_CP_PATCH)
                return reinterpret_cast<INT_PTR>(info->patch);
            return FALSE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                // The dialog is modeless, so it is closed with DestroyWindow; EndDialog is for
                // modal ones.
                DestroyWindow(hwnd);
                return TRUE;
            }
            return FALSE;
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return TRUE;
        case WM_DESTROY:
            // The callback still gets a live object here; the deletion waits for WM_NCDESTROY.
            if (info->callback)
                info->callback->BeingDestroyed(info);
            return TRUE;
        case WM_NCDESTROY:
            SetWindowLongPtrA(hwnd, DWLP_USER, 0);
            if (info->patch)
                DeleteObject(info->patch);
            delete info;
            return TRUE;
    }
    return FALSE;
}

}  // namespace

ColorPicker *CreateColorPicker(HWND owner, COLORREF initColor, POINT *pos, HSVCallback *callback, const char *title) {
    InitCustomControls(HostInstance());
    auto *info = new COLORPICKER_INFO;
    info->callback = callback;
    // Callback and colour must be set before the dialog is created, as WM_INITDIALOG runs inside
    // that call and reads the colour.
    info->colour = initColor & 0xFFFFFF;
    HWND hwnd = CreateDialogParamA(HostInstance(), MAKEINTRESOURCEA(IDD_COLORPICKER), owner, COLORPICKER_DialogProc,
                                   reinterpret_cast<LPARAM>(info));
    if (!hwnd) {
        delete info;
        return nullptr;
    }
    if (title)
        SetWindowTextA(hwnd, title);
    if (pos)
        SetWindowPos(hwnd, nullptr, pos->x, pos->y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    else
        CenterWindow(hwnd, owner);
    // Shows the picker without taking activation from the current window.
    ShowWindow(hwnd, SW_SHOWNA);
    return info;
}
