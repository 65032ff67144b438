// The render dialog and the render command. The dialog is a modeless window
// made from a template of the host's resource module; it sets the render size
// and starts the render command, which renders the active viewport's view with
// the current renderer into the render output.
#include <windows.h>

#include <string>

#include "../res/res3_res.h"
#include "custcont_internal.h"
#include "host/bitmap.h"
#include "host/interface.h"
#include "host/mainwnd.h"
#include "host/render.h"
#include "host/viewexp.h"
#include "mainwnd_internal.h"

namespace {

// The dialog's client area is this wide whatever its font.
const int kRenderDialogWidth = 450;

HMODULE resourceModule = nullptr;
HWND renderDialog = nullptr;
Bitmap *renderOutput = nullptr;

// Loads the module from the folder of the host's own module and keeps it for later calls. A failed
// load leaves the handle null, so the next call tries again.
HMODULE ResourceModule() {
    if (resourceModule)
        return resourceModule;
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(HostInstance(), path, MAX_PATH);
    // A result of MAX_PATH means the path was cut short, so it is treated like a failure and gives
    // an empty folder.
    std::string folder(path, n < MAX_PATH ? n : 0);
    size_t slash = folder.find_last_of("\\/");
    // The slash is kept so that the module name can be appended directly.
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    resourceModule = LoadLibraryA((folder + HOST_RESOURCE_MODULE).c_str());
    return resourceModule;
}

RendType RendTypeOf(int renderType) {
    switch (renderType) {
        case RENDER_TYPE_SELECTED:
            return RENDTYPE_SELECT;
        case RENDER_TYPE_REGION:
            return RENDTYPE_REGION;
        case RENDER_TYPE_BLOWUP:
            return RENDTYPE_BLOWUP;
    }
    return RENDTYPE_NORMAL;
}

// The render output at the render size; a region render keeps what lies outside its area.
Bitmap *Output(int w, int h) {
    // A bitmap of the right size is used again with its old pixels, which is what a region render
    // relies on. A change of size deletes it, so pointers to the earlier output must not be kept
    // across renders. The result is null if the bitmap cannot be made.
    if (renderOutput && (renderOutput->Width() != w || renderOutput->Height() != h)) {
        renderOutput->DeleteThis();
        renderOutput = nullptr;
    }
    if (!renderOutput) {
        BitmapInfo bi;
        bi.SetWidth(w);
        bi.SetHeight(h);
        bi.SetType(BMM_TRUE_64);
        renderOutput = TheManager->Create(bi);
    }
    return renderOutput;
}

INT_PTR RENDERDLG_Init(HWND hwnd) {
    Interface *ip = GetCOREInterface();
    SetDlgItemInt(hwnd, IDC_RENDER_WIDTH, ip->GetRendWidth(), FALSE);
    SetDlgItemInt(hwnd, IDC_RENDER_HEIGHT, ip->GetRendHeight(), FALSE);
    RECT window, client;
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    // Window width less client width is what the borders take. A window of 316 with a client area
    // of 310 has 6 of border, so it becomes 456 wide and its client area 450. This comes before
    // the centering, which needs the final size.
    int w = window.right - window.left - client.right + kRenderDialogWidth;
    SetWindowPos(hwnd, nullptr, 0, 0, w, window.bottom - window.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow(hwnd, GetParent(hwnd));
    RegisterHostDlgWnd(hwnd);
    return TRUE;
}

// The render button: the size typed becomes the render size, then the render command runs.
INT_PTR RENDERDLG_Render(HWND hwnd) {
    Interface *ip = GetCOREInterface();
    BOOL ok = FALSE;
    // An empty or unreadable field clears `ok`, and then the stored size stays. A number too large
    // for an int turns negative in the cast and is dropped by SetRendWidth.
    UINT w = GetDlgItemInt(hwnd, IDC_RENDER_WIDTH, &ok, FALSE);
    if (ok && w > 0)
        ip->SetRendWidth(int(w));
    UINT h = GetDlgItemInt(hwnd, IDC_RENDER_HEIGHT, &ok, FALSE);
    if (ok && h > 0)
        ip->SetRendHeight(int(h));
    HostRenderCommand(GetHostRenderType());
    return TRUE;
}

INT_PTR CALLBACK RENDERDLG_DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            return RENDERDLG_Init(hwnd);
        case WM_COMMAND:
            if (LOWORD(wParam) == IDC_RENDER_GO)
                return RENDERDLG_Render(hwnd);
            if (LOWORD(wParam) == IDCANCEL) {
                // The dialog is modeless, so it is ended with DestroyWindow and not with
                // EndDialog.
                DestroyWindow(hwnd);
                return TRUE;
            }
            return FALSE;
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return TRUE;
        case WM_DESTROY:
            // Each way of closing passes through here, so this is where the registration from
            // RENDERDLG_Init is undone and the handle cleared; the next open then makes a new
            // dialog.
            UnRegisterHostDlgWnd(hwnd);
            if (renderDialog == hwnd)
                renderDialog = nullptr;
            return FALSE;
    }
    return FALSE;
}

}  // namespace

// At most one dialog exists: a second call brings the open one to the front. The result is null
// without a main window or without the resource module.
HWND OpenHostRenderDialog() {
    if (renderDialog) {
        SetForegroundWindow(renderDialog);
        return renderDialog;
    }
    HWND main = GetHostMainWindow();
    HMODULE module = main ? ResourceModule() : nullptr;
    if (!module)
        return nullptr;
    renderDialog = CreateDialogParamA(module, MAKEINTRESOURCEA(IDD_RENDER_DIALOG), main, RENDERDLG_DialogProc, 0);
    return renderDialog;
}

HWND GetHostRenderDialog() {
    return renderDialog;
}

void CloseHostRenderDialog() {
    if (renderDialog)
        DestroyWindow(renderDialog);
}

RECT DefaultRenderArea() {
    Interface *ip = GetCOREInterface();
    int w = ip->GetRendWidth(), h = ip->GetRendHeight();
    // The middle half of the frame in each direction, with inclusive edges: 640 by 480 gives 160,
    // 120, 479, 359, an area of 320 by 240 pixels.
    RECT area = {w / 4, h / 4, w - w / 4 - 1, h - h / 4 - 1};
    return area;
}

// Runs a complete open, frame and close into the shared output. The null camera lets
// OpenCurRenderer take the one the viewport looks through, if it has one. A null region is passed
// on as null, which means the whole frame.
int RenderActiveView(int renderType, const RECT *region) {
    Interface *ip = GetCOREInterface();
    int w = ip->GetRendWidth(), h = ip->GetRendHeight();
    Bitmap *bm = Output(w, h);
    if (!bm)
        return 0;
    ViewExp *view = ip->GetActiveViewport();
    RECT area = region ? *region : RECT{0, 0, w - 1, h - 1};
    int ok = 0;
    if (ip->OpenCurRenderer(nullptr, view, RendTypeOf(renderType), w, h)) {
        ok = ip->CurRendererRenderFrame(ip->GetTime(), bm, nullptr, 1.0f, nullptr, region ? &area : nullptr);
        ip->CloseCurRenderer();
    }
    // The viewport is released whether or not the render worked. The early return above comes
    // before it is fetched and so has nothing to release.
    if (view)
        ip->ReleaseViewport(view);
    return ok;
}

// Region and blowup renders need an area first, so for them a return of 1 says only that the
// viewport has begun waiting for one, not that anything was rendered.
int HostRenderCommand(int renderType) {
    if (renderType == RENDER_TYPE_REGION || renderType == RENDER_TYPE_BLOWUP) {
        HWND vp = GetHostViewportWindow(GetHostActiveViewport());
        if (!vp)
            return 0;
        ViewportWaitForArea(vp, renderType);
        return 1;
    }
    return RenderActiveView(renderType, nullptr);
}

// Null until a render has made the output; the bitmap stays owned here and is replaced when the
// render size changes.
Bitmap *GetHostRenderOutput() {
    return renderOutput;
}
