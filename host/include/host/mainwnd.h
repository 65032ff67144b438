// The host's main window: the main toolbar along the top, four viewports on the
// left and the command panel on the right. The command panel is a tab control
// (one tab per task) whose page holds the rollup window where edited objects
// show their rollup pages. The main window runs the host's commands (WM_COMMAND
// with the ids below): the render dialog, the render commands and animate mode.
#pragma once

#include <windows.h>

#include "host/api.h"
#include "host/rollup.h"

#include <string>

class Bitmap;
class ClassDesc;
class INode;
class ViewExp;

// Tasks of the command panel.
#define TASK_MODE_CREATE 1
#define TASK_MODE_MODIFY 2

// Commands of the main window.
#define IDM_RENDER_SCENE 40026      // opens the render dialog (toolbar button)
#define IDM_RENDER_SCENE_KEY 60010  // opens the render dialog (keyboard)
#define IDM_ANIMATE 50024           // switches animate mode on or off
#define IDM_RENDER_VIEW 50030       // renders the active viewport's whole view
#define IDM_QUICK_RENDER 50031      // renders the active viewport as the render-type list says
// The scene preview's buttons of the main toolbar: a custom check button that
// switches the preview on and off, and one that opens its options. The host
// itself does nothing with their commands.
#define IDM_SCENEPREVIEW_ONOFF 64177
#define IDM_SCENEPREVIEW_OPTIONS 64179

// The main toolbar is the child with id 0 of the child with id 0 of the main
// window (its frame); its render-type list is a combo box.
#define CUSTTOOLBARWINDOWCLASS "CustToolbar"
#define IDC_RENDER_TYPE 30104
// Entries of the render-type list. A region or blowup render first waits in the
// active viewport until the user confirms its area there (the viewport's OK
// button, WM_COMMAND 1, or the Enter key).
#define RENDER_TYPE_VIEW 0
#define RENDER_TYPE_SELECTED 1
#define RENDER_TYPE_REGION 2
#define RENDER_TYPE_BLOWUP 3

// The render dialog's render button.
#define IDC_RENDER_BUTTON 1733
// The host's resource module, which holds the render dialog's template.
#define HOST_RESOURCE_MODULE "res3.dll"

// Makes the main window and shows it; answers the existing one when it is already there.
HOST_API HWND CreateHostMainWindow();
HOST_API void DestroyHostMainWindow();
// The main window; null while there is none.
HOST_API HWND GetHostMainWindow();
// Viewport window 0 to 3 (top, front, left, perspective); null out of range or without main window.
HOST_API HWND GetHostViewportWindow(int i);
// The viewport that renders and previews: the perspective one at first, then the
// one last clicked. Making another one active redraws the views.
HOST_API int GetHostActiveViewport();
HOST_API void SetHostActiveViewport(int i);
// Makes viewport i look through a camera node (null: its own view again);
// the view the interface hands out for it is then the camera's.
HOST_API void SetHostViewportCamera(int i, INode *camera);
// How viewport i draws: its render limits (graphicswindow.h). The perspective
// viewport starts shaded with textures (GW_ILLUM | GW_Z_BUFFER | GW_TEXTURE),
// the others in wireframe (GW_WIREFRAME | GW_Z_BUFFER).
HOST_API void SetHostViewportRndLimits(int i, DWORD limits);
HOST_API DWORD GetHostViewportRndLimits(int i);
// The viewport that waits for the area of a region or blowup render to be
// confirmed; -1 when none waits.
HOST_API int GetHostPendingRenderViewport();

// The main toolbar (see above); null without main window.
HOST_API HWND GetHostToolbar();
// The render-type list's entry; RENDER_TYPE_VIEW without main window.
HOST_API int GetHostRenderType();
HOST_API void SetHostRenderType(int type);

// Opens the render dialog (or brings the open one to the front) and answers it;
// null without main window or when the host's resource module cannot be loaded.
HOST_API HWND OpenHostRenderDialog();
// The open render dialog, null when none is open.
HOST_API HWND GetHostRenderDialog();

// The render command: renders the active viewport's view with the current
// renderer at the render size into the render output, at the interface's time.
// A region or blowup render waits for its area in the active viewport and
// answers 1; the others answer 1 when the frame was rendered, else 0.
HOST_API int HostRenderCommand(int renderType);
// The image of the latest render command; null before the first. The host keeps it.
HOST_API Bitmap *GetHostRenderOutput();

// The command panel's rollup window; null without main window. The host keeps it:
// callers do not release it.
HOST_API IRollupWindow *GetCommandPanelRollup();
// Makes an object of the class, lets it open its rollups in the command panel
// as at its creation, saves the panel as a PNG picture at path, then ends the
// editing and deletes the object. Needs the main window. false, with the
// reason in error, when the class makes no object or the picture cannot be saved.
HOST_API bool SaveEditPanelPng(ClassDesc *cd, const char *path, std::string *error);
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
