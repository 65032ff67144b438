// "GradientControl": a window that shows and edits the colour keys, the alpha keys
// or both of a gradient, each a GradientList of keys.
//
// Ten mode bits set what a control is: a plain display, a swatch that opens a key
// dialog when clicked, or an editor whose key markers the mouse selects, creates,
// duplicates, moves and deletes (an editor edits one list: colour when it has
// GC_MODE_COLOR, else alpha). The mode starts as the window style's low ten bits
// (11 when they are 0). Controls may share key lists; every live control is known
// to all the others, so a change made in one is shown in those that share its
// lists, and a marker drag moves the selected keys of every control.
//
// A parent drives a control with the messages below and hears of user edits as
// WM_COMMAND with wParam = (code << 16) | the control's id. Floats travel in
// message parameters as their 32-bit patterns (ftoi, itof). A message naming a
// list the mode lacks, a missing key or a null pointer answers 0 and does nothing;
// messages answer 0 unless a result is named.
#pragma once

#include <windows.h>

#include "vantor/core/api.h"

#define GRADIENTCONTROL_CLASS "GradientControl"

// Mode bits.
enum : unsigned {
    GC_MODE_COLOR = 0x1,       // the colour list is shown and edited
    GC_MODE_ALPHA = 0x2,       // the alpha list is shown and edited
    GC_MODE_EDITOR = 0x4,      // key markers below the gradient; mouse editing
    GC_MODE_DISPLAY = 0x8,     // display only: a click opens no key dialog
    GC_MODE_CHECKER = 0x10,    // alpha shown over a checkerboard instead of black
    GC_MODE_HIGHLIGHT = 0x20,  // the frame in the highlight colour (a drop target)
    GC_MODE_NODROP = 0x40,     // drops from other controls are refused
    GC_MODE_NODRAG = 0x80,     // the control is never the source of a drag
    GC_MODE_CLAMPALPHA = 0x100,
    GC_MODE_CLAMPCOLOR = 0x200,
};

// Messages: (wParam, lParam) -> result.
enum : UINT {
    GC_SETCOLOR = 1924,         // key id, Color*
    GC_SETCOLORREF = 1925,      // key id, COLORREF
    GC_GETCOLOR = 1926,         // position, Color* or null -> COLORREF of the colour there
    GC_SETALPHA = 1927,         // key id, alpha
    GC_SETALPHAREF = 1928,      // key id, COLORREF (its largest byte / 255)
    GC_GETALPHA = 1929,         // position, float* or null -> grey COLORREF of the alpha there
    GC_MOVECOLORKEY = 1930,     // key id, position
    GC_MOVEALPHAKEY = 1931,     // key id, position
    GC_SETMODE = 1932,          // mode
    GC_GETMODE = 1933,          // -> mode
    GC_COPY = 1934,             // source control window
    GC_DELETECOLORKEY = 1935,   // key id
    GC_DELETEALPHAKEY = 1936,   // key id
    GC_SETCOLORTAN = 1937,      // key id, float[2] (in, out)
    GC_GETCOLORTAN = 1938,      // key id, float[2]
    GC_SETALPHATAN = 1939,      // key id, float[2]
    GC_GETALPHATAN = 1940,      // key id, float[2]
    GC_SETCOLORTYPE = 1941,     // key id, type
    GC_GETCOLORTYPE = 1942,     // key id -> type
    GC_SETALPHATYPE = 1943,     // key id, type
    GC_GETALPHATYPE = 1944,     // key id -> type
    GC_LOADGRADIENT = 1945,     // AColorGradient*: its keys into the control
    GC_STOREGRADIENT = 1946,    // AColorGradient*: the control's keys into it
    GC_CREATECOLORKEY = 1947,   // position -> the key
    GC_CREATEALPHAKEY = 1948,   // position
    GC_SETCHECKER = 1949,       // 1 on
    GC_GETCHECKER = 1950,       // -> 1 when on
    GC_SETHIGHLIGHT = 1951,     // 1 on
    GC_GETHIGHLIGHT = 1952,     // -> 1 when on
    GC_SWAP = 1953,             // other control window
    GC_REDRAW = 1954,           //
    GC_SETPOSSPINNER = 1955,    // ISpinnerControl* (null detaches)
    GC_SETSWATCH = 1956,        // IColorSwatch*
    GC_SETMULTSPINNER = 1957,   // ISpinnerControl*
    GC_SETTYPEBUTTON = 1958,    // ICustButton*
    GC_SETTANSPINNERS = 1959,   // in-tangent ISpinnerControl*, out-tangent ISpinnerControl*
    GC_USELISTS = 1960,         // GradientList* colour, GradientList* alpha (either may be null)
    GC_ALLOWDROP = 1961,        // allow
    GC_GETALLOWDROP = 1962,     // -> 1 when drops are taken
    GC_ALLOWDRAG = 1963,        // allow
    GC_GETALLOWDRAG = 1964,     // -> 1 when the control may be dragged
    GC_SETCOLORENABLED = 1965,  // enabled
    GC_GETCOLORENABLED = 1966,  // -> enabled
    GC_SETALPHAENABLED = 1967,  // enabled
    GC_GETALPHAENABLED = 1968,  // -> enabled
    GC_LOADFILE = 1969,         // -, path -> the parts read (see GradientFiles.h), 0 on failure
    GC_SAVEFILE = 1970,         // -, path -> 1 written, 0 on failure
    GC_DRAWINTO = 1971,         // target window: the gradient drawn into its client area
};

// Notification codes.
enum {
    GCN_COLORCHANGED = 1,   // lParam: the key
    GCN_COLORMOVED = 2,     // the key
    GCN_COLORDELETED = 4,   // the key id
    GCN_COLORCREATED = 5,   // the key
    GCN_COLORTANGENT = 6,   // the key
    GCN_COLORTYPE = 7,      // the key
    GCN_ALPHACHANGED = 8,   // the key
    GCN_ALPHAMOVED = 9,     // the key
    GCN_ALPHACREATED = 11,  // the key
    GCN_ALPHADELETED = 12,  // the key id
    GCN_ALPHATANGENT = 13,  // the key
    GCN_ALPHATYPE = 14,     // the key
    GCN_MIDDLEUP = 15,      // the control window
    GCN_SHARED = 16,        // lists changed by another control: 0, or the source window of a drop copy
    GCN_SWAPPED = 17,       // lists swapped by a drop: the source window
};

// Registers the window class in module; registering it again does nothing.
VANTOR_API void InitGradientControl(HINSTANCE module);
// 1 when the window's class name is "GradientControl", else 0.
VANTOR_API int IsGradientControl(HWND hwnd);
