// A viewport's view, as a render started from it sees it, and the graphics
// window it draws through.
#pragma once

#include <windows.h>

#include "host/api.h"
#include "host/graphicswindow.h"
#include "host/maths.h"

class INode;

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
};

// True when the viewport window's own picture is hidden (its graphics window is).
HOST_API BOOL IsViewportPictureHidden(HWND viewportWnd);
