// What the files of the main window share: its viewports, its toolbar and the
// render command that both the main window and the viewports run.
#pragma once

#include <windows.h>

// Viewport windows (viewport.cpp).
bool RegisterViewportClass();
HWND CreateViewportWindow(HWND parent, int index, int id);
// Makes viewport window hwnd wait for the confirmation of a region or blowup
// render's area; a confirmed area renders it (RenderActiveView).
void ViewportWaitForArea(HWND hwnd, int renderType);
// The viewport window that waits, null when none does.
HWND ViewportWaiting();

// The view of a viewport window as the interface hands it out (null for
// another window), and the viewport's index (-1 for another window).
class ViewExp;
ViewExp *NewHostViewport(HWND hwnd);
int HostViewportIndex(HWND hwnd);

// Draws every shown object of the scene into a viewport at time t through the
// view's graphics window, into hdc (viewport_draw.cpp).
// limits are the viewport's render limits.
class ViewExp;
void DrawViewportObjects(ViewExp *view, HDC hdc, int t, DWORD limits);
// The frame buffer behind the device context of the next DrawViewportObjects
// (null: none).
void SetViewportFrameBuffer(DWORD *pixels, int w, int h);

// The main toolbar (mainwnd.cpp).
bool RegisterToolbarClasses();

// Renders the active viewport's view (renderdlg.cpp); region, when given, is the
// area of a region or blowup render in output pixels (inclusive bounds).
int RenderActiveView(int renderType, const RECT *region);
// The area a region or blowup render of the render size covers: the middle
// half of the frame.
RECT DefaultRenderArea();
// Closes the render dialog when it is open.
void CloseHostRenderDialog();
