// The colour swatch: a sunken patch of one colour.
#include <string>

#include "custcont_internal.h"
#include "host/custcont.h"

namespace {

// The window's slot holds this record through its ControlRecord base, while callers hold it
// through IColorSwatch. The two base addresses can differ, so every crossing needs a proper cast.
struct COLORSWATCH_INFO : ControlRecord, IColorSwatch {
    COLORREF colour = RGB(0, 0, 0);
    std::string title;

    COLORREF GetColor() override { return colour; }
    COLORREF SetColor(COLORREF c, int notify) override;
    COLORREF SetColor(const Color &c, int notify) override { return SetColor(COLORREF(c.toRGB()), notify); }
    void GetTitle(char *buf, int bufSize) override;
    void Enable(BOOL onOff) override {
        if (self)
            EnableWindow(self, onOff);
    }
    BOOL IsEnabled() override { return self && IsWindowEnabled(self); }
    HWND GetHwnd() override { return self; }
};

// Returns the colour held before the call. Without a window it still stores the new colour, but
// neither repaints nor notifies.
COLORREF COLORSWATCH_INFO::SetColor(COLORREF c, int notify) {
    COLORREF before = colour;
    colour = c & 0xFFFFFF;
    if (!self)
        return before;
    InvalidateRect(self, nullptr, FALSE);
    if (notify) {
        WPARAM id = WORD(GetDlgCtrlID(self));
        // The parent gets the control's id in the low word, 1 in the high word and the interface
        // pointer in lParam. SendMessageA waits for the parent, which can already read the new
        // colour.
        SendMessageA(GetParent(self), CC_COLOR_CHANGE, MAKEWPARAM(id, 1),
                     reinterpret_cast<LPARAM>(static_cast<IColorSwatch *>(this)));
    }
    return before;
}

void COLORSWATCH_INFO::GetTitle(char *buf, int bufSize) {
    if (!buf || bufSize <= 0)
        return;
    // Cuts the title to fit and always ends it with a zero: "Sky blue" in a buffer of 4 becomes
    // "Sky".
    lstrcpynA(buf, title.c_str(), bufSize);
}

// Gives null while the slot is empty, as before WM_NCCREATE, or when the record is of another
// control type.
COLORSWATCH_INFO *COLORSWATCH_GetInfoPtr(HWND hwnd) {
    return dynamic_cast<COLORSWATCH_INFO *>(reinterpret_cast<ControlRecord *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)));
}

LRESULT COLORSWATCH_NCCreate(HWND hwnd) {
    auto *info = new COLORSWATCH_INFO;
    info->self = hwnd;
    // Stored as the ControlRecord address because COLORSWATCH_GetInfoPtr reads it back as that
    // type before casting down.
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<ControlRecord *>(info)));
    return TRUE;
}

// A disabled swatch shows its colour only as a hatching over the face colour.
void COLORSWATCH_Draw(COLORSWATCH_INFO *info, HDC hdc) {
    RECT rc;
    GetClientRect(info->self, &rc);
    // BF_ADJUST shrinks rc to the inside of the edge, so the fills below leave the border intact.
    DrawEdge(hdc, &rc, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    HBRUSH brush;
    if (IsWindowEnabled(info->self)) {
        brush = CreateSolidBrush(info->colour);
    } else {
        FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNFACE));
        brush = CreateHatchBrush(HS_BDIAGONAL, info->colour);
        // A hatch brush fills the gaps between its lines with the background colour unless the
        // mode is transparent; the face colour would be lost.
        SetBkMode(hdc, TRANSPARENT);
    }
    FillRect(hdc, &rc, brush);
    DeleteObject(brush);
}

LRESULT COLORSWATCH_Paint(COLORSWATCH_INFO *info, HDC given) {
    return PaintRecord(info, given, COLORSWATCH_Draw);
}

LRESULT CALLBACK COLORSWATCH_WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE)
        return COLORSWATCH_NCCreate(hwnd);
    COLORSWATCH_INFO *info = COLORSWATCH_GetInfoPtr(hwnd);
    if (!info)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    RecordGuard guard(info);
    switch (msg) {
        case WM_PAINT:
            return COLORSWATCH_Paint(info, nullptr);
        case WM_PRINTCLIENT:
            return COLORSWATCH_Paint(info, reinterpret_cast<HDC>(wParam));
        case WM_ERASEBKGND:
            // Reports the background as erased: drawing covers the whole client area, and a
            // separate erase would flicker.
            return 1;
        case WM_ENABLE:
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_NCDESTROY:
            RecordWindowGone(info);
            return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

bool RegisterColorSwatchClass() {
    return RegisterHostWindowClass(COLORSWATCHWINDOWCLASS, COLORSWATCH_WindowProc,
                                   CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW);
}

// Each call overwrites the colour and title, without notifying the parent. A null name gives an
// empty title.
IColorSwatch *GetIColorSwatch(HWND hCtrl, COLORREF col, const char *name) {
    COLORSWATCH_INFO *info = HoldRecordOf<COLORSWATCH_INFO>(hCtrl, COLORSWATCHWINDOWCLASS);
    if (!info)
        return nullptr;
    info->SetColor(col, FALSE);
    info->title = name ? name : "";
    return info;
}

void ReleaseIColorSwatch(IColorSwatch *ics) {
    if (ics)
        DropRecord(static_cast<COLORSWATCH_INFO *>(ics));
}
