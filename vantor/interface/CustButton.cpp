// The "CustomButton" window class: one state record per button, a window
// procedure that hands each message to a small function.
#include "vantor/interface/CustButton.h"

#include <commctrl.h>

#include <cstdlib>
#include <cstring>

#include "vantor/core/CopyText.h"

namespace {

// The whole state of one button, allocated in WM_CREATE and freed in WM_DESTROY. It owns both
// texts and the tooltip window; the image list and the font belong to the caller and must outlive
// their use here.
struct CustButtonInfo {
    int kind;      // 0 push button, 1 check button
    int checked;   // check state; a push button's pressed look while the mouse is down over it
    int tracking;  // the button holds the mouse capture
    int hot;       // the mouse is over the button while tracked
    int down;      // the left button went down on it and is not up yet
    int fillChecked;
    HIMAGELIST imageList;
    int imageChecked, imageUnchecked, imageCheckedDisabled, imageUncheckedDisabled;
    char *text;
    char *tooltipText;
    COLORREF fillColour;
    HFONT font;
    HWND tooltip;
    COLORREF backColour;
    COLORREF textColour;
    int keepHotWhenChecked;
};

// Set by InitCustButton and used as the instance of each tooltip window.
HINSTANCE tooltipModule = nullptr;

// Null for a window that is gone, and also before WM_CREATE has stored the record or after
// WM_DESTROY has cleared it.
CustButtonInfo *GetInfo(HWND hwnd) {
    return IsWindow(hwnd) ? reinterpret_cast<CustButtonInfo *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)) : nullptr;
}

// Copies text into a caller's buffer of size characters: at most size - 1 of them,
// always terminated; a buffer of size 0 gets nothing.
void CopyOut(const char *text, WPARAM size, LPARAM buffer) {
    char *out = reinterpret_cast<char *>(buffer);
    if (!out || size == 0)
        return;
    // A size of 4 turns "Apply" into "App" plus the terminator. Size 0 has to be turned away
    // above, as size - 1 would wrap round to a huge count.
    size_t n = text ? std::strlen(text) : 0;
    if (n > size - 1)
        n = size - 1;
    if (n)
        std::memcpy(out, text, n);
    out[n] = 0;
}

void Repaint(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Sends a notification to the parent. The parent may destroy the button while it
// handles it, so callers look the record up again afterwards.
void Notify(HWND hwnd, int code, LPARAM lParam) {
    // Code 1 from a control with id 1001 (0x3E9) gives 0x000103E9.
    WPARAM wParam = ((WPARAM)(code & 0xFFFF) << 16) | (GetDlgCtrlID(hwnd) & 0xFFFF);
    SendMessageA(GetParent(hwnd), WM_COMMAND, wParam, lParam);
}

// Notifies a left-button event with the capture released meanwhile, so the
// parent may run a modal loop; the capture is taken again when still tracking.
void NotifyReleased(HWND hwnd, int code) {
    if (GetCapture() == hwnd)
        ReleaseCapture();
    Notify(hwnd, code, (LPARAM)hwnd);
    // The record is fetched afresh because the one the caller had may have been freed during the
    // notification.
    CustButtonInfo *info = GetInfo(hwnd);
    if (info && info->tracking)
        SetCapture(hwnd);
}

// Releases the capture only if this window has it, so another window's capture is not disturbed.
// hot is left alone; the caller decides about the hover look.
void StopTracking(HWND hwnd, CustButtonInfo *info) {
    if (GetCapture() == hwnd)
        ReleaseCapture();
    info->tracking = 0;
}

LRESULT CUSTBUTTON_Create(HWND hwnd, const CREATESTRUCTA *cs) {
    CustButtonInfo *info = static_cast<CustButtonInfo *>(std::calloc(1, sizeof(CustButtonInfo)));
    // Zeroed memory is the starting state: an unchecked push button without images, font or
    // tooltip.
    if (!info)
        return -1;
    // These defaults make the checked look sunken and filled until the parent changes them.
    info->fillChecked = 1;
    info->fillColour = RGB(0xC0, 0xFF, 0xC0);
    info->backColour = GetSysColor(COLOR_MENU);
    info->textColour = GetSysColor(COLOR_BTNTEXT);
    if (cs->lpszName)
        info->text = CopyText(cs->lpszName);
    // Stored last; from here on the window procedure finds the record. The -1 above makes the
    // window creation fail instead.
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, (LONG_PTR)info);
    return 0;
}

void ReleaseTooltip(CustButtonInfo *info) {
    if (info->tooltip)
        DestroyWindow(info->tooltip);
    info->tooltip = nullptr;
    std::free(info->tooltipText);
    info->tooltipText = nullptr;
}

LRESULT CUSTBUTTON_Destroy(HWND hwnd, CustButtonInfo *info) {
    // Cleared before anything is freed, so messages that arrive during or after the teardown find
    // no record and go to the default handling.
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    ReleaseTooltip(info);
    std::free(info->text);
    std::free(info);
    return 0;
}

LRESULT CUSTBUTTON_SetTooltip(HWND hwnd, CustButtonInfo *info, const char *text) {
    if (!text)
        return 0;
    // The old tooltip window is replaced rather than updated, so delays set on it are lost with
    // it.
    ReleaseTooltip(info);
    info->tooltipText = CopyText(text);
    info->tooltip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                                    CW_USEDEFAULT, CW_USEDEFAULT, hwnd, nullptr, tooltipModule, nullptr);
    if (info->tooltip) {
        TOOLINFOA tool = {};
        tool.cbSize = sizeof(tool);
        // The tool is the whole button window, named by its handle, and the tooltip subclasses the
        // button to see its mouse messages, so nothing has to be relayed by hand.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = hwnd;
        tool.uId = (UINT_PTR)hwnd;
        tool.lpszText = info->tooltipText;
        SendMessageA(info->tooltip, TTM_ADDTOOLA, 0, (LPARAM)&tool);
    }
    Repaint(hwnd);
    return 0;
}

LRESULT CUSTBUTTON_SetImages(HWND hwnd, CustButtonInfo *info, WPARAM packed, HIMAGELIST list) {
    if (!list)
        return 0;
    info->imageList = list;
    // Undoes the packing of CustButtonImages: 0x01020300 gives checked 1, unchecked 2, checked
    // disabled 3 and unchecked disabled 0. Each index has one byte, so 255 is the highest.
    info->imageChecked = (int)((packed >> 24) & 0xFF);
    info->imageUnchecked = (int)((packed >> 16) & 0xFF);
    info->imageCheckedDisabled = (int)((packed >> 8) & 0xFF);
    info->imageUncheckedDisabled = (int)(packed & 0xFF);
    Repaint(hwnd);
    return 0;
}

bool Inside(HWND hwnd, LPARAM pos) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    // The casts to short keep the sign: with the mouse captured, a position left of or above the
    // button is negative, and 0xFFFB must read as -5, not 65531.
    int x = (short)LOWORD(pos), y = (short)HIWORD(pos);
    // The right and bottom edges count as inside.
    return x >= rc.left && x <= rc.right && y >= rc.top && y <= rc.bottom;
}

// Hover works through the mouse capture: the first move over the button takes it, so that moves
// beyond the edge still arrive here and show that the mouse has left.
LRESULT CUSTBUTTON_MouseMove(HWND hwnd, CustButtonInfo *info, LPARAM pos) {
    if (!info->tracking) {
        SetCapture(hwnd);
        info->tracking = 1;
        info->hot = 1;
        Repaint(hwnd);
    }
    if (info->tracking) {
        if (!Inside(hwnd, pos)) {
            // A pressed button keeps the capture outside its area, so it can still see the release
            // or the mouse coming back.
            if (!info->down)
                StopTracking(hwnd, info);
            // A push button dragged off while pressed loses its pressed look, and gets it back
            // below when the mouse returns. With keepHotWhenChecked a checked button skips this
            // and stays hot although tracking may have ended.
            if (info->hot && !(info->keepHotWhenChecked && info->checked)) {
                info->hot = 0;
                if (info->kind == 0)
                    info->checked = 0;
                Repaint(hwnd);
            }
        } else if (!info->hot) {
            info->hot = 1;
            if (info->kind == 0)
                info->checked = 1;
            Repaint(hwnd);
        }
    }
    // Sent for each move, those outside included. It comes last because info may be invalid once
    // the parent has been told.
    Notify(hwnd, CUSTBUTTON_MOUSEMOVE, pos);
    return 0;
}

LRESULT CUSTBUTTON_LButtonDown(HWND hwnd, CustButtonInfo *info) {
    info->down = 1;
    // Only a push button changes its check state on the press; a check button waits for the
    // release.
    if (info->kind == 0)
        info->checked = 1;
    Repaint(hwnd);
    NotifyReleased(hwnd, CUSTBUTTON_LBUTTONDOWN);
    return 0;
}

// The new state is settled before the parent is notified, so CUSTBUTTON_GETCHECK asked from the
// notification gives the result of the click. A check button toggles only if the mouse is still
// over it, but the notification goes out either way.
LRESULT CUSTBUTTON_LButtonUp(HWND hwnd, CustButtonInfo *info) {
    info->down = 0;
    if (info->kind == 0)
        info->checked = 0;
    else if (info->hot)
        info->checked = !info->checked;
    // A release outside ends the tracking that the press had kept alive; a release over the button
    // leaves it on for the hover look.
    if (!info->hot)
        StopTracking(hwnd, info);
    Repaint(hwnd);
    NotifyReleased(hwnd, CUSTBUTTON_LBUTTONUP);
    return 0;
}

LRESULT CUSTBUTTON_RButton(HWND hwnd, CustButtonInfo *info, int code) {
    // The capture is given up first, so the parent can open a menu from the notification. The next
    // mouse move starts tracking again.
    if (info->tracking)
        StopTracking(hwnd, info);
    Notify(hwnd, code, (LPARAM)hwnd);
    return 0;
}

// A one-pixel frame: sunken puts the shadow on the left and top edges and white
// on the bottom and right ones; raised swaps the colours.
void DrawFrame(HDC hdc, const RECT &rc, bool sunken) {
    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HPEN old = (HPEN)SelectObject(hdc, sunken ? shadow : white);
    // LineTo leaves out its end point. On a 10 by 10 button this stroke covers the left edge from
    // y 8 up to 0 and the top edge to x 8; the second covers all of the bottom row and right
    // column, so the two meet without overlapping.
    MoveToEx(hdc, rc.left, rc.bottom - 2, nullptr);
    LineTo(hdc, rc.left, rc.top);
    LineTo(hdc, rc.right - 1, rc.top);
    SelectObject(hdc, sunken ? white : shadow);
    MoveToEx(hdc, rc.left, rc.bottom - 1, nullptr);
    LineTo(hdc, rc.right - 1, rc.bottom - 1);
    LineTo(hdc, rc.right - 1, rc.top - 1);
    // The old pen goes back before the deletes, because a pen still selected into a device context
    // must not be deleted.
    SelectObject(hdc, old);
    DeleteObject(shadow);
    DeleteObject(white);
}

// The frame the button shows when nothing else decides: sunken while pressed
// over it, raised while only one of pressed and hovered holds.
void DrawUsualFrame(HDC hdc, const RECT &rc, const CustButtonInfo *info) {
    if (info->down && info->hot)
        DrawFrame(hdc, rc, true);
    else if (info->down || info->hot)
        DrawFrame(hdc, rc, false);
}

// Halves towards minus infinity, where plain division would round towards zero: 5 gives 2, -5
// gives -3. Negative values occur when an image is larger than the button.
int FloorHalf(int v) {
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

void DrawImage(HDC hdc, const RECT &rc, const CustButtonInfo *info, int index, int shift, COLORREF background,
               bool withBackground) {
    int iw = 0, ih = 0;
    ImageList_GetIconSize(info->imageList, &iw, &ih);
    // Centres the image and then moves it by shift: 16 pixels in a width of 32 start at 8, or at 9
    // when pressed. rc is a client rectangle, so its left and top are 0 and need not be added.
    int x = FloorHalf(rc.right - rc.left - iw) + shift;
    int y = FloorHalf(rc.bottom - rc.top - ih) + shift;
    if (withBackground)
        ImageList_DrawEx(info->imageList, index, hdc, x, y, 0, 0, background, CLR_NONE, ILD_NORMAL);
    else
        ImageList_Draw(info->imageList, index, hdc, x, y, ILD_TRANSPARENT);
}

void DrawCaption(HDC hdc, RECT rc, const CustButtonInfo *info, bool pressed, COLORREF colour, COLORREF background) {
    if (!info->text)
        return;
    // Only the left and top edges move, by 1 or -1, so the centred text shifts by half of that
    // each way: about one pixel between the pressed and the normal look.
    int move = pressed ? 1 : -1;
    rc.left += move;
    rc.top += move;
    HGDIOBJ oldFont = info->font ? SelectObject(hdc, info->font) : nullptr;
    SetTextColor(hdc, colour);
    SetBkColor(hdc, background);
    SetBkMode(hdc, OPAQUE);
    DrawTextA(hdc, info->text, -1, &rc, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    if (oldFont)
        SelectObject(hdc, oldFont);
}

// Picks the look from three questions in turn: checked or not, enabled or not, image or caption.
// An image list replaces the caption altogether. A pressed push button has checked set, so it goes
// through the checked branch as well.
void Paint(HWND hwnd, HDC hdc, const CustButtonInfo *info) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    bool image = info->imageList != nullptr;
    bool downHot = info->down && info->hot;
    bool pressed = downHot || (info->checked && info->fillChecked);
    COLORREF grey = GetSysColor(COLOR_GRAYTEXT);

    if (info->checked) {
        if (info->fillChecked) {
            DrawFrame(hdc, rc, true);
            // Only the caption look is filled here, inside the one-pixel frame. With images the
            // fill colour goes behind the image in DrawImage, and a disabled button stays
            // unfilled.
            if (enabled && !image) {
                RECT inner = {rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
                HBRUSH fill = CreateSolidBrush(info->fillColour);
                FillRect(hdc, &inner, fill);
                DeleteObject(fill);
            }
        } else {
            // Without fillChecked an enabled caption button looks the same checked and unchecked;
            // with images the checked image still tells them apart.
            DrawUsualFrame(hdc, rc, info);
        }
        if (image) {
            if (enabled) {
                if (info->fillChecked)
                    DrawImage(hdc, rc, info, info->imageChecked, 1, info->fillColour, true);
                else
                    DrawImage(hdc, rc, info, info->imageChecked, downHot ? 1 : 0, 0, false);
            } else {
                DrawImage(hdc, rc, info, info->imageCheckedDisabled, info->fillChecked ? 1 : 0, 0, false);
            }
        } else if (enabled) {
            DrawCaption(hdc, rc, info, pressed, info->textColour,
                        info->fillChecked ? info->fillColour : info->backColour);
        } else {
            DrawCaption(hdc, rc, info, pressed, grey, info->backColour);
        }
    } else if (enabled) {
        DrawUsualFrame(hdc, rc, info);
        if (image)
            DrawImage(hdc, rc, info, info->imageUnchecked, downHot ? 1 : 0, 0, false);
        else
            DrawCaption(hdc, rc, info, pressed, info->textColour, info->backColour);
    } else {
        // A disabled, unchecked button gets no frame, whatever down and hot say.
        if (image)
            DrawImage(hdc, rc, info, info->imageUncheckedDisabled, 0, 0, false);
        else
            DrawCaption(hdc, rc, info, pressed, grey, info->backColour);
    }
}

LRESULT CUSTBUTTON_Paint(HWND hwnd, CustButtonInfo *info) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (hdc && info)
        Paint(hwnd, hdc, info);
    // Needed even when nothing was drawn: the BeginPaint and EndPaint pair validates the window,
    // and without it WM_PAINT would keep coming.
    EndPaint(hwnd, &ps);
    return 0;
}

LRESULT CALLBACK CUSTBUTTON_WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Handled ahead of the lookup because the record does not exist until this message has made
    // it.
    if (msg == WM_CREATE)
        return CUSTBUTTON_Create(hwnd, reinterpret_cast<const CREATESTRUCTA *>(lParam));
    CustButtonInfo *info = GetInfo(hwnd);
    if (!info) {
        // Without a record the button's own messages answer 0. The test takes SETKIND and
        // SETTIPDELAY as the lowest and highest message, so a new one has to lie between them or
        // move the bound.
        if (msg >= CUSTBUTTON_SETKIND && msg <= CUSTBUTTON_SETTIPDELAY)
            return 0;
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    switch (msg) {
        case WM_DESTROY:
            return CUSTBUTTON_Destroy(hwnd, info);
        case WM_PAINT:
            return CUSTBUTTON_Paint(hwnd, info);
        case WM_MOUSEMOVE:
            return CUSTBUTTON_MouseMove(hwnd, info, lParam);
        case WM_LBUTTONDOWN:
            return CUSTBUTTON_LButtonDown(hwnd, info);
        case WM_LBUTTONUP:
            return CUSTBUTTON_LButtonUp(hwnd, info);
        case WM_RBUTTONDOWN:
            return CUSTBUTTON_RButton(hwnd, info, CUSTBUTTON_RBUTTONDOWN);
        case WM_RBUTTONUP:
            return CUSTBUTTON_RButton(hwnd, info, CUSTBUTTON_RBUTTONUP);
        case WM_SETFONT:
            info->font = (HFONT)wParam;
            if (LOWORD(lParam))
                Repaint(hwnd);
            return 0;
        case WM_ENABLE:
            Repaint(hwnd);
            return 0;

        case CUSTBUTTON_SETKIND:
            info->kind = wParam == 1 ? 1 : 0;
            Repaint(hwnd);
            return 0;
        case CUSTBUTTON_GETKIND:
            return info->kind;
        case CUSTBUTTON_SETCHECK:
            // Stored as given, not reduced to 0 or 1, and the parent is not notified.
            info->checked = (int)wParam;
            Repaint(hwnd);
            return 0;
        case CUSTBUTTON_GETCHECK:
            return info->checked;
        case CUSTBUTTON_SETTEXT:
            if (lParam) {
                // Copied before the old caption is freed, so the new text may not be lost with the
                // old one.
                char *copy = CopyText(reinterpret_cast<const char *>(lParam));
                std::free(info->text);
                info->text = copy;
                Repaint(hwnd);
            }
            return 0;
        case CUSTBUTTON_GETTEXT:
            CopyOut(info->text, wParam, lParam);
            return 0;
        case CUSTBUTTON_SETIMAGES:
            return CUSTBUTTON_SetImages(hwnd, info, wParam, reinterpret_cast<HIMAGELIST>(lParam));
        case CUSTBUTTON_GETIMAGELIST:
            return (LRESULT)info->imageList;
        case CUSTBUTTON_SETFILLCOLOR:
            info->fillColour = (COLORREF)lParam;
            Repaint(hwnd);
            return 0;
        case CUSTBUTTON_GETFILLCOLOR:
            return info->fillColour;
        case CUSTBUTTON_SETTOOLTIP:
            return CUSTBUTTON_SetTooltip(hwnd, info, reinterpret_cast<const char *>(lParam));
        case CUSTBUTTON_GETTOOLTIP:
            CopyOut(info->tooltipText, wParam, lParam);
            return 0;
        case CUSTBUTTON_SETCOLORS:
            info->textColour = (COLORREF)wParam;
            info->backColour = (COLORREF)lParam;
            Repaint(hwnd);
            return 0;
        case CUSTBUTTON_SETFILLCHECKED:
            info->fillChecked = (int)wParam;
            Repaint(hwnd);
            return 0;
        case CUSTBUTTON_GETFILLCHECKED:
            return info->fillChecked;
        case CUSTBUTTON_SETKEEPHOT:
            info->keepHotWhenChecked = (int)wParam;
            Repaint(hwnd);
            return 0;
        case CUSTBUTTON_SETTIPDELAY:
            // Reaches only a tooltip that already exists, so this has to follow
            // CUSTBUTTON_SETTOOLTIP and be sent again after each new tooltip text.
            if (info->tooltip)
                SendMessageA(info->tooltip, TTM_SETDELAYTIME, wParam, lParam);
            return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

void InitCustButton(HINSTANCE module) {
    tooltipModule = module;
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    // A change of size repaints the whole button, since the frame and the centred content depend
    // on both dimensions.
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = CUSTBUTTON_WindowProc;
    wc.cbWndExtra = 30;
    wc.hInstance = module;
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    // A system colour is given to a window class as its index plus one; this matches the default
    // backColour behind the caption.
    wc.hbrBackground = (HBRUSH)(COLOR_MENU + 1);
    wc.lpszClassName = CUSTBUTTON_CLASS;
    RegisterClassExA(&wc);
}

int IsCustButton(HWND hwnd) {
    char name[256];
    // Zero means the call failed, as for an invalid window, and name was not filled in.
    if (!GetClassNameA(hwnd, name, sizeof(name)))
        return 0;
    return std::strcmp(name, CUSTBUTTON_CLASS) == 0 ? 1 : 0;
}
