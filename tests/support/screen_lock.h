// Test programs run side by side on one display. A test that finds windows by
// their place on the screen (a drop, a help request under the mouse) holds this
// lock from before it shows its windows until they are gone, puts its window
// above all others wholly on the screen (RaiseIntoCorner), and makes sure the
// points it uses show its own windows (WaitUntilUnder) before it acts on them.
#pragma once

#include <windows.h>

class ScreenLock {
public:
    ScreenLock() : mutex(CreateMutexA(nullptr, FALSE, "QuillTestScreen")) {
        // An owner that died without releasing still hands the lock over.
        if (mutex)
            WaitForSingleObject(mutex, 120000);
    }
    ~ScreenLock() {
        if (mutex) {
            ReleaseMutex(mutex);
            CloseHandle(mutex);
        }
    }
    ScreenLock(const ScreenLock &) = delete;
    ScreenLock &operator=(const ScreenLock &) = delete;

private:
    HANDLE mutex;
};

// Shows a top-level window above the windows of other programs, in the bottom-right
// corner of the screen, wholly inside it whatever size its fonts give it.
inline void RaiseIntoCorner(HWND top) {
    RECT r;
    GetWindowRect(top, &r);
    int x = GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left);
    int y = GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top);
    SetWindowPos(top, HWND_TOPMOST, x < 0 ? 0 : x, y < 0 ? 0 : y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// The centre of a window, in screen coordinates.
inline POINT ScreenCentre(HWND w) {
    RECT r;
    GetClientRect(w, &r);
    POINT p = {r.right / 2, r.bottom / 2};
    ClientToScreen(w, &p);
    return p;
}

// Waits, serving this thread's windows, until the window under the point of the
// screen is `expected`: a window of a program that holds no lock may lie there a
// moment. False when it still is not after a long guard.
inline bool WaitUntilUnder(POINT screen, HWND expected) {
    DWORD start = GetTickCount();
    for (;;) {
        if (WindowFromPoint(screen) == expected)
            return true;
        if (GetTickCount() - start > 20000)
            return false;
        SetWindowPos(GetAncestor(expected, GA_ROOT), HWND_TOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
}
