// The handlers of the particle object's rollup pages: what the control
// tables cannot say. Pick modes for scene nodes (emitter, lights, reference
// object, linked systems, instance objects), the node lists with their
// remove and reorder buttons, name and status texts, questions before a
// reset, the emitter's hide button, the manual update, and the rules that
// switch controls on and off by the parameters they depend on
// (UpdateControls, QuillstormsControlRules.cpp).
//
// Each page's map owns its handler and deletes it through DeleteThis when
// the map goes or gets another handler.
#pragma once

#include <windows.h>

#include "host/cmdmode.h"
#include "host/custcont.h"
#include "quillstorms/QuillstormsExport.h"
#include "vantor/interface/Parammap.h"

class QuillstormsObject;
class MapPreviewSwatch;
class MtlBase;

// A pick handler: the host's pick mode asks it (PickModeCallback) and its
// filter (PickNodeCallback) for the nodes of one kind.
class QUILLSTORMS_API RollupPicker : public PickModeCallback, public PickNodeCallback {
public:
    BOOL HitTest(IObjParam *ip, HWND hWnd, ViewExp *vpt, IPoint2 m, int flags) override;
    BOOL Pick(IObjParam *ip, ViewExp *vpt) override;
    BOOL RightClick(IObjParam *ip, ViewExp *vpt) override { return TRUE; }
    // The button of the pick is checked while the mode runs.
    void EnterMode(IObjParam *ip) override;
    void ExitMode(IObjParam *ip) override;
    PickNodeCallback *GetFilter() override { return this; }

    // A click on the pick button: starts the pick mode, or ends the one that
    // runs (back to the creation mode in the create panel, else the move mode).
    void PickButtonClicked();
    // The nodes of the hits become the object's, and the page shows them;
    // false when nothing was done (the pick then just ends).
    virtual bool TakeHits(ViewExp *vpt) = 0;
    virtual ICustButton *PickButton() = 0;
    // A handler going away ends its pick mode first (the host must not call it
    // afterwards); each handler calls it before it releases its buttons.
    void EndOwnPick();

    QuillstormsObject *object = nullptr;

private:
    ICustButton *checked = nullptr;  // the button checked by EnterMode
};

// Page 0, titled with the object name.
class QUILLSTORMS_API MainRollupDlg final : public ParamMapUserDlg, public RollupPicker {
public:
    explicit MainRollupDlg(QuillstormsObject *o) { object = o; }
    ~MainRollupDlg();
    BOOL DlgProc(TimeValue t, ParamMap *map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void DeleteThis() override { delete this; }
    BOOL Filter(INode *node) override;
    BOOL AllowMultiSelect() override { return FALSE; }
    bool TakeHits(ViewExp *vpt) override;
    ICustButton *PickButton() override { return pickButton; }

    void ShowEmitterName();
    void EnablePick(BOOL on);
    void UpdateControls(int pid);

    ParamMap *map = nullptr;
    HWND window = nullptr;
    ICustButton *pickButton = nullptr;  // 1186
};

// Page 1, "Emitter".
class QUILLSTORMS_API EmitterRollupDlg final : public ParamMapUserDlg, public RollupPicker {
public:
    enum { PICK_NONE = 0, PICK_LIGHTS = 1, PICK_REFERENCE = 2 };
    explicit EmitterRollupDlg(QuillstormsObject *o) { object = o; }
    ~EmitterRollupDlg();
    BOOL DlgProc(TimeValue t, ParamMap *map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void DeleteThis() override { delete this; }
    BOOL Filter(INode *node) override;
    BOOL AllowMultiSelect() override { return pickTarget == PICK_LIGHTS; }
    bool TakeHits(ViewExp *vpt) override;
    ICustButton *PickButton() override { return pickTarget == PICK_REFERENCE ? referencePick : lightPick; }

    void ShowEmitterName();
    void ShowMaterial();
    void ShowUpdateTime();
    void ShowReferenceObject();
    void EnablePicks(BOOL on);
    void FillLightList();
    void UpdateControls(int pid);

    ICustButton *lightRemove = nullptr;    // 1469 "REM."
    ICustButton *lightPick = nullptr;      // 1459 "PICK"
    ICustButton *referencePick = nullptr;  // 1460 "Pick Helper"
    HWND window = nullptr;
    int pickTarget = PICK_NONE;
    ParamMap *map = nullptr;

private:
    void ReleaseButtons();
};

// Page 3, "Type & Mapping".
class QUILLSTORMS_API TypeMappingRollupDlg final : public ParamMapUserDlg, public RollupPicker {
public:
    explicit TypeMappingRollupDlg(QuillstormsObject *o) { object = o; }
    ~TypeMappingRollupDlg();
    BOOL DlgProc(TimeValue t, ParamMap *map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void DeleteThis() override { delete this; }
    BOOL Filter(INode *node) override;
    BOOL AllowMultiSelect() override { return TRUE; }
    bool TakeHits(ViewExp *vpt) override;
    ICustButton *PickButton() override { return pickButton; }

    void FillInstanceList();
    void UpdateControls(int pid);
    // The four buttons of the instance list and the list itself.
    void EnableInstanceControls(BOOL on);

    ICustButton *pickButton = nullptr;    // 1052 "Pick Object"
    ICustButton *removeButton = nullptr;  // 1066 "REM."
    ICustButton *upButton = nullptr;      // 1068 "UP"
    ICustButton *downButton = nullptr;    // 1067 "DOWN"
    ICustButton *updateButton = nullptr;  // 1062 "Update Material"
    HFONT listFont = nullptr;
    HWND window = nullptr;
    ParamMap *map = nullptr;

private:
    void ReleaseButtons();
};

// Page 8, "Master System".
class QUILLSTORMS_API MasterSystemRollupDlg final : public ParamMapUserDlg, public RollupPicker {
public:
    explicit MasterSystemRollupDlg(QuillstormsObject *o) { object = o; }
    ~MasterSystemRollupDlg();
    BOOL DlgProc(TimeValue t, ParamMap *map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void DeleteThis() override { delete this; }
    BOOL Filter(INode *node) override;
    BOOL AllowMultiSelect() override { return TRUE; }
    bool TakeHits(ViewExp *vpt) override;
    ICustButton *PickButton() override { return pickButton; }

    void FillSystemList();
    // Also serves the Type & Mapping page's pick button (any handler's).
    static void EnablePick(ICustButton *button, BOOL on);
    void EnablePick(BOOL on) { EnablePick(pickButton, on); }

    ICustButton *pickButton = nullptr;    // 1100 "Pick ParticleSystem"
    ICustButton *removeButton = nullptr;  // 1102 "REM."
    ICustButton *upButton = nullptr;      // 1103 "UP"
    ICustButton *downButton = nullptr;    // 1104 "DOWN"
    HWND window = nullptr;
    ParamMap *map = nullptr;

private:
    void ReleaseButtons();
};

// Page 6, "Fragmentation".
class QUILLSTORMS_API FragmentationRollupDlg final : public ParamMapUserDlg {
public:
    explicit FragmentationRollupDlg(QuillstormsObject *o) : object(o) {}
    BOOL DlgProc(TimeValue t, ParamMap *map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void DeleteThis() override { delete this; }
    void UpdateControls(int pid);

    QuillstormsObject *object = nullptr;
    HWND window = nullptr;
    ParamMap *map = nullptr;
};

// Pages 2 ("Emitter Distance"), 4 ("Size") and 5 ("Rotation & Birth
// Alignment"): rules only, a new handler at every BeginEditParams. The rules
// of the page's own settings run when the page is attached, and the rule of
// each item it shows or writes.
class QUILLSTORMS_API RulesRollupDlg : public ParamMapUserDlg {
public:
    BOOL DlgProc(TimeValue t, ParamMap *map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void DeleteThis() override { delete this; }
    virtual void UpdateControls(int pid) = 0;

    HWND window = nullptr;
    ParamMap *map = nullptr;

protected:
    // page: the rollup number; first, then second (-1: none): the settings
    // whose rules run when the page is attached.
    RulesRollupDlg(int page, int first, int second = -1) : page(page), first(first), second(second) {}
    virtual ~RulesRollupDlg() = default;

private:
    int page, first, second;
};

class QUILLSTORMS_API EmitterDistanceRollupDlg final : public RulesRollupDlg {
public:
    EmitterDistanceRollupDlg();
    void UpdateControls(int pid) override;
};

class QUILLSTORMS_API SizeRollupDlg final : public RulesRollupDlg {
public:
    SizeRollupDlg();
    void UpdateControls(int pid) override;
};

class QUILLSTORMS_API RotationRollupDlg final : public RulesRollupDlg {
public:
    RotationRollupDlg();
    void UpdateControls(int pid) override;
};

// Page 9, "Masks Control": eight small previews of the mask maps.
class QUILLSTORMS_API MasksControlRollupDlg final : public ParamMapUserDlg {
public:
    ~MasksControlRollupDlg();
    BOOL DlgProc(TimeValue t, ParamMap *map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void DeleteThis() override { delete this; }
    int CreateSwatches(HWND window);
    void FreeSwatches();
    int UpdateSwatch(ParamMap *map, int pid, TimeValue t);
    void UpdateAllSwatches(ParamMap *map, TimeValue t);
    static void UpdateMapName(ParamMap *map, int pid);
    // The "Witch" radio buttons follow "Show Masks in Viewport".
    void EnableWitchButtons(ParamMap *map, HWND window, TimeValue t);

    MapPreviewSwatch *swatches[8] = {};
};
