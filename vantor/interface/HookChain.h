// Chained window-procedure hooks: a table that lets several hooks sit on one
// window, each passing messages on to the one installed before it
// (CallDefaultWndProc), and lets any of them go first without breaking the
// chain or a subclass made outside the table.
#pragma once

#include <windows.h>

#include "vantor/core/api.h"

// 0 when the pair is already registered (or window or hook is null); else
// makes hook the window's procedure, remembering the one it replaces. 1.
VANTOR_API int RegisterWndProc(HWND w, WNDPROC hook);
// 0 when the pair is not registered; else takes the hook out of the window's
// chain: a hook installed after it now passes on to what it passed on to, or,
// when it was the window's procedure, the procedure it replaced is put back. 1.
VANTOR_API int UnRegisterWndProc(HWND w, WNDPROC hook);
// Passes a message on from hook to the procedure it replaced on w;
// DefWindowProc when the pair is not registered.
VANTOR_API LRESULT CallDefaultWndProc(HWND w, WNDPROC hook, UINT msg, WPARAM wParam, LPARAM lParam);
// A window's procedure, and its replacement (a plain subclassing outside the table).
VANTOR_API WNDPROC WindowProcOf(HWND w);
VANTOR_API void SetWindowProc(HWND w, WNDPROC proc);
// Takes out every hook still registered, the latest first (at unload).
VANTOR_API void UnRegisterAllWndProcs();
