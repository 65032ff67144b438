// A viewport's view, as a render started from it sees it, and the graphics
// window it draws through.
#pragma once

#include <windows.h>

#include "host/api.h"
#include "host/maths.h"

class INode;

// Render limits of a graphics window.
#define GW_WIREFRAME 0x02
#define GW_ILLUM 0x04
#define GW_Z_BUFFER 0x80

// Where a viewport draws: its window's client area. While hidden the viewport
// no longer paints its own picture there, so another can draw over it.
class HOST_API GraphicsWindow {
public:
    explicit GraphicsWindow(HWND hwnd) : hwnd(hwnd) {}
    virtual ~GraphicsWindow() {}
    virtual HWND getHWnd() { return hwnd; }
    // The client size of the window, in pixels.
    virtual int getWinSizeX();
    virtual int getWinSizeY();
    virtual void setRndLimits(DWORD limits) { rndLimits = limits; }
    virtual DWORD getRndLimits() { return rndLimits; }
    // Hides or shows the viewport's own picture (the window itself stays).
    virtual void setVisible(BOOL on);
    virtual BOOL isVisible() { return visible; }

private:
    HWND hwnd;
    DWORD rndLimits = GW_ILLUM | GW_Z_BUFFER;
    BOOL visible = TRUE;
};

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
