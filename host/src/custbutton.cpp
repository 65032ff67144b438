// The host's custom button: a push or check button showing a caption or images
// from an image list, with a highlight colour for the checked look, an optional
// tooltip, right-click notification and a drag-and-drop manager slot.
//
// Drag and drop: a left button pressed on a button whose manager offers
// something to drag (GetDragType) and moved past the system's drag distance
// starts a drag instead of a click. Released over another custom button whose
// manager takes it (OkToDrop with the source's instance), the instance is
// dropped there (Drop); released anywhere else nothing happens.
#include <windowsx.h>

#include <cstdlib>
#include <string>

#include "custcont_internal.h"
#include "host/custcont.h"

namespace {

// One record per button window. A left press sets down and hot; moving on either toggles hot or,
// once a drag starts, sets dragType for good until release. Release then ends as a click or a
// drop, and a lost capture drops the press with neither.
struct CUSTBUTTON_INFO : ControlRecord, ICustButton {
    int type = CBT_PUSH;
    // Set by SetCheck, which sends no notification, and toggled by a click when the type is
    // CBT_CHECK.
    bool checked = false;
    bool down = false;  // left button went down on it and is not up yet
    bool hot = false;   // the pointer is over it while down
    bool checkHighlight = true;
    COLORREF highlight = RGB(255, 255, 128);
    bool rightClickNotify = false;
    // Borrowed from the caller and not destroyed here, so the list must outlive its use by the
    // button. While it is set, the caption is not drawn.
    HIMAGELIST images = nullptr;
    // Indices into the image list for the raised and pressed looks, first enabled, then disabled.
    int iOutEn = 0, iInEn = 0, iOutDis = 0, iInDis = 0;
    // Zero or less in either makes drawing ask the image list for its own size.
    int imageW = 0, imageH = 0;
    // Owned: destroyed when the tooltip is switched off or the button gets WM_DESTROY.
    HWND tooltip = nullptr;
    std::string tooltipText;
    // Not owned. Null means the button neither starts a drag nor takes a drop.
    DADMgr *dad = nullptr;
    POINT downAt = {0, 0};   // where the left button went down (client coordinates)
    SClass_ID dragType = 0;  // what a drag under way carries; 0 while none is
    // Not owned, as usual with WM_SETFONT; null falls back to the stock GUI font.
    HFONT font = nullptr;

    void Redraw() {
        if (self)
            InvalidateRect(self, nullptr, FALSE);
    }
    void GetText(char *buf, int bufSize) override;
    void SetText(const char *text) override {
        if (self)
            SetWindowTextA(self, text ? text : "");
    }
    void SetImage(HIMAGELIST hImage, int outEn, int inEn, int outDis, int inDis, int w, int h) override;
    void SetType(int t) override {
        // Any value other than CBT_CHECK counts as a push button. The checked flag is left as it
        // is.
        type = t == CBT_CHECK ? CBT_CHECK : CBT_PUSH;
        Redraw();
    }
    int GetType() override { return type; }
    void SetCheck(BOOL on) override {
        checked = on != FALSE;
        Redraw();
    }
    BOOL IsChecked() override { return checked; }
    void SetCheckHighlight(BOOL on) override {
        checkHighlight = on != FALSE;
        Redraw();
    }
    void SetHighlightColor(COLORREF c) override {
        highlight = c;
        Redraw();
    }
    COLORREF GetHighlightColor() override { return highlight; }
    void SetRightClickNotify(BOOL notify) override { rightClickNotify = notify != FALSE; }
    void SetTooltip(BOOL onOff, const char *text) override;
    void SetDADMgr(DADMgr *d) override { dad = d; }
    DADMgr *GetDADMgr() override { return dad; }
    void Enable(BOOL onOff) override {
        if (self)
            EnableWindow(self, onOff);
    }
    BOOL IsEnabled() override { return self && IsWindowEnabled(self); }
    HWND GetHwnd() override { return self; }

    void DestroyTooltip();
    // Pressed look: checked, or held down with the pointer over it.
    bool LooksIn() const { return checked || (down && hot); }
};

void CUSTBUTTON_INFO::GetText(char *buf, int bufSize) {
    if (!buf || bufSize <= 0)
        return;
    // Makes the result an empty string even when the window is gone.
    buf[0] = 0;
    if (self)
        GetWindowTextA(self, buf, bufSize);
}

// Passing a null list brings the caption back.
void CUSTBUTTON_INFO::SetImage(HIMAGELIST hImage, int outEn, int inEn, int outDis, int inDis, int w, int h) {
    images = hImage;
    iOutEn = outEn, iInEn = inEn, iOutDis = outDis, iInDis = inDis;
    imageW = w, imageH = h;
    Redraw();
}

void CUSTBUTTON_INFO::DestroyTooltip() {
    if (tooltip)
        DestroyWindow(tooltip);
    tooltip = nullptr;
}

// The first call that switches it on creates the tooltip window; later ones only replace the text.
// Switching it off destroys the window, so the next text starts afresh.
void CUSTBUTTON_INFO::SetTooltip(BOOL onOff, const char *text) {
    if (!self)
        return;
    if (!onOff) {
        DestroyTooltip();
        tooltipText.clear();
        return;
    }
    // The text is copied first because lpszText below points into this string and not at the
    // caller's buffer.
    tooltipText = text ? text : "";
    TOOLINFOA ti = {};
    ti.cbSize = sizeof ti;
    // TTF_IDISHWND makes uId the button's window handle. TTF_SUBCLASS lets the tooltip watch the
    // button's mouse messages itself, so none are relayed to it here.
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = GetParent(self);
    ti.uId = reinterpret_cast<UINT_PTR>(self);
    ti.lpszText = const_cast<char *>(tooltipText.c_str());
    if (tooltip) {
        // The tool is found by hwnd and uId, so both must match what TTM_ADDTOOLA was given.
        SendMessageA(tooltip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
        return;
    }
    tooltip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, self, nullptr, HostInstance(), nullptr);
    if (tooltip)
        SendMessageA(tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

CUSTBUTTON_INFO *CUSTBUTTON_GetInfoPtr(HWND hwnd) {
    return dynamic_cast<CUSTBUTTON_INFO *>(reinterpret_cast<ControlRecord *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)));
}

LRESULT CUSTBUTTON_NCCreate(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    auto *info = new CUSTBUTTON_INFO;
    info->self = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<ControlRecord *>(info)));
    // The default handling stores the window text, which GetText and the drawing read back later.
    return DefWindowProcA(hwnd, WM_NCCREATE, wParam, lParam);  // keeps the caption
}

// Paints the edge, then the face, then either the image or the caption, covering the whole client
// area; WM_ERASEBKGND relies on that.
void CUSTBUTTON_Draw(CUSTBUTTON_INFO *info, HDC hdc) {
    RECT rc;
    GetClientRect(info->self, &rc);
    bool in = info->LooksIn();
    bool enabled = IsWindowEnabled(info->self);
    DrawEdge(hdc, &rc, in ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
    // The highlight needs an enabled, checked button. One that is merely held down keeps the plain
    // face colour.
    bool filled = info->checked && info->checkHighlight && enabled;
    HBRUSH fill = filled ? CreateSolidBrush(info->highlight) : GetSysColorBrush(COLOR_BTNFACE);
    FillRect(hdc, &rc, fill);
    // Only the brush created here is deleted; system colour brushes belong to the system.
    if (filled)
        DeleteObject(fill);
    // The content moves one pixel right and down with the pressed look.
    int shift = in ? 1 : 0;
    if (info->images) {
        // A checked but disabled button takes iInDis, since LooksIn counts the check and not only
        // the mouse.
        int index = enabled ? (in ? info->iInEn : info->iOutEn) : (in ? info->iInDis : info->iOutDis);
        int w = info->imageW, h = info->imageH;
        if (w <= 0 || h <= 0)
            ImageList_GetIconSize(info->images, &w, &h);
        // In a client area 32 wide the edge leaves 2 to 30. An image 16 wide then starts at 2 +
        // (28 - 16) / 2 = 8, or at 9 when pressed.
        int x = rc.left + ((rc.right - rc.left) - w) / 2 + shift;
        int y = rc.top + ((rc.bottom - rc.top) - h) / 2 + shift;
        ImageList_Draw(info->images, index, hdc, x, y, ILD_TRANSPARENT);
        return;
    }
    char text[256];
    GetWindowTextA(info->self, text, sizeof text);
    if (!text[0])
        return;
    OffsetRect(&rc, shift, shift);
    // The old font is selected back at the end, as the device context may belong to the caller.
    HGDIOBJ oldFont = SelectObject(hdc, info->font ? info->font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    // DT_NOPREFIX draws an ampersand as it stands instead of underlining the next letter.
    DrawTextA(hdc, text, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(hdc, oldFont);
}

LRESULT CUSTBUTTON_Paint(CUSTBUTTON_INFO *info, HDC given) {
    return PaintRecord(info, given, CUSTBUTTON_Draw);
}

// Sends WM_COMMAND in the form of a standard button and waits for the parent. The parent's handler
// can do anything to the button, so callers make this their last step.
void CUSTBUTTON_Notify(CUSTBUTTON_INFO *info, WORD code) {
    if (!info->self)
        return;
    WORD id = WORD(GetDlgCtrlID(info->self));
    SendMessageA(GetParent(info->self), WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(info->self));
}

bool CUSTBUTTON_Inside(CUSTBUTTON_INFO *info, LPARAM lParam) {
    RECT rc;
    GetClientRect(info->self, &rc);
    // The macros keep the sign: under capture the pointer can be left of or above the window, with
    // negative coordinates. PtInRect leaves out the right and bottom edges, so a width of 32
    // accepts 0 to 31.
    POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    return PtInRect(&rc, p) != FALSE;
}

LRESULT CUSTBUTTON_LButtonDown(CUSTBUTTON_INFO *info, LPARAM lParam) {
    if (!IsWindowEnabled(info->self))
        return 0;
    info->down = true;
    info->hot = true;
    info->downAt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    info->dragType = 0;
    // Capture brings the moves and the release here even when the pointer has left the button.
    SetCapture(info->self);
    info->Redraw();
    return 0;
}

// The custom button under a point of the source's client area that could take
// a drop, with the point in its own client coordinates; null for none (the
// source itself included).
CUSTBUTTON_INFO *CUSTBUTTON_DropTarget(CUSTBUTTON_INFO *info, LPARAM lParam, POINT &at) {
    POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // WindowFromPoint works in screen coordinates, so the point goes from the source's client area
    // to the screen and then into the target's.
    ClientToScreen(info->self, &p);
    HWND under = WindowFromPoint(p);
    if (!under || under == info->self)
        return nullptr;
    CUSTBUTTON_INFO *target = RecordOf<CUSTBUTTON_INFO>(under, CUSTBUTTONWINDOWCLASS);
    if (!target || !target->dad)
        return nullptr;
    ScreenToClient(under, &p);
    // Written only when a target is returned; callers must test the target before reading it.
    at = p;
    return target;
}

// Whether the target's manager takes what a drag of that type carries.
bool CUSTBUTTON_TakesDrop(CUSTBUTTON_INFO *info, CUSTBUTTON_INFO *target, POINT at, SClass_ID type,
                          ReferenceTarget *&instance) {
    // The source's manager is asked for the instance again on every check, with the point where
    // the press began and not the current one.
    instance = info->dad ? info->dad->GetInstance(info->self, info->downAt, type) : nullptr;
    return target->dad->OkToDrop(instance, info->self, target->self, at, type, FALSE) != FALSE;
}

// Runs on each move of a drag. Under capture Windows sends no WM_SETCURSOR, so the shape set here
// stays until the next move.
void CUSTBUTTON_DragCursor(CUSTBUTTON_INFO *info, LPARAM lParam) {
    POINT at;
    ReferenceTarget *instance;
    CUSTBUTTON_INFO *target = CUSTBUTTON_DropTarget(info, lParam, at);
    bool ok = target && CUSTBUTTON_TakesDrop(info, target, at, info->dragType, instance);
    SetCursor(LoadCursor(nullptr, ok ? IDC_ARROW : IDC_NO));
}

// A drag starts once the pointer has moved far enough, when the manager offers something.
bool CUSTBUTTON_StartDrag(CUSTBUTTON_INFO *info, LPARAM lParam) {
    if (!info->dad)
        return false;
    int dx = GET_X_LPARAM(lParam) - info->downAt.x, dy = GET_Y_LPARAM(lParam) - info->downAt.y;
    // Both axes must stay within the limit for the press to remain a click. With a drag width of
    // 4, a dx of 4 does not start a drag and 5 does.
    if (abs(dx) <= GetSystemMetrics(SM_CXDRAG) && abs(dy) <= GetSystemMetrics(SM_CYDRAG))
        return false;
    info->dragType = info->dad->GetDragType(info->self, info->downAt);
    // The manager offers nothing: the press can still end as a click, and the next move asks
    // again.
    if (!info->dragType)
        return false;
    // The button lifts while its content is dragged, unless it is checked.
    info->hot = false;
    info->Redraw();
    return true;
}

LRESULT CUSTBUTTON_MouseMove(CUSTBUTTON_INFO *info, LPARAM lParam) {
    if (!info->down)
        return 0;
    // Once dragType is set, StartDrag is not called again and hot is no longer tracked.
    if (info->dragType || CUSTBUTTON_StartDrag(info, lParam)) {
        CUSTBUTTON_DragCursor(info, lParam);
        return 0;
    }
    bool hot = CUSTBUTTON_Inside(info, lParam);
    // Repaints only when the pointer crosses the button's border, not on every move.
    if (hot != info->hot) {
        info->hot = hot;
        info->Redraw();
    }
    return 0;
}

// The end of a drag: a drop on the button under the pointer when it takes it.
void CUSTBUTTON_EndDrag(CUSTBUTTON_INFO *info, LPARAM lParam) {
    POINT at;
    ReferenceTarget *instance;
    CUSTBUTTON_INFO *target = CUSTBUTTON_DropTarget(info, lParam, at);
    // The type is kept in a local because the field is cleared before either manager is called.
    SClass_ID type = info->dragType;
    info->dragType = 0;
    if (!target || !CUSTBUTTON_TakesDrop(info, target, at, type, instance))
        return;
    // The window procedure guards the source's record only, so the target's gets a guard of its
    // own for the length of Drop.
    RecordGuard keep(target);
    target->dad->Drop(instance, target->self, at, type);
}

// Released over the button: a click (a check button toggles first).
LRESULT CUSTBUTTON_LButtonUp(CUSTBUTTON_INFO *info, LPARAM lParam) {
    if (!info->down)
        return 0;
    if (info->dragType) {
        // Must come before ReleaseCapture, which sends WM_CAPTURECHANGED at once. With down still
        // set, that handler would clear dragType and EndDrag would have nothing to carry.
        info->down = false;
        if (GetCapture() == info->self)
            ReleaseCapture();
        info->Redraw();
        CUSTBUTTON_EndDrag(info, lParam);
        return 0;
    }
    bool click = CUSTBUTTON_Inside(info, lParam);
    info->down = false;
    info->hot = false;
    if (GetCapture() == info->self)
        ReleaseCapture();
    // Toggled before the notification, so a parent that calls IsChecked from its handler sees the
    // new state.
    if (click && info->type == CBT_CHECK)
        info->checked = !info->checked;
    info->Redraw();
    if (click)
        CUSTBUTTON_Notify(info, BN_CLICKED);
    return 0;
}

LRESULT CUSTBUTTON_RButtonUp(CUSTBUTTON_INFO *info, LPARAM lParam) {
    // A right click during a left press is ignored, so it cannot interrupt a click or drag under
    // way.
    if (info->rightClickNotify && !info->down && IsWindowEnabled(info->self) && CUSTBUTTON_Inside(info, lParam))
        CUSTBUTTON_Notify(info, BN_RIGHTCLICK);
    return 0;
}

// Capture taken by another window cancels the press without a click or drop. After the button's
// own release down is already false, and nothing happens here.
LRESULT CUSTBUTTON_CaptureChanged(CUSTBUTTON_INFO *info) {
    if (info->down) {
        info->down = false;
        info->dragType = 0;
        info->hot = false;
        info->Redraw();
    }
    return 0;
}

LRESULT CALLBACK CUSTBUTTON_WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE)
        return CUSTBUTTON_NCCreate(hwnd, wParam, lParam);
    CUSTBUTTON_INFO *info = CUSTBUTTON_GetInfoPtr(hwnd);
    if (!info)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    RecordGuard guard(info);
    switch (msg) {
        case WM_PAINT:
            return CUSTBUTTON_Paint(info, nullptr);
        case WM_PRINTCLIENT:
            return CUSTBUTTON_Paint(info, reinterpret_cast<HDC>(wParam));
        case WM_ERASEBKGND:
            return 1;
        case WM_LBUTTONDOWN:
        // The second press of a quick pair arrives as a double click. Treating it as a plain press
        // makes two fast clicks count as two.
        case WM_LBUTTONDBLCLK:
            return CUSTBUTTON_LButtonDown(info, lParam);
        case WM_MOUSEMOVE:
            return CUSTBUTTON_MouseMove(info, lParam);
        case WM_LBUTTONUP:
            return CUSTBUTTON_LButtonUp(info, lParam);
        case WM_RBUTTONUP:
            return CUSTBUTTON_RButtonUp(info, lParam);
        case WM_CAPTURECHANGED:
            return CUSTBUTTON_CaptureChanged(info);
        case WM_SETFONT:
            info->font = reinterpret_cast<HFONT>(wParam);
            // The low word of lParam is the sender's request to repaint at once.
            if (LOWORD(lParam))
                info->Redraw();
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(info->font);
        case WM_SETTEXT: {
            LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
            // Drawing reads the window text, so the repaint follows the default handling that
            // stores it.
            info->Redraw();
            return r;
        }
        case WM_ENABLE:
            info->Redraw();
            return 0;
        case WM_DESTROY:
            info->DestroyTooltip();
            return 0;
        case WM_NCDESTROY:
            RecordWindowGone(info);
            return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

bool RegisterCustButtonClass() {
    // CS_DBLCLKS makes Windows send the double clicks handled above. The two redraw styles repaint
    // the whole button on a resize, as its edge and centred content move.
    return RegisterHostWindowClass(CUSTBUTTONWINDOWCLASS, CUSTBUTTON_WindowProc,
                                   CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS);
}

// A pointer obtained here is given back through ReleaseICustButton.
ICustButton *GetICustButton(HWND hCtrl) {
    return HoldRecordOf<CUSTBUTTON_INFO>(hCtrl, CUSTBUTTONWINDOWCLASS);
}

void ReleaseICustButton(ICustButton *icb) {
    // The cast down is unchecked: the pointer must be one that GetICustButton returned.
    if (icb)
        DropRecord(static_cast<CUSTBUTTON_INFO *>(icb));
}
