#include "vantor/interface/WndHooks.h"

#include <commctrl.h>

#include <cstring>
#include <new>

#include "host/custcont.h"
#include "host/globalref.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/mainwnd.h"
#include "host/notify.h"
#include "host/renderfx.h"
#include "host/tab.h"
#include "host/viewexp.h"
#include "vantor/interface/ModifyPanel.h"
#include "vantor/interface/Parammap.h"
#include "vantor/interface/ProxyRenderer.h"

namespace {

// The host's command numbers and the properties of its windows.
const WORD kCmdRenderDialog = 40026, kCmdRenderDialogKey = 60010;
const WORD kCmdAnimate = 50024;
const WORD kCmdRender = 50030, kCmdQuickRender = 50031;
const WORD kCmdPreviewOnOff = 64177, kCmdPreviewOptions = 64179;
const int kRenderTypeList = 30104;
const int kRenderButton = 1733;
const int kRenderDialogWidth = 450;
const DWORD kRenderDialogStyle = 0x94CE0044, kRenderDialogExStyle = 0x10100;
const char kResourceModule[] = "res3.dll";
const Class_ID kEnvironmentClassID(0xEE448B23, 0);

// ---- Hook state ----------------------------------------------------------------------

struct HookState {
    HWND mainWindow = nullptr;
    WNDPROC mainPrevious = nullptr;  // set once the hooks are installed
    HWND panelWindow = nullptr;
    WNDPROC panelPrevious = nullptr;
    HWND viewport = nullptr;
    HWND renderDialog = nullptr;
    int deferredRender = 0;
    int animateToggle = 0;
    INode *remembered = nullptr;  // selected, waiting for the next redraw
};
HookState state;

HookPreviewProc previewStart = nullptr, previewStop = nullptr, previewOptions = nullptr;

void SetAnimState(int on) {
    GetParamMapManager()->setAnimState(on);
}

// Help over a window: the parameter maps answer it when one lies under the mouse.
bool HelpTaken(LPARAM lParam) {
    const HELPINFO *info = reinterpret_cast<const HELPINFO *>(lParam);
    return info && GetParamMapManager()->helpRequest(WindowFromPoint(info->MousePos)) != 0;
}

bool EndsWithNoCase(const char *text, size_t n, const char *end) {
    size_t m = std::strlen(end);
    return n >= m && _stricmp(text + n - m, end) == 0;
}

bool IsClass(HWND w, const char *name) {
    char cls[64];
    return w && GetClassNameA(w, cls, sizeof cls) && std::strcmp(cls, name) == 0;
}

// The entry of the main toolbar's render-type list, -1 without one.
int RenderTypeEntry() {
    HWND toolbar = GetMAXToolbar();
    HWND list = toolbar ? GetDlgItem(toolbar, kRenderTypeList) : nullptr;
    return list ? int(SendMessageA(list, CB_GETCURSEL, 0, 0)) : -1;
}

// A render type that needs an area picked in the viewport before it renders.
bool RenderNeedsArea() {
    int entry = RenderTypeEntry();
    return entry == 2 || entry == 3;
}

// Keeps the proxies of a wrapped render alive until their renderers are back.
class ProxyHold : public ReferenceMaker {
public:
    ~ProxyHold() override { DeleteAllRefsFromMe(); }
    ProxyRenderer *proxies[2] = {nullptr, nullptr};
    int NumRefs() override { return 2; }
    RefTargetHandle GetReference(int i) override { return i >= 0 && i < 2 ? proxies[i] : nullptr; }
    void SetReference(int i, RefTargetHandle rtarg) override {
        if (i >= 0 && i < 2)
            proxies[i] = static_cast<ProxyRenderer *>(rtarg);
    }
};

// Runs one call of a previous procedure with proxies in both renderer slots of
// the host. A slot that already holds a proxy keeps it; afterwards each slot
// that still holds the proxy put there gets back the renderer that proxy wraps.
template <class Call>
LRESULT WrappedRender(Call callPrevious) {
    Interface *ip = GetCOREInterface();
    ProxyHold hold;
    Renderer *production = ip->GetProductionRenderer(), *draft = ip->GetDraftRenderer();
    // Without memory for a proxy the slot keeps its renderer.
    if (!AsProxyRenderer(production))
        if (ProxyRenderer *proxy = new (std::nothrow) ProxyRenderer(production))
            hold.MakeRefByID(FOREVER, 0, proxy);
    if (!AsProxyRenderer(draft))
        if (ProxyRenderer *proxy = new (std::nothrow) ProxyRenderer(draft))
            hold.MakeRefByID(FOREVER, 1, proxy);
    if (hold.proxies[0])
        ip->AssignProductionRenderer(hold.proxies[0]);
    if (hold.proxies[1])
        ip->AssignDraftRenderer(hold.proxies[1]);
    LRESULT result = callPrevious();
    if (hold.proxies[0] && ip->GetProductionRenderer() == hold.proxies[0])
        ip->AssignProductionRenderer(hold.proxies[0]->GetRenderer());
    if (hold.proxies[1] && ip->GetDraftRenderer() == hold.proxies[1])
        ip->AssignDraftRenderer(hold.proxies[1]->GetRenderer());
    return result;
}

// ---- The render dialog ---------------------------------------------------------------

BOOL CALLBACK MatchRenderDialog(HWND w, LPARAM found) {
    RECT rc;
    if (!GetClientRect(w, &rc) || rc.right - rc.left != kRenderDialogWidth)
        return TRUE;
    if (DWORD(GetWindowLongA(w, GWL_STYLE)) != kRenderDialogStyle ||
        DWORD(GetWindowLongA(w, GWL_EXSTYLE)) != kRenderDialogExStyle)
        return TRUE;
    char path[MAX_PATH];
    HMODULE module = reinterpret_cast<HMODULE>(GetWindowLongPtrA(w, GWLP_HINSTANCE));
    DWORD n = module ? GetModuleFileNameA(module, path, sizeof path) : 0;
    if (n < 8 || n >= sizeof path || !EndsWithNoCase(path, n, kResourceModule))
        return TRUE;
    if (!GetDlgItem(w, kRenderButton))
        return TRUE;
    *reinterpret_cast<HWND *>(found) = w;
    return FALSE;
}

HWND FindRenderDialog() {
    HWND found = nullptr;
    EnumWindows(MatchRenderDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

LRESULT CALLBACK RenderDialogHook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_DESTROY:
            CallDefaultWndProc(hwnd, RenderDialogHook, msg, wParam, lParam);
            UnRegisterWndProc(hwnd, RenderDialogHook);
            if (state.renderDialog == hwnd)
                state.renderDialog = nullptr;
            return 0;
        case WM_HELP:
            if (HelpTaken(lParam))
                return 0;
            break;
        case WM_COMMAND:
            if (LOWORD(wParam) != kRenderButton)
                break;
            if (RenderNeedsArea()) {
                state.deferredRender = 1;
                break;
            }
            return WrappedRender([&] { return CallDefaultWndProc(hwnd, RenderDialogHook, msg, wParam, lParam); });
    }
    return CallDefaultWndProc(hwnd, RenderDialogHook, msg, wParam, lParam);
}

// ---- The viewport --------------------------------------------------------------------

// The area of a deferred render is confirmed in the viewport (its OK button or Enter).
LRESULT CALLBACK ViewportHook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    bool confirm = (msg == WM_COMMAND && wParam == 1) || (msg == WM_KEYDOWN && wParam == VK_RETURN);
    if (state.deferredRender && confirm) {
        state.deferredRender = 0;
        return WrappedRender([&] { return CallDefaultWndProc(hwnd, ViewportHook, msg, wParam, lParam); });
    }
    return CallDefaultWndProc(hwnd, ViewportHook, msg, wParam, lParam);
}

// ---- The main window -----------------------------------------------------------------

LRESULT CallMainPrevious(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (state.mainPrevious)
        return CallWindowProcA(state.mainPrevious, hwnd, msg, wParam, lParam);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT MAINHOOK_Command(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
        case kCmdRenderDialog:
        case kCmdRenderDialogKey: {
            LRESULT result = CallMainPrevious(hwnd, WM_COMMAND, wParam, lParam);
            if (!state.renderDialog || !IsWindow(state.renderDialog))
                state.renderDialog = FindRenderDialog();
            if (state.renderDialog)
                RegisterWndProc(state.renderDialog, RenderDialogHook);
            return result;
        }
        case kCmdAnimate:
            state.animateToggle = !state.animateToggle;
            SetAnimState(state.animateToggle);
            break;
        case kCmdRender:
            return WrappedRender([&] { return CallMainPrevious(hwnd, WM_COMMAND, wParam, lParam); });
        case kCmdQuickRender:
            if (RenderNeedsArea()) {
                state.deferredRender = 1;
                break;
            }
            return WrappedRender([&] { return CallMainPrevious(hwnd, WM_COMMAND, wParam, lParam); });
        case kCmdPreviewOnOff: {
            ICustButton *button = GetICustButton(reinterpret_cast<HWND>(lParam));
            if (button) {
                HookPreviewProc proc = button->IsChecked() ? previewStart : previewStop;
                ReleaseICustButton(button);
                if (proc)
                    proc();
            }
            return 0;
        }
        case kCmdPreviewOptions:
            if (previewOptions)
                previewOptions();
            return 0;
    }
    return CallMainPrevious(hwnd, WM_COMMAND, wParam, lParam);
}

LRESULT CALLBACK MainWindowHook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_COMMAND:
            return MAINHOOK_Command(hwnd, wParam, lParam);
        case WM_HELP:
            if (HelpTaken(lParam))
                return 0;
            break;
        case WM_NCDESTROY: {
            // The window is gone: a new main window gets the hooks at the next redraw.
            LRESULT result = CallMainPrevious(hwnd, msg, wParam, lParam);
            state.mainWindow = state.panelWindow = state.viewport = nullptr;
            state.mainPrevious = state.panelPrevious = nullptr;
            return result;
        }
    }
    return CallMainPrevious(hwnd, msg, wParam, lParam);
}

// ---- The command panel ---------------------------------------------------------------

LRESULT CallPanelPrevious(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (state.panelPrevious)
        return CallWindowProcA(state.panelPrevious, hwnd, msg, wParam, lParam);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// A switch of the panel's task ends the watch of the modify panel and, in
// modify mode, begins it for the first selected node.
LRESULT CALLBACK CommandPanelHook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NOTIFY && reinterpret_cast<NMHDR *>(lParam)->code == UINT(TCN_SELCHANGE)) {
        Interface *ip = GetCOREInterface();
        if (ip->GetCommandPanelTaskMode() == TASK_MODE_MODIFY)
            GetModifyPanelManager()->End();
        LRESULT result = CallPanelPrevious(hwnd, msg, wParam, lParam);
        if (ip->GetCommandPanelTaskMode() == TASK_MODE_MODIFY)
            if (INode *node = ip->GetSelNode(0))
                GetModifyPanelManager()->Begin(node);
        return result;
    }
    if (msg == WM_NCDESTROY) {
        LRESULT result = CallPanelPrevious(hwnd, msg, wParam, lParam);
        state.panelWindow = nullptr;
        state.panelPrevious = nullptr;
        return result;
    }
    return CallPanelPrevious(hwnd, msg, wParam, lParam);
}

// ---- What the library registers with the host at load --------------------------------

void InstallWindowHooks() {
    HWND main = GetHostMainWindow();
    if (!main)
        return;
    state.mainWindow = main;
    state.mainPrevious = WindowProcOf(main);
    SetWindowProc(main, MainWindowHook);
    HWND tabs = GetMAXCommandPanel();
    HWND panel = tabs ? GetParent(tabs) : nullptr;
    if (panel) {
        state.panelWindow = panel;
        state.panelPrevious = WindowProcOf(panel);
        SetWindowProc(panel, CommandPanelHook);
    }
}

// Viewport redraws: the hooks go in at the first one (and again for a new main
// window); the viewport hook follows the active viewport; a node selected
// since the last redraw begins the modify panel's watch.
class RedrawHook : public RedrawViewsCallback {
public:
    void proc(Interface *ip) override {
        if (!state.mainPrevious)
            InstallWindowHooks();
        ViewExp *view = ip->GetActiveViewport();
        HWND w = view ? view->GetHWnd() : nullptr;
        if (view)
            ip->ReleaseViewport(view);
        if (w != state.viewport) {
            if (state.viewport)
                UnRegisterWndProc(state.viewport, ViewportHook);
            state.viewport = w && RegisterWndProc(w, ViewportHook) ? w : nullptr;
        }
        if (INode *node = state.remembered) {
            state.remembered = nullptr;
            GetModifyPanelManager()->BeginIfInModifyPanel(node);
        }
    }
};

// Selection changes of scene nodes: a node selected is remembered for the next
// redraw, a node deselected ends the modify panel's watch. A remembered node
// that is deselected or deleted before that redraw is forgotten.
class SelectionWatcher : public GlobalReferenceMaker {
public:
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle hTarget, PartID &partID,
                               RefMessage message) override {
        if (!hTarget || hTarget->SuperClassID() != BASENODE_CLASS_ID)
            return REF_SUCCEED;
        INode *node = static_cast<INode *>(hTarget);
        if (message == REFMSG_NODE_SELECTION_CHANGED) {
            if (node->Selected()) {
                state.remembered = node;
            } else {
                if (state.remembered == node)
                    state.remembered = nullptr;
                GetModifyPanelManager()->End();
            }
        } else if (message == REFMSG_TARGET_DELETED && state.remembered == node) {
            state.remembered = nullptr;
        }
        return REF_SUCCEED;
    }
};

void OnSystemReset(void *, NotifyInfo *) {
    state.animateToggle = 0;
    SetAnimState(0);
}

// Registers the library's redraw callback, selection watcher and reset handler
// at load; at unload takes them back and undoes every subclass of the library
// that is still in place.
class HookInstaller {
public:
    HookInstaller() {
        // The hook table is made now, before this installer, so it is still
        // there when the installer empties it at unload.
        UnRegisterAllWndProcs();
        Interface *ip = GetCOREInterface();
        ip->RegisterRedrawViewsCallback(&redraw);
        RegisterGlobalReference(&watcher);
        RegisterNotification(OnSystemReset, nullptr, NOTIFY_SYSTEM_PRE_RESET);
    }
    ~HookInstaller() {
        GetCOREInterface()->UnRegisterRedrawViewsCallback(&redraw);
        UnRegisterGlobalReference(&watcher);
        UnRegisterNotification(OnSystemReset, nullptr);
        UnRegisterAllWndProcs();
        if (state.mainWindow && IsWindow(state.mainWindow) && WindowProcOf(state.mainWindow) == MainWindowHook)
            SetWindowProc(state.mainWindow, state.mainPrevious);
        if (state.panelWindow && IsWindow(state.panelWindow) && WindowProcOf(state.panelWindow) == CommandPanelHook)
            SetWindowProc(state.panelWindow, state.panelPrevious);
        state = HookState();
    }

private:
    RedrawHook redraw;
    SelectionWatcher watcher;
};

HookInstaller installer;

}  // namespace

int IsCustToolbar(HWND w) {
    return IsClass(w, CUSTTOOLBARWINDOWCLASS) ? 1 : 0;
}

int IsTabControl(HWND w) {
    return IsClass(w, WC_TABCONTROLA) ? 1 : 0;
}

HWND GetMAXToolbar() {
    HWND main = GetHostMainWindow();
    HWND frame = main ? GetDlgItem(main, 0) : nullptr;
    HWND toolbar = frame ? GetDlgItem(frame, 0) : nullptr;
    return IsCustToolbar(toolbar) ? toolbar : nullptr;
}

HWND GetMAXCommandPanel() {
    IRollupWindow *rollup = GetCommandPanelRollup();
    HWND w = rollup ? rollup->GetHwnd() : nullptr;
    HWND tabs = w ? GetParent(GetParent(w)) : nullptr;
    return IsTabControl(tabs) ? tabs : nullptr;
}

ReferenceTarget *GetEnvironmentNode() {
    Interface *ip = GetCOREInterface();
    for (int i = 0; i < ip->NumAtmospheric(); ++i) {
        Atmospheric *a = ip->GetAtmospheric(i);
        if (a && a->SuperClassID() == ATMOSPHERIC_CLASS_ID && a->ClassID() == kEnvironmentClassID)
            return a;
    }
    return nullptr;
}

int GetAnimateToggle() {
    return state.animateToggle;
}

int IsRenderDeferred() {
    return state.deferredRender;
}

HWND GetHookedRenderDialog() {
    return state.renderDialog;
}

void SetHookScenePreviewProcs(HookPreviewProc start, HookPreviewProc stop, HookPreviewProc openOptions) {
    previewStart = start;
    previewStop = stop;
    previewOptions = openOptions;
}
