// The user's mouse in the host's viewports: where a world point shows in a
// viewport window, and moves and clicks sent to it as the mouse sends them.
#pragma once

#include <windows.h>

#include <cmath>

#include "host/graphicswindow.h"
#include "host/interface.h"
#include "host/viewexp.h"

inline IPoint2 ViewportPointOf(HWND viewport, const Point3 &world) {
    Interface *ip = GetCOREInterface();
    ViewExp *v = ip->GetViewport(viewport);
    Point3 s;
    v->getGW()->wTransPoint(&world, &s);
    ip->ReleaseViewport(v);
    return IPoint2(int(std::lround(s.x)), int(std::lround(s.y)));
}

inline void SendMouseMove(HWND viewport, IPoint2 p) {
    SendMessageA(viewport, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
}

// A press and release of the left button at p.
inline void SendClick(HWND viewport, IPoint2 p) {
    SendMessageA(viewport, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageA(viewport, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}
