#include "quillflare/render/FlareRendClusterDlg.h"

#include "host/inode.h"
#include "host/interface.h"
#include "quillflare/FlareIds.h"
#include "quillflare/helper/FlareNoisePreview.h"
#include "quillflare/helper/FlareObject.h"
#include "quillflare/helper/FlareParams.h"
#include "quillflare/render/FlareRenderDlg.h"
#include "quillflare/helper/FlareRollups.h"
#include "quillflare/helper/FlareSettings.h"
#include "resources/quillflare/resource.h"

namespace {

// The helper object of node; null when node holds none (or another object).
FlareObject *HelperOf(INode *node) {
    Object *obj = node ? node->GetObjectRef() : nullptr;
    return obj && obj->ClassID() == FLAREOBJECT_CLASS_ID ? static_cast<FlareObject *>(obj) : nullptr;
}

}  // namespace

void RendClusterDlg::SetHelperNode(INode *node) {
    helperNode = node;
    if (!node) {
        helper = nullptr;
        return;
    }
    helper = HelperOf(node);
    if (!helper)
        helperNode = nullptr;
    EnablePickButton(helperNode ? TRUE : FALSE);
    UpdateParentLabel();
}

BOOL RendClusterDlg::Pick(INode *picked) {
    LinkTo(picked);
    return TRUE;
}

void RendClusterDlg::EndPick() {
    Interface *ip = pickInterface;
    pickInterface = nullptr;
    if (ip && ip->GetPickMode() == static_cast<PickModeCallback *>(this))
        ip->ClearPickMode();
}

int RendClusterDlg::SaveSettingFile(HWND window) {
    return SaveSettings(ReadRenderSettingPath, StoreRenderSettingPath);
}

// A loaded look reaches this dialog's pages, the command panel's rollups and
// their preview through the helper's new block (SetFlareLook); this dialog's
// own preview draws it too.
int RendClusterDlg::LoadSettingFile(HWND window) {
    if (!LoadSettings(window, ReadRenderSettingPath, StoreRenderSettingPath))
        return 0;
    if (TumultPreviewDlg *own = owner->Preview())
        own->TumultPreviewRequest(TUMULT_REQUEST_DRAW, GetCOREInterface()->GetTime(), nullptr);
    return 1;
}

BOOL RendClusterDlg::Command(TimeValue t, int id, int code) {
    int settings = SettingsCommand(id);
    if (settings >= 0)
        return settings;
    switch (id) {
        case IDC_FLARE_PICK:
            if (code == BN_RIGHTCLICK) {
                AskUnlink(t, GetFlareRollupInterface() != nullptr);
                return 1;
            }
            if (code != 0 || !helper || !GetFlareRollupInterface())
                return 1;
            {
                // The pick runs on the command panel's interface of the open rollups.
                IObjParam *ip = GetFlareRollupInterface();
                if (ip->GetCommandMode() && ip->GetCommandMode()->ID() == CID_STDPICK) {
                    ip->SetStdCommandMode(CID_OBJMOVE);
                } else {
                    ip->SetPickMode(this);
                    pickInterface = ip;
                }
            }
            helperNode = SelectedHelperNode();
            return 1;
    }
    return 0;
}

BOOL RendClusterDlg::DlgProc(TimeValue t, ParamMap *map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            InitButtons(hWnd);
            helperNode = helper ? SelectedHelperNode() : nullptr;
            EnablePickButton(helperNode ? TRUE : FALSE);
            return 1;
        case WM_DESTROY:
            // The host's pick mode must not outlive the page it was started from.
            EndPick();
            ReleaseButtons();
            return 0;
        case PMC_ITEM_REMAPPED:
            // The particle gradient colours both previews of the helper.
            if (wParam == PID_PARTICLE_GRADIENT && helper)
                for (TumultPreviewDlg *preview : {GetFlareTumultPreview(), owner->Preview()})
                    if (preview)
                        preview->TumultPreviewRequest(TUMULT_REQUEST_DRAW, t, nullptr);
            return 0;
        case WM_COMMAND:
            return Command(t, LOWORD(wParam), HIWORD(wParam));
    }
    return 0;
}
