// A viewport's view, as a render started from it sees it, and the graphics
// window it draws through.
#pragma once

#include <windows.h>

#include <vector>

#include "host/api.h"
#include "host/graphicswindow.h"
#include "host/maths.h"

class INode;
class IPoint2;

// SnapPoint's flags: the point stays in the construction plane.
#define SNAP_IN_PLANE_ONLY 0x1

class ViewExp {
public:
    virtual ~ViewExp() {}
    // The world-to-view transform (camera space).
    virtual Matrix3 &GetAffineTM(Matrix3 &tm) = 0;
    virtual BOOL IsPerspView() = 0;
    // Horizontal field of view in radians (perspective views).
    virtual float GetFOV() = 0;
    // Half the width of a parallel view, in world units.
    virtual float GetOrthoZoom() { return 100.0f; }
    // The camera node the viewport looks through, null for none.
    virtual INode *GetViewCamera() { return nullptr; }
    // The viewport's graphics window and window; null for a view without one.
    virtual GraphicsWindow *getGW() { return nullptr; }
    virtual HWND GetHWnd() { return nullptr; }

    // The construction plane of the view, plane space to world (the home
    // grid: the world's XY plane).
    virtual Matrix3 GetConstructionTM() { return Matrix3(); }
    // The point of the construction plane (plane, when given, else the view's)
    // under the screen point in, in the plane's coordinates (z 0); with the
    // host's grid snapping on it is the nearest grid point. out is where that
    // point lies on the screen. A view without graphics window, or a ray
    // along the plane, answers the plane's origin and out = in.
    virtual Point3 SnapPoint(IPoint2 in, IPoint2 &out, Matrix3 *plane = nullptr, DWORD flags = 0);
    // The part of the window a redraw repaints (the whole window here).
    virtual RECT GetDammageRect();

    // The hits of a pick: the host's pick mode fills the list before it hands
    // the view to PickModeCallback::Pick, nearest first.
    int HitCount() { return int(hits.size()); }
    INode *GetHit(int i) { return i >= 0 && i < HitCount() ? hits[size_t(i)] : nullptr; }
    INode *GetClosestHit() { return GetHit(0); }
    void ClearHitList() { hits.clear(); }
    void LogHit(INode *node) {
        if (node)
            hits.push_back(node);
    }

private:
    std::vector<INode *> hits;
};

// True when the viewport window's own picture is hidden (its graphics window is).
HOST_API BOOL IsViewportPictureHidden(HWND viewportWnd);
