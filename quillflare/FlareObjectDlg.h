// The user dialog of a cluster helper's "Globals" rollup: the parent particle
// system (its label, the pick and unlink of the pick button), the renderer's
// setup button, and the load, save and reset buttons of the look.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include "host/custcont.h"
#include "vantor/interface/Parammap.h"

class FlareObject;
class INode;

// What a rollup that links a helper to its parent particle system keeps: the
// button images, the four buttons (null until the dialog is initialised), the
// dialog window, the helper and its node (null when not found).
class ParentLinkUI : public ParamMapUserDlg {
public:
    // Whether node may become the helper's parent: it is not the current
    // parent and its object is a particle system.
    BOOL Filter(INode *node);
    // Makes picked the parent of the helper's node (keeping the helper's
    // world position), then moves the helper onto its pivot and shows the
    // helper in its renderer's dialog. TRUE ends the pick.
    BOOL Pick(INode *picked);

protected:
    ~ParentLinkUI() {}
    // The helper's node when it is the first selected node, else null.
    INode *SelectedHelperNode();
    void UpdateParentLabel();
    void EnablePickButton(BOOL on);

public:
    HIMAGELIST images = nullptr;
    ICustButton *loadButton = nullptr;
    ICustButton *saveButton = nullptr;
    ICustButton *resetButton = nullptr;
    ICustButton *pickButton = nullptr;
    HWND hDlg = nullptr;
    FlareObject *helper = nullptr;
    INode *helperNode = nullptr;
};

class FlareObjectDlg final : public ParentLinkUI {
public:
    explicit FlareObjectDlg(FlareObject *h) { helper = h; }

    BOOL DlgProc(TimeValue t, ParamMap *map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void DeleteThis() override { delete this; }

    // Points the dialog at another helper (null: only forgets the old one).
    void SetObject(FlareObject *h);
    // The file dialogs of the settings files: 1 when a file was written or
    // loaded into the helper, 0 otherwise.
    int SaveSettingFile(HWND owner);
    int LoadSettingFile(HWND owner);

private:
    ~FlareObjectDlg() {}
    void InitDialog(ParamMap *map, HWND hWnd);
    void SetSetupText(ParamMap *map);
    void Setup(ParamMap *map);
    void Release();
    BOOL Command(TimeValue t, ParamMap *map, int id, int code);
};
