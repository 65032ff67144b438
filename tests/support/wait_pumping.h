// Serving this thread's windows: the messages waiting for them, and while
// waiting for another thread.
#pragma once

#include <windows.h>

// Waits for ev while this thread's messages are dispatched; false after a long
// guard (a hang) or a failed wait.
inline bool WaitPumping(HANDLE ev) {
    DWORD end = GetTickCount() + 20000;
    for (;;) {
        int left = int(end - GetTickCount());
        if (left <= 0)
            return false;
        DWORD r = MsgWaitForMultipleObjects(1, &ev, FALSE, DWORD(left), QS_ALLINPUT);
        if (r == WAIT_OBJECT_0)
            return true;
        if (r != WAIT_OBJECT_0 + 1)
            return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
}

// Dispatches the messages waiting for this thread's windows, at most 1000, so
// a window that keeps posting to itself cannot hold the caller.
inline void PumpWaitingMessages() {
    MSG msg;
    for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}
