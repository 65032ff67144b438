// What the gradient control's sources share: the state record of one control
// window, the process-wide list of live controls, and the steps that the window
// procedure, the mouse editing, the gradient files and the key dialogs all take.
// Everything here runs on the user-interface thread and takes no lock.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <vector>

#include "host/custcont.h"
#include "host/tab.h"
#include "vantor/core/Dib.h"
#include "vantor/core/Gradient.h"
#include "vantor/interface/GradientControl.h"
#include "vantor/interface/GradientFiles.h"

struct GradientControlState {
    HWND keyDialog = nullptr;  // this control's own key dialog (per-control dialogs)
    GradientList *colorList = nullptr;
    GradientList *alphaList = nullptr;
    unsigned mode = 11;
    int enabled = 1;
    int sharedDialog = 1;  // 1: all controls share one key dialog
    int ownsColor = 1;
    int ownsAlpha = 1;
    BITMAPINFO *dib = nullptr;
    HWND self = nullptr;
    HIMAGELIST dragImage = nullptr;  // a drag and drop in progress
    HWND dropTarget = nullptr;
    int lastX = 0;
    int dragging = 0;  // a marker drag in progress
    Tab<GradientNode *> selection;
    // Key-dialog controls this control drives (none when null).
    ISpinnerControl *posSpin = nullptr;
    ISpinnerControl *multSpin = nullptr;
    ISpinnerControl *inSpin = nullptr;
    ISpinnerControl *outSpin = nullptr;
    IColorSwatch *swatch = nullptr;
    ICustButton *typeButton = nullptr;
};

// ---- the live controls (GradientControl.cpp)

// The state of a "GradientControl" window; null for any other window.
GradientControlState *GradientControlOf(HWND hwnd);
// True while gc is a live control's state.
bool IsLive(const GradientControlState *gc);
// A snapshot of the live controls, in creation order. Check IsLive before using an
// entry after anything that may destroy windows (a notification).
std::vector<GradientControlState *> LiveControls();
// The control whose selection was last started (not with Ctrl); null when none.
GradientControlState *CurrentControl();
// gc becomes the current control; every other control's selection is emptied.
void MakeCurrent(GradientControlState *gc);

// The library's own module, which holds the dialog templates and bitmaps.
HINSTANCE GradientModule();

// ---- geometry and drawing

// The minimum client size for a mode.
SIZE MinimumSize(unsigned mode);
// Width the control draws at: its bitmap's, never below the minimum of its mode.
int DrawWidth(const GradientControlState *gc);
int DrawHeight(const GradientControlState *gc);
// Position of column x and column of position p.
float PositionOfColumn(const GradientControlState *gc, int x);
int ColumnOfPosition(const GradientControlState *gc, float p);
// Draws into the bitmap and shows it.
void Redraw(GradientControlState *gc);

// ---- keys and lists

// The list an editor shows: colour with GC_MODE_COLOR, else alpha.
inline bool ShowsColor(const GradientControlState *gc) {
    return (gc->mode & GC_MODE_COLOR) != 0;
}
inline GradientList *ShownList(const GradientControlState *gc) {
    return ShowsColor(gc) ? gc->colorList : gc->alphaList;
}
// The control's colour and alpha at p (white and 1 when off; clamped by the mode).
Color ControlColor(const GradientControlState *gc, float p);
float ControlAlpha(const GradientControlState *gc, float p);
// The key at exactly p of the colour (alpha) list, else a new one with the
// control's value there; null outside [0, 1].
GradientColorNode *CreateColorKey(GradientControlState *gc, float p);
GradientAlphaNode *CreateAlphaKey(GradientControlState *gc, float p);
// Deletes one key of list, or every key. The keys leave the selection of every
// live control first, so no control keeps a freed key.
void DeleteKey(GradientList *list, GradientNode *key);
void DeleteKeys(GradientList *list);

// ---- changes

// Sends WM_COMMAND (code << 16 | id, lParam) to the control's parent.
void Notify(GradientControlState *gc, int code, LPARAM lParam);
// After a change: redraw, refresh the sharers (when the control does not own both
// lists) and attach the key dialog that shows the control anew.
void AfterChange(GradientControlState *gc);
// Every other live control using one of gc's lists is redrawn and its parent told (16).
void RefreshSharers(GradientControlState *gc);

// ---- selection and key-dialog controls (GradientEdit.cpp)

bool IsSelected(const GradientControlState *gc, const GradientNode *key);
// Empties the selection; the attached controls show no key.
void EmptySelection(GradientControlState *gc);
// The attached controls show the one selected key, or are disabled.
void UpdateAttached(GradientControlState *gc);
// Closes the colour picker when it serves gc.
void ClosePickerOf(GradientControlState *gc);
// Mouse, host-control and attach messages of an editor; false when msg is none of them.
bool EditMessage(GradientControlState *gc, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT &result);
// The colour a key shows in the swatch and the picker: its value / multiplier.
COLORREF KeyShownColor(const GradientControlState *gc, const GradientNode *key);

// ---- gradient files (GradientFiles.cpp)

int WriteGradientFile(GradientControlState *gc, FILE *file);
int ReadGradientFile(GradientControlState *gc, FILE *file, int igFormat);
// Messages GC_SAVEFILE and GC_LOADFILE.
int SaveGradientFile(GradientControlState *gc, const char *path);
int LoadGradientFile(GradientControlState *gc, const char *path);

// ---- key dialogs (GradientKeyDialog.cpp)

// A click on a control that is neither an editor nor display-only.
void OpenKeyDialog(GradientControlState *gc);
// The key dialog that shows gc (the shared one or its own), or null.
HWND KeyDialogShowing(GradientControlState *gc);
// The dialog takes its target anew (after a change of the target).
void ReattachKeyDialog(HWND dialog, GradientControlState *gc);
// At the control's end: the key dialog that shows it is destroyed.
void DestroyKeyDialogOf(GradientControlState *gc);
