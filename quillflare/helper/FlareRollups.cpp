/*
 * Shows one helper at a time in a single set of rollups whose state is shared by the whole file.
 * Beginning an edit creates the pages if there are none and then points them at the helper and its
 * block; ending it with the remove flag stores which pages were open in the helper's mask and
 * destroys them. Without that flag the pages stay up for the next helper to take over. Replacing a
 * look block or forgetting a helper goes through the same pointing step, so the pages follow.
 */
#include "quillflare/helper/FlareRollups.h"

#include <new>

#include "host/rollup.h"
#include "quillflare/helper/FlareConvert.h"
#include "quillflare/FlareEntry.h"
#include "quillflare/FlareIds.h"
#include "quillflare/helper/FlareNoisePreview.h"
#include "quillflare/helper/FlareObject.h"
#include "quillflare/helper/FlareObjectDlg.h"
#include "quillflare/helper/FlareParams.h"
#include "quillflare/render/FlareRenderDlg.h"
#include "quillflare/helper/FlareSettings.h"
#include "resources/quillflare/resource.h"
#include "vantor/interface/LibServices.h"
#include "vantor/interface/Parammap.h"
#include "vantor/interface/SelectionRollup.h"

namespace {

// The rollup state; everything here runs on the host's user-interface thread.
IObjParam *current = nullptr;
FlareObject *shown = nullptr;
ParamMap *maps[FLARE_ROLLUP_COUNT];
FlareObjectDlg *objectDlg = nullptr;
TumultPreviewDlg *preview = nullptr;
HWND convertPage = nullptr;
SelectionRollup selection;

// The distance switches and every value the helper's viewport icon draws.
const int kGlobalsRedraw[] = {PID_USE_DISTANCE, PID_USE_RADIAL};
// Both pages list the two switches because a redraw request is set on one map and does not reach
// the other page's.
const int kDistanceRedraw[] = {PID_USE_DISTANCE, PID_NEAR_DISTANCE, PID_FAR_DISTANCE, PID_USE_EMITTER_PLANE,
                               PID_USE_RADIAL,   PID_NEAR_RADIAL,   PID_FAR_RADIAL,   PID_RADIAL_DIRECTION};

ULONG RollupFlags(FlareObject *helper, int bit) {
    // A set bit means open: with a mask of 5, bit 2 gives 0 and bit 3 gives APPENDROLL_CLOSED.
    return (helper->GetRollupMask() >> bit) & 1 ? 0 : APPENDROLL_CLOSED;
}

// Makes dlg the user dialog of m: dlg while m keeps it, else null (the map
// has let go of it). Without memory for it (dlg null) the page works without.
template <class Dlg>
Dlg *AttachUserDlg(ParamMap *m, Dlg *dlg) {
    if (!dlg)
        return nullptr;
    m->setUserDlgClass(dlg);
    // Only the pointers are compared; dlg must not be dereferenced here, since the map may already
    // have let go of it.
    return m->getUserDlgClass() == dlg ? dlg : nullptr;
}

void SetMaskBit(FlareObject *helper, int bit, BOOL open) {
    uint32_t mask = helper->GetRollupMask();
    helper->SetRollupMask(open ? mask | (1u << bit) : mask & ~(1u << bit));
}

// Points every part of the rollups at helper and its block.
void PointAt(FlareObject *helper, ParameterBlock *block) {
    // Null for both arguments leaves the pages standing but detached from any helper.
    shown = helper;
    if (objectDlg)
        objectDlg->SetObject(helper);
    if (preview)
        preview->SetHelper(helper);
    for (ParamMap *m : maps)
        if (m)
            m->setIPBlock(block);
    // The Convert page is a plain window without a map, so it keeps its helper in the window's
    // user data.
    if (convertPage)
        SetWindowLongPtrA(convertPage, GWLP_USERDATA, LONG_PTR(helper));
}

}  // namespace

// Gives the live array of FLARE_ROLLUP_COUNT entries; an entry is null while its page does not
// exist or could not be created.
ParamMap **GetFlareRollupMaps() {
    return maps;
}
FlareObjectDlg *GetFlareObjectDlg() {
    return objectDlg;
}
TumultPreviewDlg *GetFlareTumultPreview() {
    return preview;
}
HWND GetFlareConvertPage() {
    return convertPage;
}
IObjParam *GetFlareRollupInterface() {
    return current;
}
FlareObject *GetFlareRollupHelper() {
    return shown;
}

// Goes through all pages because one parameter can have controls on several: Particle Radius has
// one on Globals, one on the age page and two on the distance page.
void RemapFlareRollups(int pid) {
    for (ParamMap *map : maps)
        RemapFlareMap(map, pid);
}

void RemapFlareMap(ParamMap *map, int pid) {
    // A page may show one parameter in two places ("Particle Distance
    // Effects" shows the radius and the luminous twice): every item of pid.
    if (!map)
        return;
    for (int i = 0; i < map->numItems(); ++i) {
        ParamMapItem *item = map->getItem(i);
        if (item && item->getPID() == pid && !item->isBusy())
            item->map();
    }
}

void FlareObject::CreateRollups(ULONG flags) {
    // The Globals map stands for the whole set: while it exists the pages are reused, and
    // BeginFlareRollups points them at the new helper afterwards.
    if (!maps[FLARE_ROLLUP_GLOBALS]) {
        char emitter[] = "Part.Sys";
        selection.SetNames(nullptr, emitter, nullptr, nullptr);
        selection.AddRollup(!IsCreating(), FLAREOBJECT_CLASS_ID, 0x17);
        const char *help = GetHelpFilePath();
        for (int i = 0; i < FLARE_ROLLUP_COUNT; ++i) {
            const FlareRollupPage &page = GetFlareRollupPage(i);
            ParamMap *m = CreateParamMap(page.rows, look, GetFlareInstance(), MAKEINTRESOURCEA(page.dlgTemplate),
                                         page.title, PMW_ROLLUP, RollupFlags(this, page.maskBit));
            maps[i] = m;
            if (!m)
                continue;
            if (i == FLARE_ROLLUP_GLOBALS) {
                objectDlg = AttachUserDlg(m, new (std::nothrow) FlareObjectDlg(this));
                for (int pid : kGlobalsRedraw)
                    m->setRedraw(pid, 1);
            } else if (i == FLARE_ROLLUP_DISTANCE) {
                for (int pid : kDistanceRedraw)
                    m->setRedraw(pid, 1);
            } else if (i == FLARE_ROLLUP_TUMULT) {
                preview = AttachUserDlg(m, new (std::nothrow) TumultPreviewDlg(this));
            }
            m->setHelpFile(help);
        }
    }
    // Tested apart from the maps because it has its own conditions. It needs current, which
    // BeginFlareRollups sets before the call, and the target helper class to be plugged in.
    if (!convertPage && current && flags != 1 && IsClassPlugged(HELPER_CLASS_ID, NIMBREL_HELPER_CLASS_ID))
        convertPage = current->AddRollupPage(GetFlareInstance(), MAKEINTRESOURCEA(IDD_FLARE_CONVERT),
                                             FlareConvertPageProc, "Convert", LPARAM(this),
                                             RollupFlags(this, FLARE_CONVERT_MASK_BIT));
}

void BeginFlareRollups(FlareObject *helper, IObjParam *ip, ULONG flags) {
    current = ip;
    if (!ip || ip->GetQuietMode())
        return;
    // Has to come before CreateRollups, which passes IsCreating on to the selection rollup.
    helper->SetCreating(flags & BEGIN_EDIT_CREATE ? 1 : 0);
    helper->CreateRollups(flags);
    // Needed even after creation: pages kept from an earlier edit still show the former helper and
    // block.
    PointAt(helper, helper->GetLookBlock());
    helper->UpdateRenderers(ip->GetTime());
}

void EndFlareRollups(FlareObject *helper, IObjParam *ip, ULONG flags) {
    if (ip)
        ip->ClearPickMode();
    if (flags & END_EDIT_REMOVEUI) {
        selection.DelRollup();
        for (int i = 0; i < FLARE_ROLLUP_COUNT; ++i) {
            ParamMap *m = maps[i];
            if (!m)
                continue;
            // The open state is read while the page's window still exists, so this has to precede
            // DestroyParamMap.
            SetMaskBit(helper, GetFlareRollupPage(i).maskBit, IsRollupPanelOpen(m->getHWnd()));
            if (i == FLARE_ROLLUP_GLOBALS)
                objectDlg = nullptr;
            else if (i == FLARE_ROLLUP_TUMULT)
                preview = nullptr;
            // The slot and the dialog pointer are cleared before the map is destroyed, so code
            // reached during the teardown finds null instead of a dying page.
            maps[i] = nullptr;
            DestroyParamMap(m);
        }
        if (convertPage) {
            SetMaskBit(helper, FLARE_CONVERT_MASK_BIT, IsRollupPanelOpen(convertPage));
            HWND page = convertPage;
            convertPage = nullptr;
            if (ip)
                ip->DeleteRollupPage(page);
        }
        shown = nullptr;
    }
    current = nullptr;
    helper->SetCreating(0);
}

void SetFlareLook(FlareObject *helper, ParameterBlock *block) {
    if (!helper || !block)
        return;
    if (shown == helper)
        PointAt(helper, block);
    // Rollups and render dialogs move to the new block first, so none of them still points at the
    // old one when the helper's reference to it is replaced.
    PointRenderDialogsAt(helper, block);
    helper->ReplaceReference(0, block, TRUE);
}

void ForgetFlareHelper(FlareObject *helper) {
    // A helper that is not on display changes nothing, so the pages of another one stay as they
    // are.
    if (helper && shown == helper)
        PointAt(nullptr, nullptr);
}

INT_PTR CALLBACK FlareConvertPageProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            SetWindowLongPtrA(hWnd, GWLP_USERDATA, lParam);
            return 1;
        case WM_DESTROY:
            SetWindowLongPtrA(hWnd, GWLP_USERDATA, 0);
            return 0;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDC_FLARE_CONVERT) {
                // The user data is null once PointAt has detached the page; the click then
                // converts nothing but still counts as handled.
                if (auto *helper = reinterpret_cast<FlareObject *>(GetWindowLongPtrA(hWnd, GWLP_USERDATA)))
                    ConvertToNimbrel(helper);
                return 1;
            }
            return 0;
    }
    return 0;
}
