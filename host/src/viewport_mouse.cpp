// One mouse cycle at a time: the callback and point count the current mode
// gave when the cycle began, the point reached, and the viewport it runs in.
#include "viewport_mouse.h"

#include <windowsx.h>

#include "host/cmdmode.h"
#include "host/interface.h"

namespace {

struct MouseCycle {
    bool running = false;
    // True while a press of this cycle holds the mouse capture.
    bool buttonDown = false;
    MouseCallBack *callback = nullptr;
    // Index of the next point to send.
    int point = 0;
    int numPoints = 0;
    HWND hwnd = nullptr;
};

MouseCycle cycle;

int FlagsOf(WPARAM wParam) {
    int flags = 0;
    if (wParam & MK_SHIFT)
        flags |= MOUSE_SHIFT;
    if (wParam & MK_CONTROL)
        flags |= MOUSE_CTRL;
    // Mouse messages carry no Alt bit in wParam, so the keyboard state is asked; a negative value
    // means down.
    if (GetKeyState(VK_MENU) < 0)
        flags |= MOUSE_ALT;
    if (wParam & MK_LBUTTON)
        flags |= MOUSE_LBUTTON;
    if (wParam & MK_MBUTTON)
        flags |= MOUSE_MBUTTON;
    if (wParam & MK_RBUTTON)
        flags |= MOUSE_RBUTTON;
    return flags;
}

// The cycle is cleared before the capture goes, because ReleaseCapture sends WM_CAPTURECHANGED
// straight back into ViewportMouseMessage, which must find nothing running.
void Finish() {
    bool captured = cycle.buttonDown;
    cycle = MouseCycle();
    if (captured && GetCapture())
        ReleaseCapture();
}

// A point of the running cycle; the cycle ends when the callback answers
// FALSE or the last point is reached.
void SendPoint(int flags, IPoint2 m) {
    MouseCallBack *cb = cycle.callback;
    int r = cb->proc(cycle.hwnd, MOUSE_POINT, cycle.point, flags, m);
    if (!cycle.running || cycle.callback != cb)
        return;  // the callback changed the mode meanwhile
    // With two points, the press sends point 0 and the count becomes 1; the release sends point 1,
    // the count reaches 2 and the cycle ends.
    if (!r || ++cycle.point >= cycle.numPoints)
        Finish();
}

// The first press starts a cycle with the current mode's callback; a later press only sends the
// next point of the same cycle.
void ButtonDown(HWND hwnd, int flags, IPoint2 m) {
    if (!cycle.running) {
        int n = 0;
        MouseCallBack *cb = GetCOREInterface()->GetCommandMode()->MouseProc(&n);
        if (!cb || n <= 0)
            return;
        cycle.running = true;
        cycle.callback = cb;
        cycle.numPoints = n;
        cycle.point = 0;
        cycle.hwnd = hwnd;
    }
    cycle.buttonDown = true;
    // Taken before the point is sent, since SendPoint may finish the cycle and release it. With
    // the capture, moves and the release arrive even from outside the window.
    SetCapture(hwnd);
    SendPoint(flags, m);
}

void ButtonUp(int flags, IPoint2 m) {
    if (!cycle.running || !cycle.buttonDown)
        return;
    // Cleared first, so that a Finish inside SendPoint does not release the capture a second time.
    cycle.buttonDown = false;
    ReleaseCapture();
    if (cycle.point > 0)
        SendPoint(flags, m);
}

void Move(HWND hwnd, int flags, IPoint2 m) {
    if (cycle.running) {
        MouseCallBack *cb = cycle.callback;
        // FALSE ends the cycle, unless the callback has already ended or replaced it.
        if (!cb->proc(cycle.hwnd, MOUSE_MOVE, cycle.point, flags, m) && cycle.running && cycle.callback == cb)
            Finish();
        return;
    }
    int n = 0;
    if (MouseCallBack *cb = GetCOREInterface()->GetCommandMode()->MouseProc(&n))
        cb->proc(hwnd, MOUSE_FREEMOVE, 0, flags, m);
}

// Needs a running cycle. Its values are copied because Finish wipes them, and the callback runs
// last so that it may change the mode freely.
void Abort(int flags, IPoint2 m) {
    MouseCallBack *cb = cycle.callback;
    HWND hwnd = cycle.hwnd;
    int point = cycle.point;
    Finish();
    cb->proc(hwnd, MOUSE_ABORT, point, flags, m);
}

void RightClick(HWND hwnd, int flags, IPoint2 m) {
    if (cycle.running) {
        Abort(flags, m);
        return;
    }
    int n = 0;
    if (MouseCallBack *cb = GetCOREInterface()->GetCommandMode()->MouseProc(&n))
        cb->proc(hwnd, MOUSE_PROPCLICK, 0, flags, m);
}

}  // namespace

void EndViewportMouseCycle() {
    if (cycle.running)
        Finish();
}

bool ViewportMouseMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Signed coordinates matter under capture: left of the window x may be -5, which LOWORD would
    // read as 65531.
    IPoint2 m(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    int flags = FlagsOf(wParam);
    switch (msg) {
        case WM_LBUTTONDOWN:
            ButtonDown(hwnd, flags, m);
            return true;
        case WM_LBUTTONUP:
            ButtonUp(flags, m);
            return true;
        case WM_MOUSEMOVE:
            Move(hwnd, flags, m);
            return true;
        case WM_RBUTTONDOWN:
            RightClick(hwnd, flags, m);
            return true;
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE && cycle.running) {
                // A key message has no mouse position in lParam, so the cursor is asked for it.
                POINT p = {0, 0};
                GetCursorPos(&p);
                ScreenToClient(hwnd, &p);
                Abort(0, IPoint2(p.x, p.y));
                return true;
            }
            // Left to the viewport, which uses Enter and Escape for a waiting render area.
            return false;
        case WM_CAPTURECHANGED:
            // Another window took the mouse in the middle of a press.
            if (cycle.running && cycle.buttonDown && reinterpret_cast<HWND>(lParam) != cycle.hwnd)
                cycle.buttonDown = false;
            return false;
    }
    return false;
}
