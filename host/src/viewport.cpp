// The main window's viewports: each paints its name, becomes the active
// viewport when clicked, and has a view (its camera's, or its own fixed one)
// drawn through a graphics window over the viewport window. A region or blowup
// render waits in a viewport until the user confirms the area there: with the
// OK button the viewport shows meanwhile, or with Enter. Also the interface's
// viewport services: scene redraw suspension and the exit callbacks.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "custcont_internal.h"
#include "host/defaultscene.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/mainwnd.h"
#include "host/viewexp.h"
#include "mainwnd_internal.h"
#include "viewport_mouse.h"

namespace {

const char kViewportClass[] = "HostViewport";
const char kHiddenProp[] = "HostViewportHidden";
const int kOkButtonWidth = 40, kOkButtonHeight = 20;

// Holds the camera a viewport looks through, so that a deleted camera leaves it.
class CameraHolder : public ReferenceMaker {
public:
    ~CameraHolder() override { DeleteAllRefsFromMe(); }
    INode *camera = nullptr;
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return i == 0 ? camera : nullptr; }
    void SetReference(int i, RefTargetHandle rtarg) override {
        if (i == 0)
            camera = static_cast<INode *>(rtarg);
    }
};

struct VIEWPORT_INFO {
    HWND self = nullptr;
    int index = 0;
    CameraHolder holder;
    int waitingType = -1;  // the render type whose area waits for confirmation
    DWORD limits = GW_WIREFRAME | GW_Z_BUFFER;  // how the viewport draws
    HWND okButton = nullptr;
};

VIEWPORT_INFO *InfoOf(HWND hwnd) {
    return hwnd ? reinterpret_cast<VIEWPORT_INFO *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)) : nullptr;
}

// A viewport's view as the interface hands it out. It reads the viewport's
// record when asked, so it stays safe to call after the window is gone.
class HostViewport : public ViewExp {
public:
    explicit HostViewport(HWND hwnd) : gw(hwnd), index(InfoOf(hwnd) ? InfoOf(hwnd)->index : 3) {}
    // Without a camera: the top, front and left views look along an axis from
    // far away, the perspective view looks down at the origin from the front right.
    Matrix3 OwnViewToWorld() const {
        switch (index) {
            case 0:
                return LookAtMatrix(Point3(0.0f, 0.0f, 400.0f), Point3(0.0f, 0.0f, 0.0f));
            case 1:
                return LookAtMatrix(Point3(0.0f, -400.0f, 0.0f), Point3(0.0f, 0.0f, 0.0f));
            case 2:
                return LookAtMatrix(Point3(-400.0f, 0.0f, 0.0f), Point3(0.0f, 0.0f, 0.0f));
            default:
                return LookAtMatrix(Point3(160.0f, -200.0f, 150.0f), Point3(0.0f, 0.0f, 10.0f));
        }
    }
    Matrix3 &GetAffineTM(Matrix3 &tm) override {
        Matrix3 viewToWorld = OwnViewToWorld();
        if (INode *camera = GetViewCamera()) {
            viewToWorld = camera->GetObjTMAfterWSM(GetCOREInterface()->GetTime());
            viewToWorld.NoScale();
        }
        tm = Inverse(viewToWorld);
        return tm;
    }
    BOOL IsPerspView() override { return GetViewCamera() || index == 3; }
    float GetFOV() override { return 0.785398f; }
    float GetOrthoZoom() override { return 150.0f; }
    INode *GetViewCamera() override {
        VIEWPORT_INFO *info = IsWindow(gw.getHWnd()) ? InfoOf(gw.getHWnd()) : nullptr;
        return info ? info->holder.camera : nullptr;
    }
    // The graphics window, set to the view as it is now.
    GraphicsWindow *getGW() override {
        Matrix3 tm;
        GetAffineTM(tm);
        gw.SetView(tm, IsPerspView(), GetFOV(), GetOrthoZoom());
        return &gw;
    }
    HWND GetHWnd() override { return gw.getHWnd(); }
    // The home grid as the view sees it: XY from the top and in perspective,
    // XZ from the front, YZ from the left (plane x to the screen's right,
    // plane y up, plane z towards the viewer).
    Matrix3 GetConstructionTM() override {
        switch (index) {
            case 1:
                return Matrix3(Point3(1.0f, 0.0f, 0.0f), Point3(0.0f, 0.0f, 1.0f), Point3(0.0f, -1.0f, 0.0f),
                               Point3(0.0f, 0.0f, 0.0f));
            case 2:
                return Matrix3(Point3(0.0f, -1.0f, 0.0f), Point3(0.0f, 0.0f, 1.0f), Point3(-1.0f, 0.0f, 0.0f),
                               Point3(0.0f, 0.0f, 0.0f));
            default:
                return Matrix3();
        }
    }

private:
    GraphicsWindow gw;
    int index;
};

HWND waitingViewport = nullptr;

LRESULT VIEWPORT_Create(HWND hwnd, CREATESTRUCTA *cs) {
    auto *info = new VIEWPORT_INFO;
    info->self = hwnd;
    info->index = int(reinterpret_cast<INT_PTR>(cs->lpCreateParams));
    if (info->index == 3)
        info->limits = GW_ILLUM | GW_Z_BUFFER | GW_TEXTURE;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(info));
    return 0;
}

// The picture is drawn into a bitmap of the client's size, which shaded
// objects also draw their faces into, and then shown at once.
void VIEWPORT_Draw(HWND hwnd, HDC hdc, int width, int height) {
    RECT rc = {0, 0, width, height};
    VIEWPORT_INFO *info = InfoOf(hwnd);
    bool active = info && info->index == GetHostActiveViewport();
    HBRUSH back = CreateSolidBrush(RGB(125, 125, 125));
    FillRect(hdc, &rc, back);
    DeleteObject(back);
    if (active) {
        HBRUSH frame = CreateSolidBrush(RGB(255, 255, 255));
        FrameRect(hdc, &rc, frame);
        DeleteObject(frame);
    }
    HostViewport view(hwnd);
    DrawViewportObjects(&view, hdc, GetCOREInterface()->GetTime(), info ? info->limits : GW_WIREFRAME);
    char name[64];
    GetWindowTextA(hwnd, name, sizeof name);
    HGDIOBJ oldFont = SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, RGB(255, 255, 255));
    TextOutA(hdc, 4, 2, name, lstrlenA(name));
    SelectObject(hdc, oldFont);
}

LRESULT VIEWPORT_Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (IsViewportPictureHidden(hwnd)) {
        EndPaint(hwnd, &ps);
        return 0;
    }
    RECT rc;
    GetClientRect(hwnd, &rc);
    int w = std::max(1L, rc.right), h = std::max(1L, rc.bottom);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(hdc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC mem = dib ? CreateCompatibleDC(hdc) : nullptr;
    if (mem) {
        HGDIOBJ old = SelectObject(mem, dib);
        SetViewportFrameBuffer(static_cast<DWORD *>(bits), w, h);
        VIEWPORT_Draw(hwnd, mem, w, h);
        SetViewportFrameBuffer(nullptr, 0, 0);
        GdiFlush();
        BitBlt(hdc, 0, 0, w, h, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
    } else {
        VIEWPORT_Draw(hwnd, hdc, w, h);
    }
    if (dib)
        DeleteObject(dib);
    EndPaint(hwnd, &ps);
    return 0;
}

void VIEWPORT_StopWaiting(VIEWPORT_INFO *info) {
    info->waitingType = -1;
    if (info->okButton)
        DestroyWindow(info->okButton);
    info->okButton = nullptr;
    if (waitingViewport == info->self)
        waitingViewport = nullptr;
}

// The area is confirmed: the render runs now.
LRESULT VIEWPORT_Confirm(VIEWPORT_INFO *info) {
    int type = info->waitingType;
    VIEWPORT_StopWaiting(info);
    RECT area = DefaultRenderArea();
    RenderActiveView(type, &area);
    return 0;
}

LRESULT VIEWPORT_Command(VIEWPORT_INFO *info, WPARAM wParam) {
    if (LOWORD(wParam) == IDOK && info->waitingType >= 0)
        return VIEWPORT_Confirm(info);
    return 0;
}

LRESULT VIEWPORT_KeyDown(VIEWPORT_INFO *info, WPARAM key) {
    if (key == VK_RETURN && info->waitingType >= 0)
        return VIEWPORT_Confirm(info);
    if (key == VK_ESCAPE && info->waitingType >= 0)
        VIEWPORT_StopWaiting(info);
    return 0;
}

void VIEWPORT_Destroy(HWND hwnd, VIEWPORT_INFO *info) {
    VIEWPORT_StopWaiting(info);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    delete info;
}

LRESULT CALLBACK VIEWPORT_WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE)
        return VIEWPORT_Create(hwnd, reinterpret_cast<CREATESTRUCTA *>(lParam));
    VIEWPORT_INFO *info = InfoOf(hwnd);
    if (!info)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
        case WM_PAINT:
            return VIEWPORT_Paint(hwnd);
        case WM_ERASEBKGND:
            return 1;
        case WM_LBUTTONDOWN:
            SetFocus(hwnd);
            ViewportMouseMessage(hwnd, msg, wParam, lParam);
            return 0;
        case WM_LBUTTONUP:
        case WM_MOUSEMOVE:
        case WM_RBUTTONDOWN:
        case WM_CAPTURECHANGED:
            ViewportMouseMessage(hwnd, msg, wParam, lParam);
            return 0;
        case WM_COMMAND:
            return VIEWPORT_Command(info, wParam);
        case WM_KEYDOWN:
            if (ViewportMouseMessage(hwnd, msg, wParam, lParam))
                return 0;
            return VIEWPORT_KeyDown(info, wParam);
        case WM_GETDLGCODE:
            return DLGC_WANTALLKEYS;
        case WM_NCDESTROY:
            VIEWPORT_Destroy(hwnd, info);
            return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

bool RegisterViewportClass() {
    return RegisterHostWindowClass(kViewportClass, VIEWPORT_WindowProc, CS_HREDRAW | CS_VREDRAW, IDC_ARROW, -1);
}

HWND CreateViewportWindow(HWND parent, int index, int id) {
    static const char *const names[4] = {"Top", "Front", "Left", "Perspective"};
    return CreateWindowExA(WS_EX_CLIENTEDGE, kViewportClass, names[index], WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                           0, 10, 10, parent, reinterpret_cast<HMENU>(INT_PTR(id)), HostInstance(),
                           reinterpret_cast<void *>(INT_PTR(index)));
}

void ViewportWaitForArea(HWND hwnd, int renderType) {
    if (waitingViewport && waitingViewport != hwnd)
        if (VIEWPORT_INFO *other = InfoOf(waitingViewport))
            VIEWPORT_StopWaiting(other);
    VIEWPORT_INFO *info = InfoOf(hwnd);
    if (!info)
        return;
    info->waitingType = renderType;
    waitingViewport = hwnd;
    if (!info->okButton) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        info->okButton = CreateWindowExA(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                                         rc.right - kOkButtonWidth - 4, 4, kOkButtonWidth, kOkButtonHeight, hwnd,
                                         reinterpret_cast<HMENU>(INT_PTR(IDOK)), HostInstance(), nullptr);
        SendMessageA(info->okButton, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    }
    SetFocus(hwnd);
}

HWND ViewportWaiting() {
    return waitingViewport;
}

void SetHostViewportCamera(int i, INode *camera) {
    HWND vp = GetHostViewportWindow(i);
    if (VIEWPORT_INFO *info = vp ? InfoOf(vp) : nullptr)
        info->holder.ReplaceReference(0, camera);
}

int GetHostPendingRenderViewport() {
    for (int i = 0; i < 4; ++i)
        if (waitingViewport && GetHostViewportWindow(i) == waitingViewport)
            return i;
    return -1;
}

// ---- Graphics windows and the interface's viewport services -------------------------

void GraphicsWindow::setVisible(BOOL on) {
    visible = on ? TRUE : FALSE;
    if (visible)
        RemovePropA(hwnd, kHiddenProp);
    else
        SetPropA(hwnd, kHiddenProp, reinterpret_cast<HANDLE>(1));
}

BOOL IsViewportPictureHidden(HWND viewportWnd) {
    return GetPropA(viewportWnd, kHiddenProp) != nullptr;
}

ViewExp *NewHostViewport(HWND hwnd) {
    return InfoOf(hwnd) ? new HostViewport(hwnd) : nullptr;
}

void SetHostViewportRndLimits(int i, DWORD limits) {
    HWND vp = GetHostViewportWindow(i);
    if (VIEWPORT_INFO *info = vp ? InfoOf(vp) : nullptr) {
        info->limits = limits;
        InvalidateRect(vp, nullptr, FALSE);
    }
}

DWORD GetHostViewportRndLimits(int i) {
    HWND vp = GetHostViewportWindow(i);
    VIEWPORT_INFO *info = vp ? InfoOf(vp) : nullptr;
    return info ? info->limits : GW_WIREFRAME | GW_Z_BUFFER;
}

int HostViewportIndex(HWND hwnd) {
    for (int i = 0; i < 4; ++i)
        if (hwnd && GetHostViewportWindow(i) == hwnd)
            return i;
    return -1;
}

ViewExp *Interface::GetActiveViewport() {
    HWND hwnd = GetHostViewportWindow(GetHostActiveViewport());
    return hwnd ? new HostViewport(hwnd) : nullptr;
}

void Interface::ReleaseViewport(ViewExp *vpt) {
    delete vpt;
}

void Interface::DisableSceneRedraw() {
    ++redrawSuspended;
}

void Interface::EnableSceneRedraw() {
    if (redrawSuspended > 0)
        --redrawSuspended;
}

void Interface::ForceCompleteRedraw() {
    ++completeRedraws;
    for (int i = 0; i < 4; ++i)
        if (HWND hwnd = GetHostViewportWindow(i))
            RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void Interface::RegisterExitMAXCallback(ExitMAXCallback *cb) {
    if (cb && std::find(exitCallbacks.begin(), exitCallbacks.end(), cb) == exitCallbacks.end())
        exitCallbacks.push_back(cb);
}

void Interface::UnRegisterExitMAXCallback(ExitMAXCallback *cb) {
    exitCallbacks.erase(std::remove(exitCallbacks.begin(), exitCallbacks.end(), cb), exitCallbacks.end());
}

void Interface::NotifyExit(HWND hWnd) {
    std::vector<ExitMAXCallback *> callbacks = exitCallbacks;
    for (ExitMAXCallback *cb : callbacks)
        if (std::find(exitCallbacks.begin(), exitCallbacks.end(), cb) != exitCallbacks.end())
            cb->Exit(hWnd);
}
