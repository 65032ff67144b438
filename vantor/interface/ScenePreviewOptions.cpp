// The scene preview's options dialog: a modeless dialog over the host's main
// window with the on/off button, the Close button and a rollup window. The
// preview's own page is a parameter map of the preview kind on its block; the
// image filters add their pages when the dialog opens and remove them when it
// closes. The dialog's place on the screen is kept in the registry.
#include <cstdint>

#include "host/custtoolbar.h"
#include "host/lefields.h"
#include "host/mainwnd.h"
#include "vantor/core/ParamBlock2.h"
#include "vantor/interface/FilterManager.h"
#include "vantor/interface/LibServices.h"
#include "vantor/interface/Parammap.h"
#include "vantor/interface/ScenePreview.h"
#include "vantor/interface/ScenePreviewResources.h"
#include "vantor/interface/WndHooks.h"

namespace {

// The key lies under HKEY_LOCAL_MACHINE, so one place is shared by all users of the machine.
// SavePlace and RestorePlace must go on using the same key and value name, or the saved place is
// never found again.
const char kRegistryKey[] = "SOFTWARE\\Autodesk\\3D Studio MAX\\KTZ\\ScenePreview";
const char kPlaceValue[] = "ScenePreviewDialog";
const char kPageTitle[] = "Scene Preview Options";

// Each row ties a parameter of the block to its controls on the page. OptionsInit sets change
// handlers for quality, atmosphere and scene change; the time change row gets none there.
ParamItemDesc kOptionRows[] = {
    ParamItemDesc(PM_RADIO, SP_QUALITY, 0, IDC_SP_LOW, IDC_SP_MEDIUM, IDC_SP_HIGH, 0),
    ParamItemDesc(PM_CHECKBOX, SP_ATMOSPHERE, 0, IDC_SP_ATMOSPHERE),
    ParamItemDesc(PM_CHECKBOX, SP_TIMECHANGE, 0, IDC_SP_TIMECHANGE),
    ParamItemDesc(PM_CHECKBOX, SP_SCENECHANGE, 0, IDC_SP_SCENECHANGE),
};
const int kOptionRowCount = sizeof kOptionRows / sizeof kOptionRows[0];

// The main toolbar's on/off button of the preview, held while this lives.
struct PreviewButton {
    // Both pointers are null before this body runs, and button stays null when there is no
    // toolbar, so users of the struct test button before they call it.
    PreviewButton() {
        toolbar = GetICustToolbar(GetMAXToolbar());
        button = toolbar ? toolbar->GetICustButton(IDM_SCENEPREVIEW_ONOFF) : nullptr;
    }
    // The button is released before the toolbar it was taken from.
    ~PreviewButton() {
        if (button)
            ReleaseICustButton(button);
        if (toolbar)
            ReleaseICustToolbar(toolbar);
    }
    // A copy would release the same two controls a second time.
    PreviewButton(const PreviewButton &) = delete;
    PreviewButton &operator=(const PreviewButton &) = delete;
    ICustToolbar *toolbar = nullptr;
    ICustButton *button = nullptr;
};

// The preview whose options page holds the item.
ScenePreview *PreviewOf(ParamMapItem *item) {
    // Climbs from the item to its map, to the map's page and to the top-level window around it,
    // whose DWLP_USER slot OptionsDlgProc filled with the preview. A missing link on the way gives
    // null, and the handlers below then do nothing.
    ParamMap *map = item ? item->getParamMap() : nullptr;
    HWND page = map ? map->getHWnd() : nullptr;
    HWND dlg = page ? GetAncestor(page, GA_ROOT) : nullptr;
    return dlg ? reinterpret_cast<ScenePreview *>(GetWindowLongPtrA(dlg, DWLP_USER)) : nullptr;
}

// Another quality asks for a resize, where the atmosphere switch below asks only for a new
// rendering.
int QualityChanged(ParamMapItem *item) {
    if (ScenePreview *sp = PreviewOf(item))
        sp->RequestResize();
    return 1;
}

int AtmosphereChanged(ParamMapItem *item) {
    if (ScenePreview *sp = PreviewOf(item))
        sp->RequestRender();
    return 1;
}

// The new setting is read from the parameter block, not from the item. An inactive preview is left
// alone, as there is no running watch to switch.
int SceneWatchChanged(ParamMapItem *item) {
    ScenePreview *sp = PreviewOf(item);
    if (sp && sp->IsActive())
        sp->SetSceneWatch(sp->GetParamBlock()->GetInt(SP_SCENECHANGE, 0));
    return 1;
}

// The dialog's rectangle: four 32-bit ints, little-endian.
void SavePlace(HWND dlg) {
    RECT rc;
    if (!GetWindowRect(dlg, &rc))
        return;
    BYTE data[16];
    // Fixed-width fields keep the value at 16 bytes: a left of 100 is stored as 64 00 00 00 in
    // hex, top follows at offset 4, right at 8 and bottom at 12.
    lefields::Encode<int32_t>(data, rc.left);
    lefields::Encode<int32_t>(data + 4, rc.top);
    lefields::Encode<int32_t>(data + 8, rc.right);
    lefields::Encode<int32_t>(data + 12, rc.bottom);
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRegistryKey, 0, const_cast<char *>(""), 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExA(key, kPlaceValue, 0, REG_BINARY, data, sizeof data);
    RegCloseKey(key);
}

// Moves the dialog to the saved left and top; a missing or short value leaves it.
void RestorePlace(HWND dlg) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    BYTE data[256];
    ULONG type = 0, length = sizeof data;
    int found = FindRegKey(key, const_cast<char *>(kPlaceValue), type, data, length);
    RegCloseKey(key);
    // Of the 16 bytes only the first 8, left and top, are used. SWP_NOSIZE makes the two zeros for
    // width and height ignored, so the dialog keeps the size of its template.
    if (found && length >= 16)
        SetWindowPos(dlg, nullptr, lefields::Decode<int32_t>(data), lefields::Decode<int32_t>(data + 4), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// An open dialog is left as it is. The field optionsDlg is not set here but by OptionsInit, which
// runs inside CreateDialogParamA through WM_INITDIALOG.
int ScenePreview::OpenOptions() {
    if (!optionsDlg) {
        HWND dlg = CreateDialogParamA(GetVantorInstance(), MAKEINTRESOURCEA(IDD_SCENEPREVIEW_OPTIONS), ip->GetMAXHWnd(),
                                      OptionsDlgProc, reinterpret_cast<LPARAM>(this));
        if (dlg)
            ShowWindow(dlg, SW_SHOW);
    }
    return 1;
}

void ScenePreview::OptionsInit(HWND hDlg) {
    // The window and the rollup are stored before anything else because AddRollupPage refuses
    // pages until both are set, and the steps below hand this object to code that adds pages.
    optionsDlg = hDlg;
    optionsRollup = ::GetIRollup(GetDlgItem(hDlg, IDC_SP_ROLLUP));
    optionsMap = CreateSPParamMap(kOptionRows, kOptionRowCount, pblock, this, GetVantorInstance(),
                                  MAKEINTRESOURCEA(IDD_SCENEPREVIEW_PAGE), kPageTitle, PMW_ROLLUP, 0);
    // Without a map the dialog still opens, and the filters get their turn below.
    if (optionsMap) {
        optionsMap->setValItemProc(SP_QUALITY, QualityChanged);
        optionsMap->setValItemProc(SP_ATMOSPHERE, AtmosphereChanged);
        optionsMap->setValItemProc(SP_SCENECHANGE, SceneWatchChanged);
    }
    fpm->BeginPreview(this, 1);
    // Remembers that BeginPreview was called, so that DropOptionsPages calls EndPreview exactly
    // once for it.
    filterPagesOn = TRUE;
    ShowOptionsPages();
    RestorePlace(hDlg);
    PreviewButton toolbar;
    // The caption follows the toolbar button's check state; without a button it reads "Activate".
    BOOL checked = toolbar.button && toolbar.button->IsChecked();
    SetActivateText(checked ? "Deactivate" : "Activate");
}

// Can run twice for one dialog, from CloseOptions and again from OptionsDestroy. Clearing the map
// pointer and the flag makes the second run do nothing.
void ScenePreview::DropOptionsPages() {
    if (optionsMap)
        DestroyParamMap(optionsMap);
    optionsMap = nullptr;
    if (filterPagesOn)
        fpm->EndPreview(this, 1);
    filterPagesOn = FALSE;
}

void ScenePreview::CloseOptions() {
    if (!optionsDlg)
        return;
    // The pages go while the dialog and its rollup are still whole. DestroyWindow then sends
    // WM_DESTROY before it returns, so OptionsDestroy has saved the place and cleared optionsDlg
    // by the time this method ends.
    DropOptionsPages();
    DestroyWindow(optionsDlg);
}

// The dialog goes: whatever is still on its pages goes with it.
void ScenePreview::OptionsDestroy() {
    // Needed for a dialog that is destroyed without CloseOptions, for instance along with its
    // owner window.
    DropOptionsPages();
    if (optionsRollup) {
        // Takes out the panels left over as one run from the first kept index. This relies on
        // pageIndexes being in step with the rollup, which DeleteRollupPage sees to.
        if (pageIndexes.Count() > 0)
            optionsRollup->DeleteRollup(pageIndexes[0], pageIndexes.Count());
        ReleaseIRollup(optionsRollup);
    }
    pageIndexes.SetCount(0);
    optionsRollup = nullptr;
    // The window still exists during WM_DESTROY, so its rectangle can be read; optionsDlg is
    // cleared only afterwards.
    SavePlace(optionsDlg);
    optionsDlg = nullptr;
}

HWND ScenePreview::AddRollupPage(HINSTANCE hInst, LPCSTR dlgTemplate, DLGPROC dlgProc, LPCSTR title, LPARAM param,
                                 DWORD flags) {
    if (!optionsDlg || !optionsRollup)
        return nullptr;
    int index = optionsRollup->AppendRollup(hInst, dlgTemplate, dlgProc, title, param, flags);
    if (index < 0)
        return nullptr;
    // The index is remembered so that OptionsDestroy can remove the panel if nobody does so
    // earlier.
    pageIndexes.Append(1, &index);
    return optionsRollup->GetPanelDlg(index);
}

void ScenePreview::DeleteRollupPage(HWND page) {
    if (!optionsDlg || !optionsRollup)
        return;
    int index = optionsRollup->GetPanelIndex(page);
    if (index < 0)
        return;
    optionsRollup->DeleteRollup(index, 1);
    // Panels behind the removed one move down by one, and the kept indexes follow. With 0, 1, 2
    // and panel 1 removed, 2 becomes 1, the old 1 is dropped and 0 stays, leaving 0, 1. Walking
    // from the end keeps Delete from shifting entries not yet visited.
    for (int i = pageIndexes.Count() - 1; i >= 0; --i) {
        if (pageIndexes[i] == index)
            pageIndexes.Delete(i, 1);
        else if (pageIndexes[i] > index)
            --pageIndexes[i];
    }
}

void ScenePreview::ShowOptionsPages() {
    if (optionsDlg && optionsRollup)
        optionsRollup->Show();
}

void ScenePreview::SetActivateText(const char *text) {
    if (optionsDlg)
        SetDlgItemTextA(optionsDlg, IDC_SP_ACTIVATE, text);
}

void ScenePreview::Deactivate() {
    // A thread counts as well as the active flag, so a preview that has its thread but is not
    // marked active is stopped too.
    if (active || thread) {
        Stop();
        PreviewButton toolbar;
        if (toolbar.button)
            toolbar.button->SetCheck(FALSE);
    }
    // Runs even when the preview was not active, so the dialog closes in either case.
    CloseOptions();
}

INT_PTR CALLBACK ScenePreview::OptionsDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Null for messages that arrive before WM_INITDIALOG has stored the pointer, which is why the
    // cases below test it.
    ScenePreview *sp = reinterpret_cast<ScenePreview *>(GetWindowLongPtrA(hDlg, DWLP_USER));
    switch (msg) {
        case WM_INITDIALOG:
            SetWindowLongPtrA(hDlg, DWLP_USER, lParam);
            reinterpret_cast<ScenePreview *>(lParam)->OptionsInit(hDlg);
            return TRUE;
        case WM_COMMAND:
            if (!sp)
                break;
            switch (LOWORD(wParam)) {
                case IDC_SP_ACTIVATE: {
                    // The toolbar button's new state tells the main window to start or stop.
                    PreviewButton toolbar;
                    if (toolbar.button) {
                        // The check is flipped first because the receiver goes by the button's new
                        // state. SendMessageA returns only after the command is handled, so the
                        // button stays held throughout.
                        toolbar.button->SetCheck(!toolbar.button->IsChecked());
                        SendMessageA(sp->ip->GetMAXHWnd(), WM_COMMAND, IDM_SCENEPREVIEW_ONOFF,
                                     reinterpret_cast<LPARAM>(toolbar.button->GetHwnd()));
                    }
                    return TRUE;
                }
                case IDOK:
                // Escape and the title bar's close box arrive as IDCANCEL as well. A modeless
                // dialog must be ended with DestroyWindow, not EndDialog, and CloseOptions does
                // that.
                case IDCANCEL:
                    sp->CloseOptions();
                    return TRUE;
            }
            break;
        case WM_QUERYNEWPALETTE:
            // DrawDibRealize returns how many palette entries changed; the dialog is repainted
            // only when some did.
            if (sp && sp->hdd && sp->vpDC && DrawDibRealize(sp->hdd, sp->vpDC, FALSE) > 0)
                InvalidateRect(hDlg, nullptr, TRUE);
            return TRUE;
        case WM_DESTROY:
            if (sp)
                sp->OptionsDestroy();
            return TRUE;
    }
    return FALSE;
}
