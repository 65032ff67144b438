// Waiting for another thread while this thread's windows keep being served.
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
