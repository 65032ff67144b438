// The user dialog of the render dialog's cluster page: the parent particle
// system of the helper chosen in the list (its label, the pick and unlink of
// the pick button) and the load, save and reset buttons of its look. It has
// no setup button: the dialog is the renderer's own.
#pragma once

#include "quillflare/helper/FlareObjectDlg.h"

class FlareRendParamDlg;

class RendClusterDlg final : public ParentLinkUI {
public:
    explicit RendClusterDlg(FlareRendParamDlg *owner) : owner(owner) {}

    BOOL DlgProc(TimeValue t, ParamMap *map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void DeleteThis() override { delete this; }
    // Links the helper below picked; TRUE ends the pick.
    BOOL Pick(INode *picked) override;
    // Ends the host's pick mode when this dialog is its callback, on the
    // interface the pick was started on: the pick goes with the page and
    // with the renderer of the dialog.
    void EndPick();

    // The helper of node becomes the edited one (null: none, the label and
    // the pick button stay as they are).
    void SetHelperNode(INode *node);
    // The file dialogs of the settings files (folder value "SettingPath"):
    // 1 when a file was written or loaded into the helper, 0 otherwise.
    int SaveSettingFile(HWND owner) override;
    int LoadSettingFile(HWND owner) override;

private:
    ~RendClusterDlg() { EndPick(); }
    BOOL Command(TimeValue t, int id, int code);

    FlareRendParamDlg *owner;
    // The interface of the open rollups that the last pick was started on.
    Interface *pickInterface = nullptr;
};
