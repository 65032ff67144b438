// Hooks into the host's own windows. A table of chained window-procedure hooks
// lets several hooks sit on one window, each passing messages on to the one
// installed before it (CallDefaultWndProc). With them and a few direct
// subclassings the library wraps every final render started from the host's
// main window, render dialog or viewport in proxy renderers, keeps the animate
// state in step with the host's animate button, routes help requests to the
// parameter maps, serves the scene preview's toolbar buttons and tells the
// modify-panel watcher of panel switches and selection changes.
//
// The library installs its hooks at the first viewport redraw after it is
// loaded (and again for a new main window), and undoes them when it unloads.
#pragma once

#include <windows.h>

#include "vantor/core/api.h"

class ReferenceTarget;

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

// Whether the window's class is the host's custom toolbar, or a tab control.
VANTOR_API int IsCustToolbar(HWND w);
VANTOR_API int IsTabControl(HWND w);
// The host's main toolbar, null when it cannot be found.
VANTOR_API HWND GetMAXToolbar();
// The command panel's tab control, null when it cannot be found.
VANTOR_API HWND GetMAXCommandPanel();
// The scene's environment atmospheric, null for none.
VANTOR_API ReferenceTarget *GetEnvironmentNode();

// The animate state the hooks keep in step with the host's animate button.
VANTOR_API int GetAnimateToggle();
// Set while a render command waits for the user to confirm an area in the viewport.
VANTOR_API int IsRenderDeferred();
// The render dialog the hooks found and hooked; null when none is open.
VANTOR_API HWND GetHookedRenderDialog();

// Where the hooks hand the scene preview's toolbar commands: its start, stop
// and options. The scene preview sets its procedures when it is built; while
// they are not set the commands do nothing more than reach the host.
typedef void (*HookPreviewProc)();
VANTOR_API void SetHookScenePreviewProcs(HookPreviewProc start, HookPreviewProc stop, HookPreviewProc openOptions);
