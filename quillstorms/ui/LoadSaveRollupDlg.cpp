/*
 * Builds a page of three image buttons and turns their clicks into actions on one
 * QuillstormsObject. DlgProc creates the buttons on WM_INITDIALOG, frees them on WM_DESTROY and
 * routes the commands in between. Saving and loading hand UseSettingsFile a callback together with
 * the object, while a reset fills a fresh parameter block and swaps it in. Without an object the
 * three actions return 0 before any dialog opens.
 */
#include "quillstorms/ui/LoadSaveRollupDlg.h"

#include "host/custcont.h"
#include "host/interface.h"
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsParams.h"
#include "quillstorms/ui/QuillstormsResources.h"
#include "quillstorms/object/QuillstormsSettings.h"
#include "resources/quillstorms/LoadSaveResources.h"
#include "vantor/interface/BitmapPairs.h"
#include "vantor/interface/SettingsFiles.h"

namespace {

const int kImageSize = 22;
// Pairs of shown text and pattern, each closed by a zero; the literal's own terminator supplies
// the second zero that ends the list.
const char kFilter[] = "Quillstorms (*.qsa)\0*.qsa\0All Files (*.*)\0*.*\0";

ICustButton *SetUpButton(HWND dlg, int id, const char *tip, HIMAGELIST images, int image) {
    ICustButton *b = GetICustButton(GetDlgItem(dlg, id));
    if (!b)
        return nullptr;
    b->SetType(CBT_PUSH);
    b->SetTooltip(TRUE, tip);
    b->SetImage(images, image, image, image, image, kImageSize, kImageSize);
    return b;
}

}  // namespace

LoadSaveRollupDlg::~LoadSaveRollupDlg() {
    Release();
}

void LoadSaveRollupDlg::InitDialog(HWND hWnd) {
    // A repeated WM_INITDIALOG would otherwise lose the old buttons and image list.
    Release();
    window = hWnd;
    images = ImageList_Create(kImageSize, kImageSize, ILC_MASK, 3, 0);
    // The order sets the image numbers 0, 1 and 2 that the SetUpButton calls below pass.
    const int pairs[3][2] = {
        {IDB_QSA_LOAD, IDB_QSA_LOAD_MASK}, {IDB_QSA_SAVE, IDB_QSA_SAVE_MASK}, {IDB_QSA_DEFAULT, IDB_QSA_DEFAULT_MASK}};
    AddBitmapPairs(images, GetQuillstormsInstance(), pairs);
    loadButton = SetUpButton(hWnd, IDC_QSA_LOAD, "Load a Setting", images, 0);
    saveButton = SetUpButton(hWnd, IDC_QSA_SAVE, "Save a Setting", images, 1);
    defaultButton = SetUpButton(hWnd, IDC_QSA_DEFAULT, "Set to default values", images, 2);
}

// Runs from InitDialog, WM_DESTROY and the destructor, so each handle is cleared after it is freed
// and a second call finds nothing to do.
void LoadSaveRollupDlg::Release() {
    for (ICustButton **b : {&loadButton, &saveButton, &defaultButton}) {
        if (*b)
            ReleaseICustButton(*b);
        *b = nullptr;
    }
    if (images)
        ImageList_Destroy(images);
    images = nullptr;
}

BOOL LoadSaveRollupDlg::DlgProc(TimeValue t, ParamMap *m, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            map = m;
            InitDialog(hWnd);
            return 1;
        case WM_DESTROY:
            Release();
            window = nullptr;
            return 1;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDC_QSA_SAVE:
                    SaveSettings(hWnd);
                    return 1;
                case IDC_QSA_LOAD:
                    // 2 is returned only after a successful load; a cancelled or failed one gives
                    // 1, like the other messages.
                    return LoadSettings(hWnd) ? 2 : 1;
                case IDC_QSA_DEFAULT:
                    return ResetSettings(hWnd) ? 2 : 1;
            }
            return 1;
    }
    return 1;
}

int LoadSaveRollupDlg::SaveSettings(HWND owner) {
    if (!object)
        return 0;
    char folder[SETTINGS_PATH_SIZE] = "";
    // Without a remembered folder the dialog gets null rather than the empty buffer.
    int haveFolder = ReadSettingPath(folder);
    SettingsDialog dialog = {
        GetCOREInterface()->GetMAXHWnd(), GetQuillstormsInstance(), kFilter, "Save Quillstorm-File", "qsa",
        haveFolder ? folder : nullptr};
    auto save = [](void *o, const char *path) {
        return SaveQuillstormsSettings(static_cast<QuillstormsObject *>(o), path);
    };
    return UseSettingsFile(TRUE, dialog, QUILLSTORMS_SETTINGS_EXT, save, object, WriteSettingPath);
}

int LoadSaveRollupDlg::LoadSettings(HWND owner) {
    if (!object)
        return 0;
    char folder[SETTINGS_PATH_SIZE] = "";
    int haveFolder = ReadSettingPath(folder);
    HINSTANCE instance = owner ? HINSTANCE(GetWindowLongPtrA(owner, GWLP_HINSTANCE)) : GetQuillstormsInstance();
    SettingsDialog dialog = {owner, instance, kFilter, "Load Quillstorm-File", "qsa", haveFolder ? folder : nullptr};
    auto load = [](void *o, const char *path) {
        return LoadQuillstormsSettings(static_cast<QuillstormsObject *>(o), path);
    };
    return UseSettingsFile(FALSE, dialog, QUILLSTORMS_SETTINGS_EXT, load, object, WriteSettingPath);
}

int LoadSaveRollupDlg::ResetSettings(HWND owner) {
    if (!object)
        return 0;
    if (MessageBoxA(owner, "Do you really want to reset all Parameters ?", "Request", MB_YESNO | MB_ICONEXCLAMATION) !=
        IDYES)
        return 0;
    ParameterBlock *fresh = CreateParameterBlock(0, QuillstormsParamDescs, kQuillstormsBlockVersion);
    if (!fresh)
        return 0;
    // The new block is filled while the object still uses its old one, so ReplaceParamBlock
    // installs a block that already holds the defaults.
    object->ResetParameters(fresh);
    // A block that is not installed has been released.
    return object->ReplaceParamBlock(fresh) ? 1 : 0;
}
