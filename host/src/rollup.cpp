// The rollup window: pages stacked from top to bottom, each a dialog under a title
// bar; a click on a title bar opens or closes its page; the window scrolls when
// the pages are taller than it.
#include <windowsx.h>

#include <string>
#include <vector>

#include "custcont_internal.h"
#include "host/rollup.h"

namespace {

const int kMargin = 3;  // between the window's sides and a page's frame
const int kTitleHeight = 16;
const int kGap = 4;    // between pages
const int kPad = 3;    // between a dialog and its frame
const int kLine = 16;  // one scroll step
// The window property under which each page keeps the window procedure it had before it was
// subclassed.
const char kPageProp[] = "HostRollupPageProc";

// One page of the stack. The two rectangles are written by Layout and read by the drawing and the
// click test, so they are only as fresh as the last layout.
struct ROLLUP_PANEL {
    HWND dlg = nullptr;
    bool open = true;
    int category = ROLLUP_CAT_STANDARD;
    RECT frame = {};  // in client coordinates, as laid out last
    RECT title = {};
};

// The state behind a rollup window. Whatever changes the pages, their open state or the scroll
// position ends in Layout, which is the one place that moves and shows the dialogs.
struct ROLLUP_INFO : ControlRecord, IRollupWindow {
    std::vector<ROLLUP_PANEL> panels;
    bool shown = true;
    int scrollPos = 0;
    int contentHeight = 0;

    int AppendRollup(HINSTANCE hInst, LPCSTR dlgTemplate, DLGPROC dlgProc, LPCSTR title, LPARAM param, DWORD flags,
                     int category) override;
    void DeleteRollup(int index, int count) override;
    int GetNumPanels() override { return int(panels.size()); }
    HWND GetPanelDlg(int index) override { return Valid(index) ? panels[index].dlg : nullptr; }
    int GetPanelIndex(HWND hDlg) override;
    BOOL IsPanelOpen(int index) override { return Valid(index) && panels[index].open; }
    void SetPanelOpen(int index, BOOL isOpen) override;
    void Show() override {
        shown = true;
        Layout();
    }
    void Hide() override {
        shown = false;
        Layout();
    }
    void Enable(BOOL onOff) override {
        if (self)
            EnableWindow(self, onOff);
    }
    HWND GetHwnd() override { return self; }

    bool Valid(int index) const { return index >= 0 && index < int(panels.size()); }
    void Layout();
    void PageGone(HWND dlg);
};

// The user data holds a ControlRecord pointer, so it has to be read back as that type before the
// cast down. Before WM_NCCREATE it is zero, and the result is null.
ROLLUP_INFO *ROLLUP_GetInfoPtr(HWND hwnd) {
    return dynamic_cast<ROLLUP_INFO *>(reinterpret_cast<ControlRecord *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)));
}

// Page dialogs are subclassed so that a new page text reaches the title bar and a
// page destroyed from outside leaves the stack.
LRESULT CALLBACK ROLLUP_PageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto previous = reinterpret_cast<WNDPROC>(GetPropA(hwnd, kPageProp));
    if (!previous)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    // This is the last message the page gets. The property and the old procedure are put back
    // first, the page's own handling runs next, and only then does the rollup drop the page and
    // close the gap.
    if (msg == WM_NCDESTROY) {
        RemovePropA(hwnd, kPageProp);
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        LRESULT r = CallWindowProcA(previous, hwnd, msg, wParam, lParam);
        if (ROLLUP_INFO *info = RecordOf<ROLLUP_INFO>(GetParent(hwnd), ROLLUPWINDOWCLASS))
            info->PageGone(hwnd);
        return r;
    }
    LRESULT r = CallWindowProcA(previous, hwnd, msg, wParam, lParam);
    // The text has been stored by now, and ROLLUP_Draw reads it from the page at each paint, so a
    // repaint of the parent is enough.
    if (msg == WM_SETTEXT)
        InvalidateRect(GetParent(hwnd), nullptr, TRUE);
    return r;
}

// Returns the new page's index, or -1 if there is no window or the dialog cannot be made. The
// index is a position in the stack and moves down when an earlier page goes, so callers that keep
// hold of a page should keep its handle.
int ROLLUP_INFO::AppendRollup(HINSTANCE hInst, LPCSTR dlgTemplate, DLGPROC dlgProc, LPCSTR title, LPARAM param,
                              DWORD flags, int category) {
    if (!self)
        return -1;
    // WM_INITDIALOG runs inside this call, before the page is in the list; until then
    // GetPanelIndex gives -1 for it and IsRollupPanelOpen gives FALSE.
    HWND dlg = CreateDialogParamA(hInst, dlgTemplate, self, dlgProc, param);
    if (!dlg)
        return -1;
    // A page lives inside the rollup window, whatever its template says.
    LONG style = GetWindowLongA(dlg, GWL_STYLE);
    // SetParent does not change the style bits, so the popup bits are exchanged for WS_CHILD by
    // hand before it is called.
    if (!(style & WS_CHILD)) {
        SetWindowLongA(dlg, GWL_STYLE, (style & ~(WS_POPUP | WS_CAPTION | WS_THICKFRAME)) | WS_CHILD);
        SetParent(dlg, self);
    }
    if (title)
        SetWindowTextA(dlg, title);
    // The property must be set before the procedure is exchanged, because ROLLUP_PageProc needs it
    // to find the dialog's own procedure.
    SetPropA(dlg, kPageProp, reinterpret_cast<HANDLE>(GetWindowLongPtrA(dlg, GWLP_WNDPROC)));
    SetWindowLongPtrA(dlg, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ROLLUP_PageProc));
    ROLLUP_PANEL panel;
    panel.dlg = dlg;
    panel.open = !(flags & APPENDROLL_CLOSED);
    panel.category = category;
    panels.push_back(panel);
    Layout();
    return int(panels.size()) - 1;
}

void ROLLUP_INFO::DeleteRollup(int index, int count) {
    // The handles are gathered first because each destroyed page leaves the list at once and moves
    // the rest. Deleting pages 1 and 2 of four by index would remove 1 and then the former 3.
    // Indices outside the list are skipped.
    std::vector<HWND> doomed;
    for (int i = index; i < index + count; ++i)
        if (Valid(i))
            doomed.push_back(panels[i].dlg);
    for (HWND dlg : doomed)
        DestroyWindow(dlg);  // the page leaves the stack at WM_NCDESTROY
}

int ROLLUP_INFO::GetPanelIndex(HWND hDlg) {
    for (size_t i = 0; i < panels.size(); ++i)
        if (panels[i].dlg == hDlg)
            return int(i);
    return -1;
}

void ROLLUP_INFO::SetPanelOpen(int index, BOOL isOpen) {
    // Any nonzero value counts as open, and a page already in the wanted state causes no new
    // layout.
    if (!Valid(index) || panels[index].open == (isOpen != FALSE))
        return;
    panels[index].open = isOpen != FALSE;
    Layout();
}

void ROLLUP_INFO::PageGone(HWND dlg) {
    int index = GetPanelIndex(dlg);
    // When the whole window is destroyed, WM_DESTROY has emptied the list before the pages go, so
    // they are not found here and no layout runs for each of them.
    if (index < 0)
        return;
    panels.erase(panels.begin() + index);
    Layout();
}

// Measures the pages, settles the scroll position and then places everything. It reads the
// dialogs' current sizes each time, so a page that has been resized is picked up at the next
// layout.
void ROLLUP_INFO::Layout() {
    if (!self)
        return;
    RECT client;
    GetClientRect(self, &client);
    int width = client.right - client.left;
    int viewHeight = client.bottom - client.top;
    // First the height of everything, then the scroll position, then the places.
    int total = kMargin;
    if (shown) {
        for (ROLLUP_PANEL &p : panels) {
            RECT r;
            GetWindowRect(p.dlg, &r);
            // A closed page takes 16 + 2 for its title bar and frame and 4 for the gap. Three
            // closed pages with the top margin make 3 + 3 * 22 = 69.
            int h = kTitleHeight + 2;
            if (p.open)
                h += (r.bottom - r.top) + 2 * kPad;
            total += h + kGap;
        }
    }
    contentHeight = total;
    // Callers may store any scroll position, since it is brought into range here. This also pulls
    // the view back when a page closes and the content becomes shorter.
    int maxPos = contentHeight > viewHeight ? contentHeight - viewHeight : 0;
    if (scrollPos > maxPos)
        scrollPos = maxPos;
    if (scrollPos < 0)
        scrollPos = 0;
    SCROLLINFO si = {};
    si.cbSize = sizeof si;
    // SIF_DISABLENOSCROLL grays the bar out instead of removing it when everything fits, so the
    // client width does not change with the content.
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    // The range is inclusive and the bar stops one page before its end. With content of 500 and a
    // view of 200, nMax is 499 and the last position 499 - 200 + 1 = 300, the same as maxPos.
    si.nMax = contentHeight > 0 ? contentHeight - 1 : 0;
    si.nPage = UINT(viewHeight > 0 ? viewHeight : 0);
    si.nPos = scrollPos;
    SetScrollInfo(self, SB_VERT, &si, TRUE);

    // Scrolling is part of the coordinates: pages above the view get negative places, and the
    // stored rectangles can be compared with mouse positions directly.
    int y = kMargin - scrollPos;
    for (ROLLUP_PANEL &p : panels) {
        RECT r;
        GetWindowRect(p.dlg, &r);
        int dlgW = r.right - r.left, dlgH = r.bottom - r.top;
        p.frame = {kMargin, y, width - kMargin, y + kTitleHeight + 2};
        p.title = {kMargin + 1, y + 1, width - kMargin - 1, y + 1 + kTitleHeight};
        int dlgX = (width - dlgW) / 2;
        // A dialog is centered, but one too wide for the window is held at the left edge. At a
        // width of 200, a dialog of 180 starts at 10, while one of 210 would start at -5 and is
        // put at 4.
        if (dlgX < kMargin + 1)
            dlgX = kMargin + 1;
        int dlgY = p.title.bottom + kPad;
        if (p.open)
            p.frame.bottom = dlgY + dlgH + kPad;
        SetWindowPos(p.dlg, nullptr, dlgX, dlgY, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // SW_SHOWNA shows a page without activating it, so a layout does not move the focus.
        ShowWindow(p.dlg, shown && p.open ? SW_SHOWNA : SW_HIDE);
        if (shown)
            y = p.frame.bottom + kGap;
    }
    InvalidateRect(self, nullptr, TRUE);
}

LRESULT ROLLUP_NCCreate(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    auto *info = new ROLLUP_INFO;
    info->self = hwnd;
    // The record has two bases, so the pointer is converted to ControlRecord before it is stored;
    // ROLLUP_GetInfoPtr reads back exactly that type.
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<ControlRecord *>(info)));
    // The pages take part in the dialog keyboard interface; the scroll bar is always there.
    auto *cs = reinterpret_cast<CREATESTRUCTA *>(lParam);
    SetWindowLongA(hwnd, GWL_EXSTYLE, cs->dwExStyle | WS_EX_CONTROLPARENT);
    SetWindowLongA(hwnd, GWL_STYLE, cs->style | WS_VSCROLL | WS_CLIPCHILDREN);
    return DefWindowProcA(hwnd, WM_NCCREATE, wParam, lParam);
}

void ROLLUP_Draw(ROLLUP_INFO *info, HDC hdc) {
    if (!info->shown)
        return;
    HGDIOBJ oldFont = SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    for (ROLLUP_PANEL &p : info->panels) {
        RECT frame = p.frame;
        DrawEdge(hdc, &frame, EDGE_ETCHED, BF_RECT);
        RECT title = p.title;
        FillRect(hdc, &title, GetSysColorBrush(COLOR_BTNSHADOW));
        DrawEdge(hdc, &title, BDR_RAISEDINNER, BF_RECT);
        char text[256];
        // The title is the page's own window text, cut to 255 characters by the buffer.
        GetWindowTextA(p.dlg, text, sizeof text);
        RECT sign = title;
        sign.left += 4;
        DrawTextA(hdc, p.open ? "-" : "+", 1, &sign, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        // DT_NOPREFIX draws an ampersand in a title as it stands, and a title too long for the bar
        // ends in an ellipsis.
        DrawTextA(hdc, text, -1, &title, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    SelectObject(hdc, oldFont);
}

LRESULT ROLLUP_Paint(ROLLUP_INFO *info, HDC given) {
    return PaintRecord(info, given, ROLLUP_Draw);
}

LRESULT ROLLUP_LButtonDown(ROLLUP_INFO *info, LPARAM lParam) {
    if (!info->shown)
        return 0;
    POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    for (size_t i = 0; i < info->panels.size(); ++i) {
        if (PtInRect(&info->panels[i].title, p)) {
            // The search ends here because the new layout has moved the title bars; going on could
            // match the same click against another page.
            info->SetPanelOpen(int(i), !info->panels[i].open);
            return 0;
        }
    }
    return 0;
}

// The position may lie outside the range; Layout clamps it.
void ROLLUP_ScrollTo(ROLLUP_INFO *info, int pos) {
    info->scrollPos = pos;
    info->Layout();
}

LRESULT ROLLUP_VScroll(ROLLUP_INFO *info, WPARAM wParam) {
    SCROLLINFO si = {};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(info->self, SB_VERT, &si);
    int pos = info->scrollPos;
    switch (LOWORD(wParam)) {
        case SB_LINEUP:
            pos -= kLine;
            break;
        case SB_LINEDOWN:
            pos += kLine;
            break;
        case SB_PAGEUP:
            // nPage is the view height that Layout stored, so a page step moves by one full view.
            pos -= int(si.nPage);
            break;
        case SB_PAGEDOWN:
            pos += int(si.nPage);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            // nTrackPos has the full 32 bits, while the position in wParam has only 16.
            pos = si.nTrackPos;
            break;
        case SB_TOP:
            pos = 0;
            break;
        case SB_BOTTOM:
            // Past the last valid position on purpose; the clamp in Layout turns it into the
            // bottom.
            pos = info->contentHeight;
            break;
        default:
            return 0;
    }
    ROLLUP_ScrollTo(info, pos);
    return 0;
}

LRESULT ROLLUP_MouseWheel(ROLLUP_INFO *info, WPARAM wParam) {
    // Turning the wheel away from the user is positive and scrolls up. A delta of -240 is two
    // notches toward the user and moves the view down by 2 * 3 * 16 = 96 pixels.
    int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
    ROLLUP_ScrollTo(info, info->scrollPos - notches * 3 * kLine);
    return 0;
}

LRESULT CALLBACK ROLLUP_WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE)
        return ROLLUP_NCCreate(hwnd, wParam, lParam);
    // Messages that arrive before WM_NCCREATE find no record and get the default handling.
    ROLLUP_INFO *info = ROLLUP_GetInfoPtr(hwnd);
    if (!info)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    RecordGuard guard(info);
    switch (msg) {
        case WM_PAINT:
            return ROLLUP_Paint(info, nullptr);
        case WM_PRINTCLIENT:
            return ROLLUP_Paint(info, reinterpret_cast<HDC>(wParam));
        case WM_SIZE:
            info->Layout();
            return 0;
        case WM_LBUTTONDOWN:
            return ROLLUP_LButtonDown(info, lParam);
        case WM_VSCROLL:
            return ROLLUP_VScroll(info, wParam);
        case WM_MOUSEWHEEL:
            return ROLLUP_MouseWheel(info, wParam);
        case WM_DESTROY:
            info->panels.clear();  // the pages go with the window
            return 0;
        case WM_NCDESTROY:
            RecordWindowGone(info);
            return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

bool RegisterRollupClass() {
    // The redraw styles repaint the whole window on a change of size, which the frames and
    // centered titles need as they depend on the width.
    return RegisterHostWindowClass(ROLLUPWINDOWCLASS, ROLLUP_WindowProc, CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW);
}

IRollupWindow *GetIRollup(HWND hCtrl) {
    return HoldRecordOf<ROLLUP_INFO>(hCtrl, ROLLUPWINDOWCLASS);
}

void ReleaseIRollup(IRollupWindow *irw) {
    // The interface is the second base of the record, so the cast adjusts the pointer; only a
    // pointer that came from GetIRollup may be passed in.
    if (irw)
        DropRecord(static_cast<ROLLUP_INFO *>(irw));
}

// Takes the page's dialog handle and finds the rollup through its parent. A window that is not a
// page gets index -1, which IsPanelOpen answers with FALSE.
BOOL IsRollupPanelOpen(HWND hDlg) {
    if (!hDlg)
        return FALSE;
    ROLLUP_INFO *info = RecordOf<ROLLUP_INFO>(GetParent(hDlg), ROLLUPWINDOWCLASS);
    if (!info)
        return FALSE;
    return info->IsPanelOpen(info->GetPanelIndex(hDlg));
}
