// The host's main window: four viewports in a two-by-two grid and, on the right,
// the command panel: a tab control (Create, Modify) whose page holds the rollup
// window. The window is made on demand and is one per process.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "custcont_internal.h"
#include "host/interface.h"
#include "host/mainwnd.h"
#include "host/viewexp.h"

namespace {

const char kMainClass[] = "HostMainWindow";
const char kViewportClass[] = "HostViewport";
const char kPanelClass[] = "HostCommandPanel";
const char kPageClass[] = "HostCommandPage";
const int kPanelWidth = 230;
const int kViewportGap = 2;
enum {
    IDC_VIEWPORT0 = 100,
    IDC_COMMANDPANEL = 200,
    IDC_COMMANDTABS = 201,
    IDC_COMMANDPAGE = 202,
    IDC_COMMANDROLLUP = 203
};

const char *const kViewportNames[4] = {"Top", "Front", "Left", "Perspective"};
const struct {
    const char *label;
    int mode;
} kTasks[] = {{"Create", TASK_MODE_CREATE}, {"Modify", TASK_MODE_MODIFY}};

struct MAINWND_INFO {
    HWND self = nullptr;
    HWND viewports[4] = {};
    HWND panel = nullptr;
    HWND tabs = nullptr;
    HWND page = nullptr;
    HWND rollupWnd = nullptr;
    IRollupWindow *rollup = nullptr;
    int taskMode = TASK_MODE_CREATE;
};

MAINWND_INFO *mainInfo = nullptr;
std::vector<HWND> dialogWindows;

// ---- Viewports -------------------------------------------------------------------

LRESULT VIEWPORT_Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (IsViewportPictureHidden(hwnd)) {
        EndPaint(hwnd, &ps);
        return 0;
    }
    RECT rc;
    GetClientRect(hwnd, &rc);
    HBRUSH back = CreateSolidBrush(RGB(125, 125, 125));
    FillRect(hdc, &rc, back);
    DeleteObject(back);
    char name[64];
    GetWindowTextA(hwnd, name, sizeof name);
    HGDIOBJ oldFont = SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, RGB(255, 255, 255));
    TextOutA(hdc, 4, 2, name, lstrlenA(name));
    SelectObject(hdc, oldFont);
    EndPaint(hwnd, &ps);
    return 0;
}

LRESULT CALLBACK VIEWPORT_WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT:
            return VIEWPORT_Paint(hwnd);
        case WM_ERASEBKGND:
            return 1;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// ---- Command panel: the tab control, its page and the rollup window ---------------

LRESULT PAGE_Size(HWND hwnd) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    if (HWND rollup = GetDlgItem(hwnd, IDC_COMMANDROLLUP))
        MoveWindow(rollup, 0, 0, rc.right, rc.bottom, TRUE);
    return 0;
}

LRESULT CALLBACK PAGE_WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SIZE)
        return PAGE_Size(hwnd);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT PANEL_Size(HWND hwnd) {
    if (!mainInfo || !mainInfo->tabs)
        return 0;
    RECT rc;
    GetClientRect(hwnd, &rc);
    MoveWindow(mainInfo->tabs, 0, 0, rc.right, rc.bottom, TRUE);
    RECT inner;
    GetClientRect(mainInfo->tabs, &inner);
    TabCtrl_AdjustRect(mainInfo->tabs, FALSE, &inner);
    MoveWindow(mainInfo->page, inner.left, inner.top, inner.right - inner.left, inner.bottom - inner.top, TRUE);
    return 0;
}

LRESULT PANEL_Notify(HWND hwnd, NMHDR *hdr) {
    if (mainInfo && hdr->hwndFrom == mainInfo->tabs && hdr->code == TCN_SELCHANGE) {
        int sel = TabCtrl_GetCurSel(mainInfo->tabs);
        if (sel >= 0 && sel < int(sizeof kTasks / sizeof kTasks[0]))
            mainInfo->taskMode = kTasks[sel].mode;
    }
    return 0;
}

LRESULT CALLBACK PANEL_WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_SIZE:
            return PANEL_Size(hwnd);
        case WM_NOTIFY:
            return PANEL_Notify(hwnd, reinterpret_cast<NMHDR *>(lParam));
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// ---- Main window ---------------------------------------------------------------------

LRESULT MAINWND_Create(HWND hwnd) {
    auto *info = new MAINWND_INFO;
    info->self = hwnd;
    mainInfo = info;
    HINSTANCE inst = HostInstance();
    for (int i = 0; i < 4; ++i) {
        info->viewports[i] =
            CreateWindowExA(WS_EX_CLIENTEDGE, kViewportClass, kViewportNames[i], WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                            hwnd, reinterpret_cast<HMENU>(INT_PTR(IDC_VIEWPORT0 + i)), inst, nullptr);
    }
    info->panel = CreateWindowExA(0, kPanelClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 10, 10, hwnd,
                                  reinterpret_cast<HMENU>(INT_PTR(IDC_COMMANDPANEL)), inst, nullptr);
    info->tabs = CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0,
                                 10, 10, info->panel, reinterpret_cast<HMENU>(INT_PTR(IDC_COMMANDTABS)), inst, nullptr);
    SendMessageA(info->tabs, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    for (int i = 0; i < int(sizeof kTasks / sizeof kTasks[0]); ++i) {
        TCITEMA item = {};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char *>(kTasks[i].label);
        SendMessageA(info->tabs, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
    }
    info->page = CreateWindowExA(WS_EX_CONTROLPARENT, kPageClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 10,
                                 10, info->tabs, reinterpret_cast<HMENU>(INT_PTR(IDC_COMMANDPAGE)), inst, nullptr);
    info->rollupWnd = CreateWindowExA(0, ROLLUPWINDOWCLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, info->page,
                                      reinterpret_cast<HMENU>(INT_PTR(IDC_COMMANDROLLUP)), inst, nullptr);
    info->rollup = GetIRollup(info->rollupWnd);
    if (!info->rollup)
        return -1;
    return 0;
}

LRESULT MAINWND_Size(MAINWND_INFO *info) {
    RECT rc;
    GetClientRect(info->self, &rc);
    int panelW = std::min<int>(kPanelWidth, rc.right);
    int viewW = rc.right - panelW;
    int cellW = (viewW - kViewportGap) / 2, cellH = (rc.bottom - kViewportGap) / 2;
    for (int i = 0; i < 4; ++i) {
        int x = (i % 2) * (cellW + kViewportGap), y = (i / 2) * (cellH + kViewportGap);
        MoveWindow(info->viewports[i], x, y, cellW, cellH, TRUE);
    }
    MoveWindow(info->panel, viewW, 0, panelW, rc.bottom, TRUE);
    return 0;
}

void MAINWND_Destroy(MAINWND_INFO *info) {
    if (info->rollup)
        ReleaseIRollup(info->rollup);
    info->rollup = nullptr;
}

LRESULT CALLBACK MAINWND_WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE)
        return MAINWND_Create(hwnd);
    MAINWND_INFO *info = mainInfo && mainInfo->self == hwnd ? mainInfo : nullptr;
    if (!info)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
        case WM_SIZE:
            return MAINWND_Size(info);
        case WM_DESTROY:
            MAINWND_Destroy(info);
            return 0;
        case WM_NCDESTROY:
            delete info;
            mainInfo = nullptr;
            return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

bool RegisterOne(const char *name, WNDPROC proc, int background) {
    WNDCLASSA wc = {};
    if (GetClassInfoA(HostInstance(), name, &wc))
        return true;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = proc;
    wc.hInstance = HostInstance();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(INT_PTR(background + 1));
    wc.lpszClassName = name;
    return RegisterClassA(&wc) != 0;
}

}  // namespace

HWND CreateHostMainWindow() {
    if (mainInfo)
        return mainInfo->self;
    InitCustomControls(HostInstance());
    if (!RegisterOne(kMainClass, MAINWND_WindowProc, COLOR_BTNFACE) ||
        !RegisterOne(kViewportClass, VIEWPORT_WindowProc, COLOR_BTNFACE) ||
        !RegisterOne(kPanelClass, PANEL_WindowProc, COLOR_BTNFACE) ||
        !RegisterOne(kPageClass, PAGE_WindowProc, COLOR_BTNFACE))
        return nullptr;
    HWND hwnd = CreateWindowExA(0, kMainClass, "Host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 1024, 768, nullptr,
                                nullptr, HostInstance(), nullptr);
    if (!hwnd)
        return nullptr;
    MAINWND_Size(mainInfo);
    PANEL_Size(mainInfo->panel);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    return hwnd;
}

void DestroyHostMainWindow() {
    if (mainInfo) {
        GetCOREInterface()->NotifyExit(mainInfo->self);
        if (mainInfo)
            DestroyWindow(mainInfo->self);
    }
}

HWND GetHostMainWindow() {
    return mainInfo ? mainInfo->self : nullptr;
}

HWND GetHostViewportWindow(int i) {
    return mainInfo && i >= 0 && i < 4 ? mainInfo->viewports[i] : nullptr;
}

IRollupWindow *GetCommandPanelRollup() {
    return mainInfo ? mainInfo->rollup : nullptr;
}

HWND CommandPanelAddRollupPage(HINSTANCE hInst, LPCSTR dlgTemplate, DLGPROC dlgProc, LPCSTR title, LPARAM param,
                               DWORD flags, int category) {
    IRollupWindow *rollup = GetCommandPanelRollup();
    if (!rollup)
        return nullptr;
    int index = rollup->AppendRollup(hInst, dlgTemplate, dlgProc, title, param, flags, category);
    return index < 0 ? nullptr : rollup->GetPanelDlg(index);
}

void CommandPanelDeleteRollupPage(HWND hRollup) {
    IRollupWindow *rollup = GetCommandPanelRollup();
    if (!rollup || !hRollup)
        return;
    int index = rollup->GetPanelIndex(hRollup);
    if (index >= 0)
        rollup->DeleteRollup(index, 1);
}

int GetCommandPanelTaskMode() {
    return mainInfo ? mainInfo->taskMode : TASK_MODE_CREATE;
}

void SetCommandPanelTaskMode(int mode) {
    if (!mainInfo)
        return;
    for (int i = 0; i < int(sizeof kTasks / sizeof kTasks[0]); ++i) {
        if (kTasks[i].mode == mode) {
            TabCtrl_SetCurSel(mainInfo->tabs, i);
            mainInfo->taskMode = mode;
        }
    }
}

void RegisterHostDlgWnd(HWND hDlg) {
    if (hDlg && std::find(dialogWindows.begin(), dialogWindows.end(), hDlg) == dialogWindows.end())
        dialogWindows.push_back(hDlg);
}

int UnRegisterHostDlgWnd(HWND hDlg) {
    auto it = std::find(dialogWindows.begin(), dialogWindows.end(), hDlg);
    if (it == dialogWindows.end())
        return 0;
    dialogWindows.erase(it);
    return 1;
}

BOOL HostIsDialogMessage(MSG *msg) {
    dialogWindows.erase(std::remove_if(dialogWindows.begin(), dialogWindows.end(), [](HWND w) { return !IsWindow(w); }),
                        dialogWindows.end());
    for (HWND dlg : std::vector<HWND>(dialogWindows))
        if (IsDialogMessageA(dlg, msg))
            return TRUE;
    return FALSE;
}
