// Hooks into the host's own windows. With the chained window-procedure hooks of
// HookChain.h and a few direct subclassings the library wraps every final render started from the host's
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
#include "vantor/interface/HookChain.h"

class ReferenceTarget;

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
