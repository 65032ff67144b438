// The user dialog of a cluster helper's "Globals" rollup: the parent particle
// system (its label, the pick and unlink of the pick button), the renderer's
// setup button, and the load, save and reset buttons of the look.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include "host/cmdmode.h"
#include "host/custcont.h"
#include "vantor/interface/Parammap.h"

class FlareObject;
class INode;

// What a rollup that links a helper to its parent particle system keeps: the
// button images, the four buttons (null until the dialog is initialised), the
// dialog window, the helper and its node (null when not found).
class ParentLinkUI : public ParamMapUserDlg, public PickModeCallback, public PickNodeCallback {
public:
    // Whether node may become the helper's parent: it is not the current
    // parent and its object is a particle system.
    BOOL Filter(INode *node) override;
    // The choice of a parent particle system; TRUE ends the pick.
    virtual BOOL Pick(INode *picked) = 0;

    // The host's pick mode: a hit is a node the filter takes; the pick is the
    // view's first hit; a right click ends the mode; the pick button shows
    // whether the mode runs.
    BOOL HitTest(IObjParam *ip, HWND hWnd, ViewExp *vpt, IPoint2 m, int flags) override;
    BOOL Pick(IObjParam *ip, ViewExp *vpt) override;
    BOOL RightClick(IObjParam *ip, ViewExp *vpt) override { return TRUE; }
    void EnterMode(IObjParam *ip) override;
    void ExitMode(IObjParam *ip) override;
    PickNodeCallback *GetFilter() override { return this; }
    BOOL AllowMultiSelect() override { return FALSE; }
    // The file dialogs of the settings files: 1 when a file was written or
    // loaded into the helper, 0 otherwise.
    virtual int SaveSettingFile(HWND owner) = 0;
    virtual int LoadSettingFile(HWND owner) = 0;

protected:
    ~ParentLinkUI() {}
    // The helper's node when it is the first selected node, else null.
    INode *SelectedHelperNode();
    void UpdateParentLabel();
    void EnablePickButton(BOOL on);
    // The window, the image list and the load, save, reset and pick buttons.
    void InitButtons(HWND hWnd);
    // Lets go of what InitButtons made and forgets the window.
    void ReleaseButtons();
    // Makes picked the parent of the helper's node (keeping the helper's
    // world position), moves the helper onto its pivot and shows the new
    // parent's name; false when there is no window, pick or helper.
    bool LinkTo(INode *picked);
    // The pick button's right click: after the user's yes the helper leaves
    // its parent, keeping its place; the viewports redraw when asked.
    void AskUnlink(TimeValue t, bool redraw);
    // The file dialogs of the settings files, with the registry value that
    // keeps their folder: 1 when a file was written or loaded into the
    // helper, 0 otherwise.
    int SaveSettings(int (*readPath)(char *), int (*storePath)(const char *));
    int LoadSettings(HWND owner, int (*readPath)(char *), int (*storePath)(const char *));
    // The load, save and reset buttons (reset asks first): the dialog
    // procedure's answer, or -1 for another control.
    int SettingsCommand(int id);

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
    // Links the helper below picked and shows it in its renderer's dialog.
    BOOL Pick(INode *picked) override;

    // Points the dialog at another helper (null: only forgets the old one).
    void SetObject(FlareObject *h);
    // A click of the creation mode gave the helper a node: the pick button
    // may choose its parent.
    void EnableCreationPick() { EnablePickButton(TRUE); }
    // The creation linked that node below a particle system: its parent shows.
    void ShowCreatedNode(INode *node) {
        helperNode = node;
        UpdateParentLabel();
    }
    int SaveSettingFile(HWND owner) override;
    int LoadSettingFile(HWND owner) override;

private:
    ~FlareObjectDlg() {}
    void ResumeCreation(IObjParam *ip);
    void InitDialog(ParamMap *map, HWND hWnd);
    void SetSetupText(ParamMap *map);
    void Setup(ParamMap *map);
    BOOL Command(TimeValue t, ParamMap *map, int id, int code);
};
