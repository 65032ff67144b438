// The host's custom controls: spinners with their edit fields, custom edit fields,
// colour swatches and custom buttons. Each is a window class that dialog templates
// name; code reaches a control through an interface taken with Get... and given
// back with Release.... A control tells its parent window what the user did with
// the messages below.
//
// This header is also read by the resource compiler, so templates can write
// CONTROL "", 1001, SPINNERWINDOWCLASS, ...
#pragma once

// Window classes (registered by InitCustomControls for every module).
#define SPINNERWINDOWCLASS "SpinnerControl"
#define CUSTEDITWINDOWCLASS "CustEdit"
#define COLORSWATCHWINDOWCLASS "ColorSwatch"
#define CUSTBUTTONWINDOWCLASS "CustButton"
#define ROLLUPWINDOWCLASS "RollupWindow"

// Messages a control sends to its parent.
// Spinner value changed: wParam LOWORD the spinner id, HIWORD 1 while the user
// drags; lParam the spinner's ISpinnerControl.
#define CC_SPINNER_CHANGE 1624
// Spinner pressed: wParam the spinner id; lParam its ISpinnerControl.
#define CC_SPINNER_BUTTONDOWN 1625
// Spinner released: wParam LOWORD the spinner id, HIWORD 1 when the change was
// kept, 0 when the user cancelled it (right button during a drag); lParam its ISpinnerControl.
#define CC_SPINNER_BUTTONUP 1626
// Swatch colour changed: wParam LOWORD the swatch id, HIWORD 1 when the change is
// finished (0 while the user is still choosing); lParam the swatch's IColorSwatch.
#define CC_COLOR_CHANGE 1627
// Enter pressed in a custom edit field: wParam the edit id; lParam the edit window.
#define WM_CUSTEDIT_ENTER 1709
// WM_COMMAND code of a custom button clicked with the right mouse button
// (only with SetRightClickNotify on); lParam the button window.
#define BN_RIGHTCLICK 8183

#ifndef RC_INVOKED

#include <windows.h>
#include <commctrl.h>

#include "host/api.h"
#include "host/classid.h"
#include "host/maths.h"

class ReferenceTarget;

// Registers the window classes of the custom controls and of the rollup window,
// and the common controls they use. The classes serve every module; calling it
// again does nothing.
HOST_API void InitCustomControls(HINSTANCE hInst);

// Centres a window over another (over the screen's work area when parent is null),
// kept inside the work area.
HOST_API BOOL CenterWindow(HWND hWndChild, HWND hWndParent);

// What a drag-and-drop source or target says about the objects it offers and takes.
// The answers here are the defaults: nothing to drag, no drop taken.
class DADMgr {
public:
    virtual ~DADMgr() {}
    // Super class of what a drag started at p in hwnd would carry; 0 for nothing.
    virtual SClass_ID GetDragType(HWND hwnd, POINT p) { return 0; }
    virtual BOOL OkToDrop(ReferenceTarget *dropThis, HWND hfrom, HWND hto, POINT p, SClass_ID type,
                          BOOL isNew = FALSE) {
        return FALSE;
    }
    virtual ReferenceTarget *GetInstance(HWND hwnd, POINT p, SClass_ID type) { return nullptr; }
    virtual void Drop(ReferenceTarget *dropThis, HWND hwnd, POINT p, SClass_ID type) {}
};

// ---- Spinner -----------------------------------------------------------------
// Two small arrows beside an edit field. A click on the upper (lower) arrow adds
// (takes away) one step of the scale; dragging up or down changes the value by the
// scale per pixel; the right button cancels a drag, or resets the value when no
// drag is going on. The value is kept inside the limits and shown in the linked
// edit field, where the user can also type it (Enter or leaving the field).

enum EditSpinnerType { EDITTYPE_INT, EDITTYPE_FLOAT };

class ISpinnerControl {
public:
    virtual float GetFVal() = 0;
    virtual int GetIVal() = 0;
    // Drag step per pixel and click step.
    virtual void SetScale(float s) = 0;
    virtual float GetScale() = 0;
    // notify: the parent gets CC_SPINNER_CHANGE.
    virtual void SetValue(float v, int notify) = 0;
    virtual void SetValue(int v, int notify) = 0;
    // limitCurValue: the current value is moved inside the new limits.
    virtual void SetLimits(float min, float max, int limitCurValue = TRUE) = 0;
    virtual void SetLimits(int min, int max, int limitCurValue = TRUE) = 0;
    // The edit field that shows and takes the value, and whether it is an int or a float.
    virtual void LinkToEdit(HWND hEdit, EditSpinnerType type) = 0;
    // An indeterminate spinner shows an empty field (several values at once).
    virtual void SetIndeterminate(BOOL on = TRUE) = 0;
    virtual BOOL IsIndeterminate() = 0;
    // The value a right click sets.
    virtual void SetResetValue(float v) = 0;
    virtual void SetResetValue(int v) = 0;
    // Enables or disables the spinner and its edit field.
    virtual void Enable(BOOL onOff = TRUE) = 0;
    void Disable() { Enable(FALSE); }
    virtual BOOL IsEnabled() = 0;
    virtual HWND GetHwnd() = 0;

protected:
    ~ISpinnerControl() {}
};

// Null when the window is not a spinner. Every Get... is matched by a Release....
HOST_API ISpinnerControl *GetISpinner(HWND hCtrl);
HOST_API void ReleaseISpinner(ISpinnerControl *isc);
// The spinner idSpin of dialog hwnd, linked to the edit idEdit, with those limits,
// value and scale. Null when the dialog has no such spinner.
HOST_API ISpinnerControl *SetupFloatSpinner(HWND hwnd, int idSpin, int idEdit, float min, float max, float val,
                                            float scale = 0.1f);
HOST_API ISpinnerControl *SetupIntSpinner(HWND hwnd, int idSpin, int idEdit, int min, int max, int val);

// ---- Custom edit field ---------------------------------------------------------
// A one-line edit field that tells its parent when Enter is pressed
// (WM_CUSTEDIT_ENTER) and hands what was typed to its spinner, if one is linked.

class ICustEdit {
public:
    virtual void GetText(char *buf, int bufSize) = 0;
    virtual void SetText(const char *text) = 0;
    virtual void SetText(int i) = 0;
    virtual void SetText(float f, int precision = 3) = 0;
    // The text read as a number; *valid (when given) tells whether it was one.
    virtual int GetInt(BOOL *valid = nullptr) = 0;
    virtual float GetFloat(BOOL *valid = nullptr) = 0;
    virtual void Enable(BOOL onOff = TRUE) = 0;
    void Disable() { Enable(FALSE); }
    virtual BOOL IsEnabled() = 0;
    virtual HWND GetHwnd() = 0;

protected:
    ~ICustEdit() {}
};

HOST_API ICustEdit *GetICustEdit(HWND hCtrl);
HOST_API void ReleaseICustEdit(ICustEdit *ice);

// ---- Colour swatch -----------------------------------------------------------------
// A framed patch of one colour.

class IColorSwatch {
public:
    virtual COLORREF GetColor() = 0;
    // notify: the parent gets CC_COLOR_CHANGE (finished). Answers the colour before.
    virtual COLORREF SetColor(COLORREF c, int notify = FALSE) = 0;
    virtual COLORREF SetColor(const Color &c, int notify = FALSE) = 0;
    // The title a colour picker opened from the swatch would show.
    virtual void GetTitle(char *buf, int bufSize) = 0;
    virtual void Enable(BOOL onOff = TRUE) = 0;
    void Disable() { Enable(FALSE); }
    virtual BOOL IsEnabled() = 0;
    virtual HWND GetHwnd() = 0;

protected:
    ~IColorSwatch() {}
};

// The swatch window hCtrl, set to col, with the title name.
HOST_API IColorSwatch *GetIColorSwatch(HWND hCtrl, COLORREF col, const char *name);
HOST_API void ReleaseIColorSwatch(IColorSwatch *ics);

// ---- Custom button ------------------------------------------------------------------
// A flat push or check button with a caption or images from an image list. A left
// click sends WM_COMMAND BN_CLICKED to the parent (a check button toggles first);
// a right click sends BN_RIGHTCLICK when asked for.

#define CBT_PUSH 0
#define CBT_CHECK 1

class ICustButton {
public:
    virtual void GetText(char *buf, int bufSize) = 0;
    virtual void SetText(const char *text) = 0;
    // Images of the list for: out (up) and in (pressed or checked), enabled and disabled.
    virtual void SetImage(HIMAGELIST hImage, int iOutEn, int iInEn, int iOutDis, int iInDis, int w, int h) = 0;
    virtual void SetType(int type) = 0;  // CBT_PUSH or CBT_CHECK
    virtual int GetType() = 0;
    virtual void SetCheck(BOOL checked) = 0;
    virtual BOOL IsChecked() = 0;
    // A checked button is filled with the highlight colour when check highlighting is on.
    virtual void SetCheckHighlight(BOOL on) = 0;
    virtual void SetHighlightColor(COLORREF c) = 0;
    virtual COLORREF GetHighlightColor() = 0;
    virtual void SetRightClickNotify(BOOL notify) = 0;
    virtual void SetTooltip(BOOL onOff, const char *text) = 0;
    // The drag-and-drop manager that speaks for the button (not owned).
    virtual void SetDADMgr(DADMgr *dad) = 0;
    virtual DADMgr *GetDADMgr() = 0;
    virtual void Enable(BOOL onOff = TRUE) = 0;
    void Disable() { Enable(FALSE); }
    virtual BOOL IsEnabled() = 0;
    virtual HWND GetHwnd() = 0;

protected:
    ~ICustButton() {}
};

HOST_API ICustButton *GetICustButton(HWND hCtrl);
HOST_API void ReleaseICustButton(ICustButton *icb);

#endif  // RC_INVOKED
