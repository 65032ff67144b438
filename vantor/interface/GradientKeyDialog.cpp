/*
 * Opens, retargets and destroys the dialogs that edit a gradient control's keys, and runs the file
 * dialogs that load and save gradients. A dialog starts in DlgProc, which stores a new
 * GradientKeyDialog in DWLP_USER; InitDialog then collects the child controls and calls Attach,
 * which lends the target's key lists to the editors. Later input reaches Command or HandOn, which
 * pass it on by window message, so no key is changed here directly. AskFileName serves both
 * loading and saving, and its hooks work from the file-scope hookData. Destroy ends the object at
 * WM_DESTROY.
 */
#include "vantor/interface/GradientKeyDialog.h"

#include <commdlg.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "host/lefields.h"
#include "vantor/interface/BitmapPairs.h"
#include "vantor/interface/CustButton.h"
#include "vantor/interface/GradientControlState.h"
#include "vantor/interface/GradientResources.h"
#include "vantor/interface/GradientSettings.h"

namespace {

// The window of the dialog that controls share, or null. GradientControlState has a member of the
// same name, but that one is a flag telling whether the control uses this window or its own
// keyDialog. The handle may be stale, so it is tested with IsWindow before a dialog is looked up
// through it.
HWND sharedDialog = nullptr;

// What the file dialog hooks keep of the dialog that opened them; kept after the
// file dialogs close, as is the Load dialog's preview flag.
struct HookData {
    GradientKeyDialog *keyDialog;
    // The control being loaded or saved: the display or one of the editors.
    HWND control;
    // A separate control of the key dialog that loads the file being previewed, so typing a name
    // leaves the edited gradient alone.
    HWND preview;
};
HookData hookData;
bool hookDataKept = false;
char previewName[256];
// True while the last typed name loaded into the preview control; ShowPreview draws nothing
// otherwise.
bool previewShown = false;

// Has to run before CreateDialogParamA: Windows normally fails to create a dialog whose template
// names a window class that is not registered.
void EnsureClasses() {
    HINSTANCE module = GradientModule();
    InitCustomControls(module);
    InitCustButton(module);
    InitGradientControl(module);
}

// N is deduced from the table, so the list is sized to its pairs. The caller owns the list; for
// the dialog's two lists Destroy frees them.
template <int N>
HIMAGELIST MakeImages(int w, int h, const int (&pairs)[N][2]) {
    HIMAGELIST list = ImageList_Create(w, h, ILC_COLOR24 | ILC_MASK, N, 0);
    AddBitmapPairs(list, GradientModule(), pairs);
    return list;
}

// Bit 0 is colour and bit 1 alpha, both in a control's mode and in the answer to GC_LOADFILE: 3
// gives "Color and Alpha", 2 gives "Alpha". Both bits are tested first, since 3 would also pass
// the colour test. With neither bit the result is null and the callers leave their label alone.
const char *PartsLabel(LRESULT mode) {
    if ((mode & 3) == 3)
        return "Color and Alpha";
    if (mode & 1)
        return "Color";
    if (mode & 2)
        return "Alpha";
    return nullptr;
}

// Only a file of the disk is opened for a preview: no folder, no device, no pipe.
bool IsRegularFile(const char *name) {
    DWORD attributes = GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
        return false;
    // Sharing for reading and writing lets the test succeed on a file another program holds open
    // for writing. The handle serves only to ask for the file type and is closed before the
    // preview loads the file by name.
    HANDLE h = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool disk = GetFileType(h) == FILE_TYPE_DISK;
    CloseHandle(h);
    return disk;
}

UINT_PTR CALLBACK SaveHook(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: {
            // lCustData points to a local variable of AskFileName, so the struct is copied, not
            // its address.
            hookData = *reinterpret_cast<HookData *>(reinterpret_cast<OPENFILENAMEA *>(lParam)->lCustData);
            hookDataKept = true;
            if (const char *label = PartsLabel(SendMessageA(hookData.control, GC_GETMODE, 0, 0)))
                SetDlgItemTextA(dlg, IDC_GRADIENT_PARTLABEL, label);
            return 0;
        }
        case WM_PAINT: {
            // BeginPaint and EndPaint validate the update region; without them Windows would go on
            // sending WM_PAINT. The gradient is drawn afterwards into the child window, not
            // through this paint context.
            PAINTSTRUCT ps;
            BeginPaint(dlg, &ps);
            EndPaint(dlg, &ps);
            if (hookDataKept)
                SendMessageA(hookData.control, GC_DRAWINTO,
                             reinterpret_cast<WPARAM>(GetDlgItem(dlg, IDC_GRADIENT_DISPLAY)), 0);
            return 1;
        }
    }
    return 0;
}

void ShowPreview(HWND dlg) {
    if (hookDataKept && previewShown)
        SendMessageA(hookData.preview, GC_DRAWINTO, reinterpret_cast<WPARAM>(GetDlgItem(dlg, IDC_GRADIENT_DISPLAY)), 0);
}

UINT_PTR CALLBACK LoadHook(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            hookData = *reinterpret_cast<HookData *>(reinterpret_cast<OPENFILENAMEA *>(lParam)->lCustData);
            hookDataKept = true;
            return 1;
        case WM_COMMAND: {
            // Only a text change of the file name field matters here, and only once WM_INITDIALOG
            // has filled hookData.
            if (HIWORD(wParam) != EN_CHANGE || LOWORD(wParam) != IDC_FILE_NAME || !hookDataKept)
                return 0;
            GetDlgItemTextA(dlg, IDC_FILE_NAME, previewName, sizeof previewName);
            LRESULT parts = 0;
            // An empty name, or one that is no regular file, leaves parts at 0 and takes the same
            // path as a file the preview control refuses. Half-typed names come here constantly,
            // so failure is silent.
            if (previewName[0] && IsRegularFile(previewName))
                parts = SendMessageA(hookData.preview, GC_LOADFILE, 0, reinterpret_cast<LPARAM>(previewName));
            HWND frame = GetDlgItem(dlg, IDC_GRADIENT_DISPLAY);
            if (!parts) {
                // Clearing the flag keeps later WM_PAINTs from drawing the previous file again;
                // the label and the frame are wiped for the same reason.
                previewShown = false;
                SetDlgItemTextA(dlg, IDC_GRADIENT_PARTLABEL, "");
                InvalidateRect(frame, nullptr, TRUE);
                return 0;
            }
            previewShown = true;
            ShowPreview(dlg);
            if (const char *label = PartsLabel(parts))
                SetDlgItemTextA(dlg, IDC_GRADIENT_PARTLABEL, label);
            return 0;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(dlg, &ps);
            EndPaint(dlg, &ps);
            ShowPreview(dlg);
            return 0;
        }
    }
    return 0;
}

// The folder of path, with its separator, becomes the start of the next file dialog.
void StoreFolder(const char *path, WORD fileOffset) {
    char folder[256];
    // The file name's offset is also the length of the folder with its separator: for "C:\g\a.grd"
    // it is 5, so "C:\g\" is stored as 6 bytes with the terminator. A longer folder is cut to 255
    // characters to leave room for that terminator.
    size_t n = fileOffset < sizeof folder ? fileOffset : sizeof folder - 1;
    std::memcpy(folder, path, n);
    folder[n] = '\0';
    WriteGradientSetting("SettingPath", REG_SZ, folder, DWORD(n + 1));
}

// The dialog (or the control's own) whose target is gc.
bool Shows(HWND dialog, const GradientControlState *gc) {
    // A stored handle can outlive its window, and Of answers null for a window that is no key
    // dialog; both count as not showing gc.
    GradientKeyDialog *d = dialog && IsWindow(dialog) ? GradientKeyDialog::Of(dialog) : nullptr;
    return d && d->Target() == gc;
}

HWND CreateKeyDialog(GradientControlState *gc, int kind) {
    // The template decides which editors exist, and Kind later reads the kind back from them. Any
    // kind other than 3 and 1 gets the alpha template, so callers rule out 0 beforehand.
    int id = kind == 3 ? IDD_GRADIENT_KEYS : (kind == 1 ? IDD_GRADIENT_COLOR_KEYS : IDD_GRADIENT_ALPHA_KEYS);
    EnsureClasses();
    return CreateDialogParamA(GradientModule(), MAKEINTRESOURCEA(id), gc->self, GradientKeyDialog::DlgProc,
                              reinterpret_cast<LPARAM>(gc->self));
}

}  // namespace

bool AppendGradientExtension(char *buffer, size_t size) {
    size_t n = std::strlen(buffer);
    // The 5 bytes are the four characters and the terminator. With a 256-byte buffer a name of 251
    // characters still fits (251 + 5 = 256), one of 252 does not.
    if (n + 5 > size)
        return false;
    std::memcpy(buffer + n, ".grd", 5);
    return true;
}

GradientKeyDialog *GradientKeyDialog::Of(HWND dlg) {
    // DWLP_USER holds a GradientKeyDialog only in windows run by DlgProc, so the procedure is
    // compared before the value is cast. The result is also null for a key dialog that has not
    // been initialised yet or has already run Destroy.
    if (!dlg || GetWindowLongPtrA(dlg, DWLP_DLGPROC) != reinterpret_cast<LONG_PTR>(&GradientKeyDialog::DlgProc))
        return nullptr;
    return reinterpret_cast<GradientKeyDialog *>(GetWindowLongPtrA(dlg, DWLP_USER));
}

// Runs at creation and again on every retargeting, so all that depends on the target has to be set
// here. A window that is no gradient control leaves target null and the editors as they were.
void GradientKeyDialog::Attach(HWND window) {
    GradientControlState *gc = GradientControlOf(window);
    target = gc;
    if (!gc)
        return;
    // The copy is taken before the user can edit anything through the new target, and it is what
    // Reset brings back. Attaching the same control again therefore moves the point Reset returns
    // to.
    if (resetCopy)
        SendMessageA(resetCopy, GC_COPY, reinterpret_cast<WPARAM>(window), 0);
    // The display shows both lists together, so it is set up only in the dialog that has both
    // editors.
    if (colorEditor && alphaEditor && display)
        SendMessageA(display, GC_USELISTS, reinterpret_cast<WPARAM>(gc->colorList),
                     reinterpret_cast<LPARAM>(gc->alphaList));
    struct Row {
        HWND editor;
        GradientList *list;
        unsigned clamp;
        int check, load, save;
        UINT getEnabled;
    } rows[] = {
        {colorEditor, gc->colorList, GC_MODE_CLAMPCOLOR, IDC_GRADIENT_COLOR_CHECK, IDC_GRADIENT_COLOR_LOAD,
         IDC_GRADIENT_COLOR_SAVE, GC_GETCOLORENABLED},
        {alphaEditor, gc->alphaList, GC_MODE_CLAMPALPHA, IDC_GRADIENT_ALPHA_CHECK, IDC_GRADIENT_ALPHA_LOAD,
         IDC_GRADIENT_ALPHA_SAVE, GC_GETALPHAENABLED},
    };
    for (Row &r : rows) {
        if (!r.editor)
            continue;
        bool color = r.clamp == GC_MODE_CLAMPCOLOR;
        // Each editor gets just its own list and null for the other.
        SendMessageA(r.editor, GC_USELISTS, color ? reinterpret_cast<WPARAM>(r.list) : 0,
                     color ? 0 : reinterpret_cast<LPARAM>(r.list));
        if (GradientControlState *e = GradientControlOf(r.editor)) {
            // The target's clamp bit for this row is mirrored into the editor's mode, set or
            // cleared, while the editor's other mode bits stay.
            e->mode = (gc->mode & r.clamp) ? e->mode | r.clamp : e->mode & ~r.clamp;
            Redraw(e);
        }
        bool on = SendMessageA(window, r.getEnabled, 0, 0) != 0;
        CheckDlgButton(dialog, r.check, on ? BST_CHECKED : BST_UNCHECKED);
        EnableWindow(r.editor, on);
    }
}

BOOL GradientKeyDialog::InitDialog(HWND targetWindow) {
    // The order of the pairs matters: SetImage below picks images by index, 0 (linear) for the
    // released button, 1 (spline) for the pressed one and 2 (grey) for both disabled states.
    static const int interpPairs[3][2] = {{IDB_GRADIENT_LINEAR, IDB_GRADIENT_LINEAR_MASK},
                                          {IDB_GRADIENT_SPLINE, IDB_GRADIENT_SPLINE_MASK},
                                          {IDB_GRADIENT_INTERP_GREY, IDB_GRADIENT_LINEAR_MASK}};
    static const int buttonPairs[4][2] = {{IDB_GRADIENT_LOAD, IDB_GRADIENT_LOAD_MASK},
                                          {IDB_GRADIENT_LOAD_GREY, IDB_GRADIENT_LOAD_MASK},
                                          {IDB_GRADIENT_SAVE, IDB_GRADIENT_SAVE_MASK},
                                          {IDB_GRADIENT_SAVE_GREY, IDB_GRADIENT_SAVE_MASK}};
    interpImages = MakeImages(24, 14, interpPairs);
    buttonImages = MakeImages(18, 16, buttonPairs);
    // Positions are limited to the gradient's range 0 to 1 and multipliers to non-negative values;
    // the two tangents may take either sign.
    posSpin = SetupFloatSpinner(dialog, IDC_GRADIENT_POS_SPIN, IDC_GRADIENT_POS_EDIT, 0.0f, 1.0f, 0.0f, 0.1f);
    multSpin = SetupFloatSpinner(dialog, IDC_GRADIENT_MULT_SPIN, IDC_GRADIENT_MULT_EDIT, 0.0f, 1e30f, 1.0f, 0.1f);
    inSpin = SetupFloatSpinner(dialog, IDC_GRADIENT_INTAN_SPIN, IDC_GRADIENT_INTAN_EDIT, -1e30f, 1e30f, 0.0f, 0.1f);
    outSpin = SetupFloatSpinner(dialog, IDC_GRADIENT_OUTTAN_SPIN, IDC_GRADIENT_OUTTAN_EDIT, -1e30f, 1e30f, 0.0f, 0.1f);
    swatch = GetIColorSwatch(GetDlgItem(dialog, IDC_GRADIENT_SWATCH), RGB(0, 0, 0), "Color");
    interpButton = GetICustButton(GetDlgItem(dialog, IDC_GRADIENT_INTERP));
    if (interpButton)
        interpButton->SetImage(interpImages, 0, 1, 2, 2, 24, 14);

    // These have to be found before Attach, which works on them. GetDlgItem gives null for a
    // control the template lacks, and a null editor is how the rest of the class knows that its
    // list is not shown.
    display = GetDlgItem(dialog, IDC_GRADIENT_DISPLAY);
    colorEditor = GetDlgItem(dialog, IDC_GRADIENT_COLOR);
    alphaEditor = GetDlgItem(dialog, IDC_GRADIENT_ALPHA);
    resetCopy = GetDlgItem(dialog, IDC_GRADIENT_RESETCOPY);
    Attach(targetWindow);

    auto buttons = [this](int load, int save) {
        SendDlgItemMessageA(dialog, load, CUSTBUTTON_SETIMAGES, 0x00000101, reinterpret_cast<LPARAM>(buttonImages));
        SendDlgItemMessageA(dialog, save, CUSTBUTTON_SETIMAGES, 0x02020303, reinterpret_cast<LPARAM>(buttonImages));
    };
    for (HWND editor : {colorEditor, alphaEditor}) {
        if (!editor)
            continue;
        if (editor == colorEditor)
            buttons(IDC_GRADIENT_COLOR_LOAD, IDC_GRADIENT_COLOR_SAVE);
        else
            buttons(IDC_GRADIENT_ALPHA_LOAD, IDC_GRADIENT_ALPHA_SAVE);
        // Both editors get the same spinners, swatch and button, so these are shared between the
        // rows. Destroy has to take them back from each editor.
        SendMessageA(editor, GC_SETPOSSPINNER, reinterpret_cast<WPARAM>(posSpin), 0);
        SendMessageA(editor, GC_SETMULTSPINNER, reinterpret_cast<WPARAM>(multSpin), 0);
        SendMessageA(editor, GC_SETTANSPINNERS, reinterpret_cast<WPARAM>(inSpin), reinterpret_cast<LPARAM>(outSpin));
        SendMessageA(editor, GC_SETSWATCH, reinterpret_cast<WPARAM>(swatch), 0);
        SendMessageA(editor, GC_SETTYPEBUTTON, reinterpret_cast<WPARAM>(interpButton), 0);
    }
    if (colorEditor && alphaEditor)
        buttons(IDC_GRADIENT_DISPLAY_LOAD, IDC_GRADIENT_DISPLAY_SAVE);

    char rect[256];
    // Only a shared dialog returns to the saved place. Destroy stores four 32-bit values, left,
    // top, right and bottom; SWP_NOSIZE makes just the first two count.
    if (target && target->sharedDialog && ReadGradientSetting("GradientDialog", rect)) {
        auto word = [&rect](int i) { return lefields::Decode<int32_t>(reinterpret_cast<const BYTE *>(rect) + 4 * i); };
        SetWindowPos(dialog, nullptr, word(0), word(1), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return TRUE;
}

BOOL GradientKeyDialog::Command(WPARAM wParam, LPARAM lParam) {
    int id = LOWORD(wParam), code = HIWORD(wParam);
    switch (id) {
        case IDOK:
        case IDCANCEL:
            // The dialog is modeless, so it is ended with DestroyWindow, not EndDialog; WM_DESTROY
            // then leads to Destroy, which deletes this object. Nothing may touch a member after
            // this call.
            DestroyWindow(dialog);
            return TRUE;
        case IDC_GRADIENT_COLOR_LOAD:
        case IDC_GRADIENT_ALPHA_LOAD:
        case IDC_GRADIENT_DISPLAY_LOAD:
        case IDC_GRADIENT_COLOR_SAVE:
        case IDC_GRADIENT_ALPHA_SAVE:
        case IDC_GRADIENT_DISPLAY_SAVE: {
            // The button sends other notifications too; acting only on the release runs the file
            // dialog once per click.
            if (code != CUSTBUTTON_LBUTTONUP)
                return TRUE;
            bool load =
                id == IDC_GRADIENT_COLOR_LOAD || id == IDC_GRADIENT_ALPHA_LOAD || id == IDC_GRADIENT_DISPLAY_LOAD;
            // A Save id is shifted onto the Load id of its row, so one comparison picks the
            // control for both. The resource ids have to keep this distance; a row matching
            // neither editor falls through to the display.
            int row = load ? id : id + 74;
            HWND control =
                row == IDC_GRADIENT_COLOR_LOAD ? colorEditor : (row == IDC_GRADIENT_ALPHA_LOAD ? alphaEditor : display);
            if (control)
                load ? LoadGradient(control) : SaveGradient(control);
            return TRUE;
        }
        case IDC_GRADIENT_COLOR_CHECK:
        case IDC_GRADIENT_ALPHA_CHECK: {
            bool color = id == IDC_GRADIENT_COLOR_CHECK;
            HWND editor = color ? colorEditor : alphaEditor;
            BOOL on = IsDlgButtonChecked(dialog, id) == BST_CHECKED;
            // The editor and its row's Load and Save buttons follow the check box, so a list that
            // is switched off can be neither edited nor loaded or saved from its row.
            if (editor)
                EnableWindow(editor, on);
            EnableWindow(GetDlgItem(dialog, color ? IDC_GRADIENT_COLOR_LOAD : IDC_GRADIENT_ALPHA_LOAD), on);
            EnableWindow(GetDlgItem(dialog, color ? IDC_GRADIENT_COLOR_SAVE : IDC_GRADIENT_ALPHA_SAVE), on);
            if (editor)
                SendMessageA(editor, color ? GC_SETCOLORENABLED : GC_SETALPHAENABLED, on, 0);
            return TRUE;
        }
        case IDC_GRADIENT_INTERP:
            // The control handles the button itself, so the message is handed on with its
            // parameters unchanged.
            if (GradientControlState *current = CurrentControl())
                SendMessageA(current->self, WM_COMMAND, wParam, lParam);
            return TRUE;
        case IDC_GRADIENT_RESET:
            if (target && resetCopy) {
                // The window is kept in a local and tested again after the copy, because handling
                // GC_COPY may run other code; the parent is told only if the control still exists.
                HWND t = target->self;
                SendMessageA(t, GC_COPY, reinterpret_cast<WPARAM>(resetCopy), 0);
                if (HWND parent = IsWindow(t) ? GetParent(t) : nullptr)
                    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(t), GCN_SHARED),
                                 reinterpret_cast<LPARAM>(resetCopy));
            }
            return TRUE;
    }
    return FALSE;
}

// Messages of the dialog's host controls go to the current control as if sent to it.
BOOL GradientKeyDialog::HandOn(UINT msg, WPARAM wParam, LPARAM lParam) {
    GradientControlState *current = CurrentControl();
    switch (msg) {
        case WM_CUSTEDIT_ENTER:
            // Enter in an edit field is turned into a spinner change, so the control has a single
            // case to handle. Enter in the position field arrives there as CC_SPINNER_CHANGE with
            // posSpin in lParam.
            msg = CC_SPINNER_CHANGE;
            [[fallthrough]];
        case CC_SPINNER_CHANGE:
            // A spinner or its edit names the spinner the control hears from.
            switch (LOWORD(wParam)) {
                case IDC_GRADIENT_POS_SPIN:
                case IDC_GRADIENT_POS_EDIT:
                    lParam = reinterpret_cast<LPARAM>(posSpin);
                    break;
                case IDC_GRADIENT_MULT_SPIN:
                case IDC_GRADIENT_MULT_EDIT:
                    lParam = reinterpret_cast<LPARAM>(multSpin);
                    break;
                case IDC_GRADIENT_INTAN_SPIN:
                case IDC_GRADIENT_INTAN_EDIT:
                    lParam = reinterpret_cast<LPARAM>(inSpin);
                    break;
                case IDC_GRADIENT_OUTTAN_SPIN:
                case IDC_GRADIENT_OUTTAN_EDIT:
                    lParam = reinterpret_cast<LPARAM>(outSpin);
                    break;
            }
            break;
        case CC_COLOR_CHANGE:
            lParam = reinterpret_cast<LPARAM>(swatch);
            break;
    }
    // The message counts as handled even when there is no current control to receive it.
    if (current)
        SendMessageA(current->self, msg, wParam, lParam);
    return TRUE;
}

void GradientKeyDialog::Destroy() {
    if (target) {
        if (sharedDialog == dialog)
            sharedDialog = nullptr;
        // The target may already be gone when its dialog is destroyed, so IsLive is asked before
        // the pointer is followed. The handle is cleared only if it is this dialog's, as the
        // control may have another by now.
        if (IsLive(target) && target->keyDialog == dialog)
            target->keyDialog = nullptr;
    }
    RECT r;
    GetWindowRect(dialog, &r);
    unsigned char data[16];
    // The bytes are written lowest first, as InitDialog decodes them. Going through uint32_t keeps
    // negative coordinates, which occur on several monitors: -8 becomes F8 FF FF FF.
    int32_t words[4] = {r.left, r.top, r.right, r.bottom};
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b)
            data[4 * i + b] = BYTE(uint32_t(words[i]) >> (8 * b));
    WriteGradientSetting("GradientDialog", REG_BINARY, data, sizeof data);
    // The editors outlive this call by a moment: they forget the controls first.
    for (HWND editor : {colorEditor, alphaEditor}) {
        if (!editor)
            continue;
        SendMessageA(editor, GC_SETPOSSPINNER, 0, 0);
        SendMessageA(editor, GC_SETMULTSPINNER, 0, 0);
        SendMessageA(editor, GC_SETTANSPINNERS, 0, 0);
        SendMessageA(editor, GC_SETSWATCH, 0, 0);
        SendMessageA(editor, GC_SETTYPEBUTTON, 0, 0);
    }
    // Released only after the loop above, so no editor still holds a pointer to them.
    for (ISpinnerControl *s : {posSpin, multSpin, inSpin, outSpin})
        ReleaseISpinner(s);
    ReleaseICustButton(interpButton);
    ReleaseIColorSwatch(swatch);
    if (interpImages)
        ImageList_Destroy(interpImages);
    if (buttonImages)
        ImageList_Destroy(buttonImages);
    // Child windows are destroyed after this and may still send messages; with the pointer cleared
    // DlgProc ignores them instead of using the deleted object.
    SetWindowLongPtrA(dialog, DWLP_USER, 0);
    delete this;
}

INT_PTR CALLBACK GradientKeyDialog::DlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        if (!lParam)
            return TRUE;
        auto *d = new (std::nothrow) GradientKeyDialog;
        if (!d) {
            DestroyWindow(dlg);
            return FALSE;
        }
        d->dialog = dlg;
        // Stored before InitDialog, because the controls set up there can already send messages to
        // this procedure.
        SetWindowLongPtrA(dlg, DWLP_USER, reinterpret_cast<LONG_PTR>(d));
        return d->InitDialog(reinterpret_cast<HWND>(lParam));
    }
    // Null for messages that come before WM_INITDIALOG or after Destroy; these get the default
    // handling.
    auto *d = reinterpret_cast<GradientKeyDialog *>(GetWindowLongPtrA(dlg, DWLP_USER));
    if (!d)
        return FALSE;
    switch (msg) {
        case WM_COMMAND:
            return d->Command(wParam, lParam);
        case CC_SPINNER_CHANGE:
        case WM_CUSTEDIT_ENTER:
        case CC_COLOR_CHANGE:
            return d->HandOn(msg, wParam, lParam);
        case WM_CLOSE:
            DestroyWindow(dlg);
            return TRUE;
        case WM_DESTROY:
            d->Destroy();
            return TRUE;
    }
    return FALSE;
}

namespace {

// Shows the platform's old-style file dialog; false when cancelled or failed.
bool AskFileName(GradientKeyDialog *d, HWND control, bool save, char (&file)[256], OPENFILENAMEA &ofn) {
    char folder[256];
    int opened = 0;
    ReadGradientSetting("SettingPath", folder, &opened);
    static char title[256];
    file[0] = '\0';
    title[0] = '\0';
    // Can live on the stack: the file dialog is modal and its hook copies the struct during
    // WM_INITDIALOG.
    HookData data = {d, control, GetDlgItem(d->dialog, IDC_GRADIENT_PREVIEW)};
    ofn = OPENFILENAMEA{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = d->dialog;
    ofn.hInstance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(d->dialog, GWLP_HINSTANCE));
    // The list of filters ends with an empty string: the written \0 ends the last pattern and the
    // literal's own terminator ends the list.
    ofn.lpstrFilter = "Gradients (*.grd)\0*.grd\0All Files (*.*)\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    // Without a stored folder Windows chooses the starting one.
    ofn.lpstrInitialDir = opened ? folder : nullptr;
    ofn.lpstrTitle = save ? "Save Gradient-File" : "Load Gradient-File";
    // A hook without OFN_EXPLORER is what selects the old-style dialog; there the hook sees the
    // messages of the dialog itself, which the EN_CHANGE case in LoadHook relies on.
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_LONGNAMES;
    ofn.lpTemplateName = MAKEINTRESOURCEA(save ? IDD_GRADIENT_SAVEFILE : IDD_GRADIENT_OPENFILE);
    ofn.lpfnHook = save ? SaveHook : LoadHook;
    ofn.lCustData = reinterpret_cast<LPARAM>(&data);
    return save ? GetSaveFileNameA(&ofn) != 0 : GetOpenFileNameA(&ofn) != 0;
}

}  // namespace

int GradientKeyDialog::SaveGradient(HWND control) {
    char file[256];
    OPENFILENAMEA ofn;
    if (!AskFileName(this, control, true, file, ofn))
        return 0;
    // A name without extension: its extension offset is its length (or 0, as some
    // file dialogs answer).
    bool fits = true;
    // No default extension is given to the file dialog, so it is added here: "C:\g\a" has length 6
    // and extension offset 6 and becomes "C:\g\a.grd". A name with some other extension is kept.
    if (ofn.nFileExtension == 0 || ofn.nFileExtension == std::strlen(file))
        fits = AppendGradientExtension(file, sizeof file);
    // A name too long for the extension is reported like a failed write, without asking the
    // control to save.
    if (!fits || !SendMessageA(control, GC_SAVEFILE, 0, reinterpret_cast<LPARAM>(file))) {
        MessageBoxA(nullptr, "File couldn't be saved !", "Error", MB_OK);
        return 0;
    }
    StoreFolder(file, ofn.nFileOffset);
    return 1;
}

int GradientKeyDialog::LoadGradient(HWND control) {
    char file[256];
    OPENFILENAMEA ofn;
    if (!AskFileName(this, control, false, file, ofn))
        return 0;
    if (!SendMessageA(control, GC_LOADFILE, 0, reinterpret_cast<LPARAM>(file))) {
        MessageBoxA(nullptr, "File couldn't be loaded !", "Error", MB_OK);
        return 0;
    }
    // The folder is remembered only after a successful load, so a failed one does not change where
    // the next dialog starts.
    StoreFolder(file, ofn.nFileOffset);
    return 1;
}

// ---- what the control asks of its key dialogs

void OpenKeyDialog(GradientControlState *gc) {
    // The low two bits tell which lists the control shows; with none there is nothing to edit and
    // no dialog opens.
    int kind = gc->mode & 3;
    if (!kind)
        return;
    if (!gc->sharedDialog) {
        // A control with its own dialog keeps the one that is open; a handle whose window is gone
        // is replaced.
        if (!gc->keyDialog || !IsWindow(gc->keyDialog))
            gc->keyDialog = CreateKeyDialog(gc, kind);
        return;
    }
    if (sharedDialog && IsWindow(sharedDialog)) {
        GradientKeyDialog *d = GradientKeyDialog::Of(sharedDialog);
        if (d && d->Target() == gc)
            return;
        // The same kind means the same template, so the open window can be retargeted where it
        // stands. Another kind needs other editors, and the window is destroyed and created anew.
        if (d && d->Kind() == kind) {
            d->Attach(gc->self);
            return;
        }
        DestroyWindow(sharedDialog);
    }
    sharedDialog = CreateKeyDialog(gc, kind);
}

HWND KeyDialogShowing(GradientControlState *gc) {
    if (Shows(sharedDialog, gc))
        return sharedDialog;
    if (Shows(gc->keyDialog, gc))
        return gc->keyDialog;
    return nullptr;
}

void ReattachKeyDialog(HWND dialog, GradientControlState *gc) {
    if (GradientKeyDialog *d = GradientKeyDialog::Of(dialog))
        d->Attach(gc->self);
}

// A shared dialog that shows another control stays open. The control's own dialog is destroyed
// whatever it shows.
void DestroyKeyDialogOf(GradientControlState *gc) {
    if (Shows(sharedDialog, gc))
        DestroyWindow(sharedDialog);
    if (gc->keyDialog && IsWindow(gc->keyDialog))
        DestroyWindow(gc->keyDialog);
    // Destroy clears this only for a target that is still live, so it is cleared here in any case.
    gc->keyDialog = nullptr;
}
