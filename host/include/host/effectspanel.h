// The environment editor and the effects editor: two windows of their own,
// each with a rollup window that shows the parameter dialog (SFXParamDlg) of
// the atmospheric (environment) or render effect (effects) being edited. The
// dialog puts its pages there through the editor's IRendParams. Each editor
// edits one thing at a time: editing another closes the dialog of the first,
// and a thing that leaves the scene's lists takes its dialog with it.
#pragma once

#include <windows.h>

#include "host/api.h"
#include "host/render.h"
#include "host/renderfx.h"
#include "host/rollup.h"

class INode;

// The two editors.
#define HOST_PANEL_ENVIRONMENT 0
#define HOST_PANEL_EFFECTS 1

// Opens the editor of fx's kind (made when missing) and lets fx make its
// dialog there; then fx is asked to show gizmo when one is given. The dialog
// stays when fx is already the edited thing.
HOST_API void EditHostSpecialFX(SpecialFX *fx, INode *gizmo);
// Closes the edited things' dialogs (their DeleteThis) and both windows.
HOST_API void CloseHostEffectsPanel();

// Of editor `which`: its window, its rollup window, the interface the dialogs
// get, the thing edited and its dialog; null while there is none.
HOST_API HWND GetHostEffectsPanelWindow(int which);
HOST_API IRollupWindow *GetHostEffectsPanelRollup(int which);
HOST_API IRendParams *GetHostEffectsPanel(int which);
HOST_API SpecialFX *GetHostEffectsPanelThing(int which);
HOST_API SFXParamDlg *GetHostEffectsPanelDialog(int which);

// The scene's lists let go of fx: when it is an edited thing its dialog
// closes first (the window stays).
HOST_API void HostEffectsPanelForget(SpecialFX *fx);
