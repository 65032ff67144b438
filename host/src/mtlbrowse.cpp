// The material and map browser: one list of the classes on offer, with the
// object made for the chosen class named below it.
#include "host/mtlbrowse.h"

#include <string>
#include <vector>

#include "custcont_internal.h"
#include "host/classdesc.h"
#include "host/custcont.h"
#include "host/interface.h"
#include "host/mtl.h"

namespace {

struct MTLBROWSE_INFO {
    HWND self = nullptr;
    DWORD flags = 0;
    std::vector<ClassDesc *> entries;  // one per list entry; null for "NONE"
    int sampleEntry = -1;              // the entry the sample was made for
    MtlBase *sample = nullptr;         // the new object of the chosen class
    int picked = -1;                   // the entry chosen when OK was pressed
};

MTLBROWSE_INFO *MTLBROWSE_GetInfoPtr(HWND hwnd) {
    return reinterpret_cast<MTLBROWSE_INFO *>(GetWindowLongPtrA(hwnd, DWLP_USER));
}

void MTLBROWSE_DropSample(MTLBROWSE_INFO *info) {
    if (info->sample)
        info->sample->DeleteThis();
    info->sample = nullptr;
    info->sampleEntry = -1;
}

void MTLBROWSE_AddClasses(MTLBROWSE_INFO *info, SClass_ID sid) {
    for (ClassDesc *cd : GetClassDirectory().ClassesOf(sid))
        if (cd->IsPublic())
            info->entries.push_back(cd);
}

BOOL MTLBROWSE_InitDialog(HWND hwnd, MTLBROWSE_INFO *info) {
    info->self = hwnd;
    SetWindowLongPtrA(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(info));
    bool mtls = info->flags & MTLBROWSE_MTLSONLY, maps = info->flags & MTLBROWSE_MAPSONLY;
    if (mtls == maps)
        mtls = maps = true;
    if (info->flags & MTLBROWSE_INCNONE)
        info->entries.push_back(nullptr);
    if (mtls)
        MTLBROWSE_AddClasses(info, MATERIAL_CLASS_ID);
    if (maps)
        MTLBROWSE_AddClasses(info, TEXMAP_CLASS_ID);
    HWND list = GetDlgItem(hwnd, IDC_MB_LIST);
    for (ClassDesc *cd : info->entries)
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(cd ? cd->ClassName() : "NONE"));
    EnableWindow(GetDlgItem(hwnd, IDOK), FALSE);
    CenterWindow(hwnd, GetParent(hwnd));
    return TRUE;
}

// A class entry chosen: its object is made at once (the one of an entry
// chosen before goes) and named below the list.
void MTLBROWSE_SelChange(MTLBROWSE_INFO *info) {
    int sel = int(SendDlgItemMessageA(info->self, IDC_MB_LIST, LB_GETCURSEL, 0, 0));
    EnableWindow(GetDlgItem(info->self, IDOK), sel >= 0);
    if (sel == info->sampleEntry)
        return;
    MTLBROWSE_DropSample(info);
    std::string text;
    if (sel >= 0 && sel < int(info->entries.size()) && info->entries[sel]) {
        ClassDesc *cd = info->entries[sel];
        auto *made = static_cast<ReferenceTarget *>(cd->Create(0));
        info->sample = dynamic_cast<MtlBase *>(made);
        if (!info->sample && made)
            made->DeleteThis();
        info->sampleEntry = sel;
        text = info->sample ? std::string("New ") + cd->ClassName() : std::string("(cannot be made)");
    }
    SetDlgItemTextA(info->self, IDC_MB_INFO, text.c_str());
}

BOOL MTLBROWSE_Command(MTLBROWSE_INFO *info, WPARAM wParam) {
    switch (LOWORD(wParam)) {
        case IDC_MB_LIST:
            if (HIWORD(wParam) == LBN_SELCHANGE)
                MTLBROWSE_SelChange(info);
            else if (HIWORD(wParam) == LBN_DBLCLK)
                PostMessageA(info->self, WM_COMMAND, IDOK, 0);
            return TRUE;
        case IDOK:
            // The entry as the list shows it, even when it was chosen without a notification.
            MTLBROWSE_SelChange(info);
            info->picked = int(SendDlgItemMessageA(info->self, IDC_MB_LIST, LB_GETCURSEL, 0, 0));
            EndDialog(info->self, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(info->self, IDCANCEL);
            return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK MTLBROWSE_DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG)
        return MTLBROWSE_InitDialog(hwnd, reinterpret_cast<MTLBROWSE_INFO *>(lParam));
    MTLBROWSE_INFO *info = MTLBROWSE_GetInfoPtr(hwnd);
    if (!info)
        return FALSE;
    switch (msg) {
        case WM_COMMAND:
            return MTLBROWSE_Command(info, wParam);
        case WM_CLOSE:
            EndDialog(hwnd, IDCANCEL);
            return TRUE;
    }
    return FALSE;
}

}  // namespace

MtlBase *Interface::DoMaterialBrowseDlg(HWND hParent, DWORD flags, BOOL &newMat, BOOL &cancel) {
    MTLBROWSE_INFO info;
    info.flags = flags;
    INT_PTR answer = DialogBoxParamA(HostInstance(), MAKEINTRESOURCEA(IDD_MTLBROWSE), hParent, MTLBROWSE_DialogProc,
                                     reinterpret_cast<LPARAM>(&info));
    // OK on a class whose object could not be made is no choice either.
    bool chosen = answer == IDOK && info.picked >= 0 && (!info.entries[info.picked] || info.sample);
    cancel = chosen ? FALSE : TRUE;
    newMat = info.sample ? TRUE : FALSE;
    return info.sample;
}
