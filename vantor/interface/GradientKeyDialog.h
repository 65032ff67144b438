// The key dialog of a gradient control: a modeless dialog that shows a control
// (its target) in one or two editors working directly on the target's key lists,
// with the spinners, colour swatch and interpolation button the editors drive, a
// check box per list that switches it on and off, Reset (the gradient as it was
// when the dialog took its target) and a Load and a Save button per row that read
// and write gradient files through the platform's file dialogs, with a live
// preview while a file name is typed.
//
// By default all controls share one key dialog, which is retargeted to a clicked
// control of the same kind and replaced for another kind; with the registry value
// "NonStaticDialog" = "1" every control has its own.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstddef>

#include "host/custcont.h"

struct GradientControlState;

class GradientKeyDialog {
public:
    // The dialog procedure of the three key-dialog templates; the creation
    // parameter is the target control's window.
    static INT_PTR CALLBACK DlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
    // The state of a key dialog window; null for any other window.
    static GradientKeyDialog *Of(HWND dlg);

    // Takes a control as target: the reset copy takes its keys, the editors and
    // the display use its lists.
    void Attach(HWND target);
    // 1 saved (loaded), 0 cancelled or failed; control is the display or an editor.
    int SaveGradient(HWND control);
    int LoadGradient(HWND control);

    // Lists shown: 1 colour, 2 alpha, 3 both.
    int Kind() const { return (colorEditor ? 1 : 0) | (alphaEditor ? 2 : 0); }
    GradientControlState *Target() const { return target; }
    HWND Window() const { return dialog; }

    ISpinnerControl *posSpin = nullptr;
    ISpinnerControl *multSpin = nullptr;
    ISpinnerControl *inSpin = nullptr;
    ISpinnerControl *outSpin = nullptr;
    ICustButton *interpButton = nullptr;
    IColorSwatch *swatch = nullptr;
    HWND dialog = nullptr;
    HWND display = nullptr;
    HWND colorEditor = nullptr;
    HWND alphaEditor = nullptr;
    HWND resetCopy = nullptr;
    HIMAGELIST interpImages = nullptr;
    HIMAGELIST buttonImages = nullptr;
    GradientControlState *target = nullptr;

private:
    BOOL InitDialog(HWND target);
    BOOL Command(WPARAM wParam, LPARAM lParam);
    BOOL HandOn(UINT msg, WPARAM wParam, LPARAM lParam);
    void Destroy();
};

// Appends ".grd" to the name in buffer (of size bytes) when it has room; false
// when the name with the extension would not fit (the buffer is left as it was).
bool AppendGradientExtension(char *buffer, size_t size);
