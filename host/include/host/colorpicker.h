// The host's colour picker: a small modeless window with hue, saturation and value
// sliders over a patch of the colour. Whoever opens it hands it a callback object
// that hears every change the user makes and the picker's end. The picker belongs
// to no one else: it lives until the user closes it or its opener calls Destroy.
#pragma once

#include <windows.h>

#include "host/api.h"

class ColorPicker;

class HSVCallback {
public:
    // The user changed the colour; buttonUp is TRUE when the change is finished
    // (a slider let go), FALSE while a slider is still being dragged.
    virtual void ColorChanged(COLORREF col, BOOL buttonUp) = 0;
    // The picker's window is closing, by the user or by Destroy; the picker is
    // freed right after this call and must not be used any more.
    virtual void BeingDestroyed(ColorPicker *picker) = 0;

protected:
    ~HSVCallback() {}
};

class ColorPicker {
public:
    // Shows col (and title, when given, as the window's caption) without telling the callback.
    virtual void SetColor(COLORREF col, const char *title = nullptr) = 0;
    virtual COLORREF GetColor() = 0;
    virtual HWND GetHwnd() = 0;
    // Closes the window; the callback hears BeingDestroyed and the picker is freed.
    virtual void Destroy() = 0;

protected:
    ~ColorPicker() {}
};

// Opens a picker owned by owner (may be null) showing initColor, with its top left
// corner at *pos in screen coordinates or, without pos, centred over the owner.
// Null when the window cannot be made.
HOST_API ColorPicker *CreateColorPicker(HWND owner, COLORREF initColor, POINT *pos, HSVCallback *callback,
                                        const char *title);
