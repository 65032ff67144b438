// The host's main window: the main toolbar along the top, four viewports in a
// two-by-two grid below it and, on the right, the command panel: a tab control
// (Create, Modify) whose page holds the rollup window. The window is made on
// demand and is one per process. Its commands come as WM_COMMAND from the
// toolbar (and from whoever sends them): the render dialog, the render
// commands and animate mode.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "custcont_internal.h"
#include "host/custcont.h"
#include "host/control.h"
#include "host/interface.h"
#include "host/mainwnd.h"
#include "mainwnd_internal.h"

namespace {

const char kMainClass[] = "HostMainWindow";
const char kToolbarFrameClass[] = "HostToolbarFrame";
const char kPanelClass[] = "HostCommandPanel";
const char kPageClass[] = "HostCommandPage";
const int kPanelWidth = 230;
const int kViewportGap = 2;
const int kToolbarHeight = 30;
enum {
    IDC_TOOLBAR = 0,  // the frame in the main window, and the toolbar in the frame
    IDC_VIEWPORT0 = 100,
    IDC_COMMANDPANEL = 200,
    IDC_COMMANDTABS = 201,
    IDC_COMMANDPAGE = 202,
    IDC_COMMANDROLLUP = 203
};

// The position in this list is the render type itself: GetHostRenderType returns the selected
// index and SetHostRenderType selects by it. The order must therefore match the RENDER_TYPE
// values.
const char *const kRenderTypes[] = {"View", "Selected", "Region", "Blowup"};
// The position in this table is the tab's index, which PANEL_Notify uses to get from the selected
// tab to its mode.
const struct {
    const char *label;
    int mode;
} kTasks[] = {{"Create", TASK_MODE_CREATE}, {"Modify", TASK_MODE_MODIFY}};

// The window handles and state of the one main window. MAINWND_Create allocates it and the
// WM_NCDESTROY case frees it; in between the handlers and the public functions reach it through
// mainInfo.
struct MAINWND_INFO {
    HWND self = nullptr;
    HWND toolbarFrame = nullptr;
    HWND toolbar = nullptr;
    HWND renderType = nullptr;
    HWND animateButton = nullptr;
    HWND viewports[4] = {};
    int activeViewport = 3;
    HWND panel = nullptr;
    HWND tabs = nullptr;
    HWND page = nullptr;
    HWND rollupWnd = nullptr;
    IRollupWindow *rollup = nullptr;
    int taskMode = TASK_MODE_CREATE;
};

MAINWND_INFO *mainInfo = nullptr;
// Windows whose keyboard messages HostIsDialogMessage handles. The list is separate from
// MAINWND_INFO, so it works without a main window and outlives one.
std::vector<HWND> dialogWindows;

// ---- Main toolbar: a frame holding the toolbar, which holds buttons and the
// render-type list; both pass what their children report on to their parent.

LRESULT CALLBACK TOOLBAR_WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_COMMAND:
        case WM_NOTIFY:
            return SendMessageA(GetParent(hwnd), msg, wParam, lParam);
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// For a child window the menu argument carries the control id, which later arrives in the low word
// of WM_COMMAND.
HWND AddToolbarControl(HWND toolbar, const char *cls, const char *text, DWORD style, int x, int w, int h, int id) {
    HWND ctl = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, 4, w, h, toolbar,
                               reinterpret_cast<HMENU>(INT_PTR(id)), HostInstance(), nullptr);
    SendMessageA(ctl, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return ctl;
}

void MakeToolbar(MAINWND_INFO *info) {
    HINSTANCE inst = HostInstance();
    info->toolbarFrame =
        CreateWindowExA(0, kToolbarFrameClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 10, kToolbarHeight,
                        info->self, reinterpret_cast<HMENU>(INT_PTR(IDC_TOOLBAR)), inst, nullptr);
    info->toolbar = CreateWindowExA(0, CUSTTOOLBARWINDOWCLASS, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 10,
                                    kToolbarHeight, info->toolbarFrame, reinterpret_cast<HMENU>(INT_PTR(IDC_TOOLBAR)),
                                    inst, nullptr);
    AddToolbarControl(info->toolbar, "BUTTON", "Render Scene...", BS_PUSHBUTTON, 4, 96, 22, IDM_RENDER_SCENE);
    // The height of 120 of a drop-down list includes its opened part, so it may exceed the
    // toolbar's height.
    info->renderType = AddToolbarControl(info->toolbar, WC_COMBOBOXA, "", CBS_DROPDOWNLIST | WS_VSCROLL, 104, 90, 120,
                                         IDC_RENDER_TYPE);
    for (const char *name : kRenderTypes)
        SendMessageA(info->renderType, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendMessageA(info->renderType, CB_SETCURSEL, RENDER_TYPE_VIEW, 0);
    AddToolbarControl(info->toolbar, "BUTTON", "Quick Render", BS_PUSHBUTTON, 198, 86, 22, IDM_QUICK_RENDER);
    // A plain check box does not switch itself on a click. MAINWND_Command sets the mark, so the
    // button shows the actual animate mode.
    info->animateButton =
        AddToolbarControl(info->toolbar, "BUTTON", "Animate", BS_CHECKBOX | BS_PUSHLIKE, 292, 70, 22, IDM_ANIMATE);
    HWND onOff = AddToolbarControl(info->toolbar, CUSTBUTTONWINDOWCLASS, "Preview", 0, 366, 60, 22,
                                   IDM_SCENEPREVIEW_ONOFF);
    // The interface is borrowed just to set the type and must be released again.
    if (ICustButton *button = GetICustButton(onOff)) {
        button->SetType(CBT_CHECK);
        ReleaseICustButton(button);
    }
    AddToolbarControl(info->toolbar, CUSTBUTTONWINDOWCLASS, "Options...", 0, 430, 60, 22, IDM_SCENEPREVIEW_OPTIONS);
}

// ---- Command panel: the tab control, its page and the rollup window ---------------

LRESULT PAGE_Size(HWND hwnd) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    // Looked up by id because the page can be sized before its rollup window has been made.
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
    // The panel is made before the tabs, so a size message may come while there is nothing to lay
    // out yet.
    if (!mainInfo || !mainInfo->tabs)
        return 0;
    RECT rc;
    GetClientRect(hwnd, &rc);
    MoveWindow(mainInfo->tabs, 0, 0, rc.right, rc.bottom, TRUE);
    RECT inner;
    GetClientRect(mainInfo->tabs, &inner);
    // Shrinks the tab control's client area to the part below the tabs. The page is a child of the
    // tab control, so the result can be used without converting coordinates.
    TabCtrl_AdjustRect(mainInfo->tabs, FALSE, &inner);
    MoveWindow(mainInfo->page, inner.left, inner.top, inner.right - inner.left, inner.bottom - inner.top, TRUE);
    return 0;
}

LRESULT PANEL_Notify(HWND hwnd, NMHDR *hdr) {
    // Reads the selection from the control instead of the message, which lets
    // SetCommandPanelTaskMode use this path with a bare notification header.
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
    // Set before any child is made, because the handlers of the panel find their data through
    // mainInfo while creation is still under way.
    mainInfo = info;
    HINSTANCE inst = HostInstance();
    MakeToolbar(info);
    for (int i = 0; i < 4; ++i)
        info->viewports[i] = CreateViewportWindow(hwnd, i, IDC_VIEWPORT0 + i);
    info->panel = CreateWindowExA(0, kPanelClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 10, 10, hwnd,
                                  reinterpret_cast<HMENU>(INT_PTR(IDC_COMMANDPANEL)), inst, nullptr);
    info->tabs = CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0,
                                 10, 10, info->panel, reinterpret_cast<HMENU>(INT_PTR(IDC_COMMANDTABS)), inst, nullptr);
    SendMessageA(info->tabs, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    for (int i = 0; i < int(sizeof kTasks / sizeof kTasks[0]); ++i) {
        TCITEMA item = {};
        item.mask = TCIF_TEXT;
        // The structure wants a writable pointer, but inserting an item only reads the text.
        item.pszText = const_cast<char *>(kTasks[i].label);
        SendMessageA(info->tabs, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
    }
    // The control-parent style lets keyboard navigation go on into the controls inside the page.
    info->page = CreateWindowExA(WS_EX_CONTROLPARENT, kPageClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 10,
                                 10, info->tabs, reinterpret_cast<HMENU>(INT_PTR(IDC_COMMANDPAGE)), inst, nullptr);
    info->rollupWnd = CreateWindowExA(0, ROLLUPWINDOWCLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, info->page,
                                      reinterpret_cast<HMENU>(INT_PTR(IDC_COMMANDROLLUP)), inst, nullptr);
    info->rollup = GetIRollup(info->rollupWnd);
    // Returning -1 from WM_CREATE makes the system destroy the window and CreateWindowExA return
    // null. The destroy messages then free info, with rollup still null.
    if (!info->rollup)
        return -1;
    return 0;
}

// Needs the child windows to exist. For a client area of 1000 by 700 the panel takes 230, leaving
// 770 by 670 for the viewports; each is 384 by 334, the right column starts at x = 386 and the
// lower row at y = 366.
LRESULT MAINWND_Size(MAINWND_INFO *info) {
    RECT rc;
    GetClientRect(info->self, &rc);
    MoveWindow(info->toolbarFrame, 0, 0, rc.right, kToolbarHeight, TRUE);
    MoveWindow(info->toolbar, 0, 0, rc.right, kToolbarHeight, TRUE);
    // The toolbar's height and the panel's width are capped by the client area, so the panel keeps
    // a width and height of at least zero in a very small window.
    int top = std::min<int>(kToolbarHeight, rc.bottom), height = rc.bottom - top;
    int panelW = std::min<int>(kPanelWidth, rc.right);
    int viewW = rc.right - panelW;
    int cellW = (viewW - kViewportGap) / 2, cellH = (height - kViewportGap) / 2;
    for (int i = 0; i < 4; ++i) {
        int x = (i % 2) * (cellW + kViewportGap), y = top + (i / 2) * (cellH + kViewportGap);
        MoveWindow(info->viewports[i], x, y, cellW, cellH, TRUE);
    }
    MoveWindow(info->panel, viewW, top, panelW, height, TRUE);
    return 0;
}

// The host's commands. Animate mode follows the animate button.
LRESULT MAINWND_Command(MAINWND_INFO *info, WPARAM wParam) {
    switch (LOWORD(wParam)) {
        case IDM_RENDER_SCENE:
        case IDM_RENDER_SCENE_KEY:
            OpenHostRenderDialog();
            return 0;
        case IDM_ANIMATE:
            if (Animating())
                AnimateOff();
            else
                AnimateOn();
            // The mark is taken from Animating after the switch, not from the click, so the button
            // stays right even if the mode did not change.
            SendMessageA(info->animateButton, BM_SETCHECK, Animating() ? BST_CHECKED : BST_UNCHECKED, 0);
            return 0;
        case IDM_RENDER_VIEW:
            HostRenderCommand(RENDER_TYPE_VIEW);
            return 0;
        // Uses the type chosen in the toolbar's list, whereas IDM_RENDER_VIEW renders the view
        // whatever the list says.
        case IDM_QUICK_RENDER:
            HostRenderCommand(GetHostRenderType());
            return 0;
    }
    return 0;
}

// WM_DESTROY reaches a parent before its children are destroyed, so the rollup window still exists
// when its interface is released. Clearing the pointer makes GetCommandPanelRollup return null
// from then on.
void MAINWND_Destroy(MAINWND_INFO *info) {
    CloseHostRenderDialog();
    if (info->rollup)
        ReleaseIRollup(info->rollup);
    info->rollup = nullptr;
}

LRESULT CALLBACK MAINWND_WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Handled before the lookup below, since it is this message that creates the data.
    if (msg == WM_CREATE)
        return MAINWND_Create(hwnd);
    // Messages that come before WM_CREATE, or after the data is gone, get the default treatment.
    MAINWND_INFO *info = mainInfo && mainInfo->self == hwnd ? mainInfo : nullptr;
    if (!info)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
        case WM_SIZE:
            return MAINWND_Size(info);
        case WM_COMMAND:
            return MAINWND_Command(info, wParam);
        case WM_DESTROY:
            MAINWND_Destroy(info);
            return 0;
        case WM_NCDESTROY:
            // Freed at the last message and not in WM_DESTROY, because the children are destroyed
            // between the two and the panel's handlers still read mainInfo.
            delete info;
            mainInfo = nullptr;
            return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

bool RegisterOne(const char *name, WNDPROC proc, int background) {
    return RegisterHostWindowClass(name, proc, CS_HREDRAW | CS_VREDRAW, IDC_ARROW, background);
}

}  // namespace

bool RegisterToolbarClasses() {
    return RegisterOne(kToolbarFrameClass, TOOLBAR_WindowProc, COLOR_BTNFACE) &&
           RegisterOne(CUSTTOOLBARWINDOWCLASS, TOOLBAR_WindowProc, COLOR_BTNFACE);
}

HWND CreateHostMainWindow() {
    // A second call returns the existing window without showing it again.
    if (mainInfo)
        return mainInfo->self;
    // The controls and window classes must be ready before CreateWindowExA, because WM_CREATE
    // builds the children before that call returns.
    InitCustomControls(HostInstance());
    if (!RegisterOne(kMainClass, MAINWND_WindowProc, COLOR_BTNFACE) || !RegisterViewportClass() ||
        !RegisterToolbarClasses() || !RegisterOne(kPanelClass, PANEL_WindowProc, COLOR_BTNFACE) ||
        !RegisterOne(kPageClass, PAGE_WindowProc, COLOR_BTNFACE))
        return nullptr;
    HWND hwnd = CreateWindowExA(0, kMainClass, "Host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 1024, 768, nullptr,
                                nullptr, HostInstance(), nullptr);
    if (!hwnd)
        return nullptr;
    // Lays out the window and the panel before they are first shown, when the children still have
    // the placeholder sizes they were made with.
    MAINWND_Size(mainInfo);
    PANEL_Size(mainInfo->panel);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    return hwnd;
}

void DestroyHostMainWindow() {
    if (mainInfo) {
        // The window still exists during the exit notification. Whoever is notified may close it,
        // hence the second test of mainInfo before destroying it.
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

int GetHostActiveViewport() {
    return mainInfo ? mainInfo->activeViewport : 3;
}

void SetHostActiveViewport(int i) {
    // Choosing the viewport that is already active does nothing, which saves a redraw of the
    // views.
    if (!mainInfo || i < 0 || i >= 4 || i == mainInfo->activeViewport)
        return;
    mainInfo->activeViewport = i;
    Interface *ip = GetCOREInterface();
    ip->RedrawViews(ip->GetTime());
}

HWND GetHostToolbar() {
    return mainInfo ? mainInfo->toolbar : nullptr;
}

int GetHostRenderType() {
    if (!mainInfo)
        return RENDER_TYPE_VIEW;
    LRESULT sel = SendMessageA(mainInfo->renderType, CB_GETCURSEL, 0, 0);
    // Without a selection the list answers CB_ERR, which must not get out as a render type.
    return sel == CB_ERR ? RENDER_TYPE_VIEW : int(sel);
}

void SetHostRenderType(int type) {
    if (mainInfo && type >= 0 && type < int(sizeof kRenderTypes / sizeof kRenderTypes[0]))
        SendMessageA(mainInfo->renderType, CB_SETCURSEL, type, 0);
}

IRollupWindow *GetCommandPanelRollup() {
    return mainInfo ? mainInfo->rollup : nullptr;
}

// Returns the page's dialog window, which is also the handle CommandPanelDeleteRollupPage takes,
// or null if there is no panel or the page could not be added.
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
    // Positions can shift as pages come and go, so the index is looked up from the handle each
    // time; a handle the rollup does not know is ignored.
    int index = rollup->GetPanelIndex(hRollup);
    if (index >= 0)
        rollup->DeleteRollup(index, 1);
}

int GetCommandPanelTaskMode() {
    return mainInfo ? mainInfo->taskMode : TASK_MODE_CREATE;
}

// Switching the task tells the panel as a click on the task's tab does.
void SetCommandPanelTaskMode(int mode) {
    if (!mainInfo)
        return;
    // A mode without a tab changes nothing.
    for (int i = 0; i < int(sizeof kTasks / sizeof kTasks[0]); ++i) {
        if (kTasks[i].mode != mode)
            continue;
        // The tab is already in front, so there is no change to report; just the stored mode is
        // brought into line.
        if (TabCtrl_GetCurSel(mainInfo->tabs) == i) {
            mainInfo->taskMode = mode;
            continue;
        }
        TabCtrl_SetCurSel(mainInfo->tabs, i);
        // Selecting a tab by message does not send TCN_SELCHANGE, so it is made up here.
        // PANEL_Notify then reads the new selection and sets taskMode.
        NMHDR hdr = {mainInfo->tabs, UINT_PTR(IDC_COMMANDTABS), UINT(TCN_SELCHANGE)};
        SendMessageA(mainInfo->panel, WM_NOTIFY, IDC_COMMANDTABS, reinterpret_cast<LPARAM>(&hdr));
    }
}

void RegisterHostDlgWnd(HWND hDlg) {
    // Null is ignored and a window is entered once, so repeated registration is harmless and a
    // single removal suffices.
    if (hDlg && std::find(dialogWindows.begin(), dialogWindows.end(), hDlg) == dialogWindows.end())
        dialogWindows.push_back(hDlg);
}

// Returns 1 if the window was registered and 0 if it was not.
int UnRegisterHostDlgWnd(HWND hDlg) {
    auto it = std::find(dialogWindows.begin(), dialogWindows.end(), hDlg);
    if (it == dialogWindows.end())
        return 0;
    dialogWindows.erase(it);
    return 1;
}

BOOL HostIsDialogMessage(MSG *msg) {
    // Drops windows destroyed without being unregistered, so that no message is offered to a dead
    // handle.
    dialogWindows.erase(std::remove_if(dialogWindows.begin(), dialogWindows.end(), [](HWND w) { return !IsWindow(w); }),
                        dialogWindows.end());
    // Goes over a copy because a dialog's own code runs inside IsDialogMessageA and may register
    // or unregister windows, which would invalidate the iteration. The first dialog to take the
    // message ends the search, and the caller should not dispatch it again.
    for (HWND dlg : std::vector<HWND>(dialogWindows))
        if (IsDialogMessageA(dlg, msg))
            return TRUE;
    return FALSE;
}
