// The main window's viewports as views: the active viewport (the perspective
// one) looks at the origin from a fixed place, through a graphics window over
// the viewport window. Scene redraw suspension and the exit callbacks.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "host/interface.h"
#include "host/mainwnd.h"
#include "host/viewexp.h"

namespace {

const int kActiveViewport = 3;
const char kHiddenProp[] = "HostViewportHidden";

class HostViewport : public ViewExp {
public:
    explicit HostViewport(HWND hwnd) : gw(hwnd) {}
    Matrix3 &GetAffineTM(Matrix3 &tm) override {
        // Looking down -Z from 160 units above the origin.
        tm.IdentityMatrix();
        tm.SetTrans(Point3(0.0f, 0.0f, -160.0f));
        return tm;
    }
    BOOL IsPerspView() override { return TRUE; }
    float GetFOV() override { return 0.785398f; }
    GraphicsWindow *getGW() override { return &gw; }
    HWND GetHWnd() override { return gw.getHWnd(); }

private:
    GraphicsWindow gw;
};

}  // namespace

int GraphicsWindow::getWinSizeX() {
    RECT rc = {};
    GetClientRect(hwnd, &rc);
    return rc.right - rc.left;
}

int GraphicsWindow::getWinSizeY() {
    RECT rc = {};
    GetClientRect(hwnd, &rc);
    return rc.bottom - rc.top;
}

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

ViewExp *Interface::GetActiveViewport() {
    HWND hwnd = GetHostViewportWindow(kActiveViewport);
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
