// The host's main window: four viewports on the left and the command panel on the
// right. The command panel is a tab control (one tab per task) whose page holds
// the rollup window where edited objects show their rollup pages.
#pragma once

#include <windows.h>

#include "host/api.h"
#include "host/rollup.h"

// Tasks of the command panel.
#define TASK_MODE_CREATE 1
#define TASK_MODE_MODIFY 2

// Makes the main window and shows it; answers the existing one when it is already there.
HOST_API HWND CreateHostMainWindow();
HOST_API void DestroyHostMainWindow();
// The main window; null while there is none.
HOST_API HWND GetHostMainWindow();
// Viewport window 0 to 3 (top, front, left, perspective); null out of range or without main window.
HOST_API HWND GetHostViewportWindow(int i);

// The command panel's rollup window; null without main window. The host keeps it:
// callers do not release it.
HOST_API IRollupWindow *GetCommandPanelRollup();
// Adds a page to the command panel's rollup window and answers its dialog, null
// when there is no main window or the dialog cannot be made.
HOST_API HWND CommandPanelAddRollupPage(HINSTANCE hInst, LPCSTR dlgTemplate, DLGPROC dlgProc, LPCSTR title,
                                        LPARAM param = 0, DWORD flags = 0, int category = ROLLUP_CAT_STANDARD);
// Destroys a page of the command panel; other windows are left alone.
HOST_API void CommandPanelDeleteRollupPage(HWND hRollup);
HOST_API int GetCommandPanelTaskMode();
HOST_API void SetCommandPanelTaskMode(int mode);

// Modeless dialogs the host's message loop passes keyboard messages to.
HOST_API void RegisterHostDlgWnd(HWND hDlg);
// 1 when the dialog was registered, else 0.
HOST_API int UnRegisterHostDlgWnd(HWND hDlg);
// Offers a message to the registered dialogs (IsDialogMessage); TRUE when one took it.
HOST_API BOOL HostIsDialogMessage(MSG *msg);
