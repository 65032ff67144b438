// "CustomButton": a flat push or check button with a caption or images from an
// image list, a fill colour for its checked look, hover highlighting and an
// optional tooltip.
//
// The button is driven by the messages below and tells its parent what the mouse
// does with WM_COMMAND: wParam = (code << 16) | control id, lParam = the button's
// window (for CUSTBUTTON_MOUSEMOVE: the mouse position in client coordinates, as
// the button received it). Every setter repaints the button.
#pragma once

#include <windows.h>

#include "vantor/core/api.h"

#define CUSTBUTTON_CLASS "CustomButton"

enum : UINT {
    CUSTBUTTON_SETKIND = 1674,         // wParam: 0 push button, 1 check button (other values: push)
    CUSTBUTTON_GETKIND = 1675,         // -> kind
    CUSTBUTTON_SETCHECK = 1676,        // wParam: check state
    CUSTBUTTON_GETCHECK = 1677,        // -> check state
    CUSTBUTTON_SETTEXT = 1678,         // lParam: caption (copied; null leaves it)
    CUSTBUTTON_GETTEXT = 1679,         // wParam: buffer size, lParam: buffer
    CUSTBUTTON_SETIMAGES = 1680,       // wParam: packed indexes, lParam: image list (null leaves it)
    CUSTBUTTON_GETIMAGELIST = 1681,    // -> image list
    CUSTBUTTON_SETFILLCOLOR = 1682,    // lParam: fill colour of the checked look
    CUSTBUTTON_GETFILLCOLOR = 1683,    // -> fill colour
    CUSTBUTTON_SETTOOLTIP = 1684,      // lParam: tooltip text (copied; null leaves it)
    CUSTBUTTON_GETTOOLTIP = 1685,      // wParam: buffer size, lParam: buffer
    CUSTBUTTON_SETCOLORS = 1686,       // wParam: text colour, lParam: background colour
    CUSTBUTTON_SETFILLCHECKED = 1687,  // wParam: draw the checked look sunken and filled
    CUSTBUTTON_GETFILLCHECKED = 1688,  // -> that flag
    CUSTBUTTON_SETKEEPHOT = 1689,      // wParam: keep the hover look after leaving while checked
    CUSTBUTTON_SETTIPDELAY = 1690,     // passed to the tooltip as TTM_SETDELAYTIME
};

// Packs the four image indexes of CUSTBUTTON_SETIMAGES.
inline WPARAM CustButtonImages(int checked, int unchecked, int checkedDisabled, int uncheckedDisabled) {
    return (WPARAM)(((DWORD)(checked & 0xFF) << 24) | ((DWORD)(unchecked & 0xFF) << 16) |
                    ((DWORD)(checkedDisabled & 0xFF) << 8) | (DWORD)(uncheckedDisabled & 0xFF));
}

// Notification codes (high word of the WM_COMMAND wParam).
enum {
    CUSTBUTTON_LBUTTONDOWN = 1,
    CUSTBUTTON_LBUTTONUP = 2,
    CUSTBUTTON_RBUTTONDOWN = 3,
    CUSTBUTTON_RBUTTONUP = 4,
    CUSTBUTTON_MOUSEMOVE = 5,
};

// Registers the window class in module (a failed registration is ignored) and
// keeps module for the tooltip windows; the latest call wins.
VANTOR_API void InitCustButton(HINSTANCE module);

// 1 when the window is a "CustomButton", else 0.
VANTOR_API int IsCustButton(HWND hwnd);
