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

// What every page handler shares: the page's number, and its window and map,
// set when the page is attached (WM_INITDIALOG, which also enters the window
// in QuillstormsRollups::pages); the dispatch of the messages a page takes to
// its steps. Every message is answered 1 unless a step answers 2 (the
// viewports redraw).
class QUILLSTORMS_API RollupPageDlg : public ParamMapUserDlg {
public:
    BOOL DlgProc(TimeValue t, ParamMap *map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) final;
    void DeleteThis() override { delete this; }

    HWND window = nullptr;
    ParamMap *map = nullptr;

protected:
    explicit RollupPageDlg(int page) : page(page) {}
    virtual ~RollupPageDlg() = default;
    // The page is attached: its buttons taken, its texts and rules shown.
    virtual void Attach(HWND hWnd) {}
    // An item of the page's map was shown or written (PMC_ITEM_MAPPED,
    // PMC_ITEM_REMAPPED).
    virtual void ItemMapped(int pid) {}
    // WM_COMMAND of control id with notification code.
    virtual BOOL Command(HWND hWnd, int id, int code) { return 1; }
    virtual void Destroyed() {}

private:
    int page;
};

// A page with a pick button and buttons of its own: the pick mode ended and
// the old buttons released before the page takes them again, and commands
// only while an object is edited with the host's interface at hand.
class QUILLSTORMS_API PickerRollupDlg : public RollupPageDlg, public RollupPicker {
protected:
    PickerRollupDlg(QuillstormsObject *o, int page) : RollupPageDlg(page) { object = o; }
    // Ends the page's pick mode and releases its buttons (each handler's
    // destructor calls it too).
    virtual void ReleaseButtons() = 0;
    virtual void TakeButtons(HWND hWnd) = 0;
    virtual BOOL EditCommand(HWND hWnd, int id, int code) = 0;
    // Pick buttons are usable outside the create panel.
    BOOL PicksUsable() const;

private:
    void Attach(HWND hWnd) final;
    BOOL Command(HWND hWnd, int id, int code) final;
};

// Page 0, titled with the object name.
class QUILLSTORMS_API MainRollupDlg final : public PickerRollupDlg {
public:
    explicit MainRollupDlg(QuillstormsObject *o);
    ~MainRollupDlg();
    BOOL Filter(INode *node) override;
    BOOL AllowMultiSelect() override { return FALSE; }
    bool TakeHits(ViewExp *vpt) override;
    ICustButton *PickButton() override { return pickButton; }

    void ShowEmitterName();
    void EnablePick(BOOL on);
    void UpdateControls(int pid);

    ICustButton *pickButton = nullptr;  // 1186

private:
    void ReleaseButtons() override;
    void TakeButtons(HWND hWnd) override;
    void ItemMapped(int pid) override { UpdateControls(pid); }
    BOOL EditCommand(HWND hWnd, int id, int code) override;
};

// Page 1, "Emitter".
class QUILLSTORMS_API EmitterRollupDlg final : public PickerRollupDlg {
public:
    enum { PICK_NONE = 0, PICK_LIGHTS = 1, PICK_REFERENCE = 2 };
    explicit EmitterRollupDlg(QuillstormsObject *o);
    ~EmitterRollupDlg();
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
    int pickTarget = PICK_NONE;

private:
    void ReleaseButtons() override;
    void TakeButtons(HWND hWnd) override;
    void ItemMapped(int pid) override { UpdateControls(pid); }
    BOOL EditCommand(HWND hWnd, int id, int code) override;
};

// Page 3, "Type & Mapping".
class QUILLSTORMS_API TypeMappingRollupDlg final : public PickerRollupDlg {
public:
    explicit TypeMappingRollupDlg(QuillstormsObject *o);
    ~TypeMappingRollupDlg();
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

private:
    void ReleaseButtons() override;
    void TakeButtons(HWND hWnd) override;
    void ItemMapped(int pid) override;
    BOOL EditCommand(HWND hWnd, int id, int code) override;
    void Destroyed() override { ReleaseButtons(); }
};

// Page 8, "Master System".
class QUILLSTORMS_API MasterSystemRollupDlg final : public PickerRollupDlg {
public:
    explicit MasterSystemRollupDlg(QuillstormsObject *o);
    ~MasterSystemRollupDlg();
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

private:
    void ReleaseButtons() override;
    void TakeButtons(HWND hWnd) override;
    BOOL EditCommand(HWND hWnd, int id, int code) override;
};

// Page 6, "Fragmentation".
class QUILLSTORMS_API FragmentationRollupDlg final : public RollupPageDlg {
public:
    explicit FragmentationRollupDlg(QuillstormsObject *o);
    void UpdateControls(int pid);

    QuillstormsObject *object = nullptr;

private:
    void Attach(HWND hWnd) override;
    void ItemMapped(int pid) override { UpdateControls(pid); }
    BOOL Command(HWND hWnd, int id, int code) override;
};

// Pages 2 ("Emitter Distance"), 4 ("Size") and 5 ("Rotation & Birth
// Alignment"): rules only, a new handler at every BeginEditParams. The rules
// of the page's own settings run when the page is attached, and the rule of
// each item it shows or writes.
class QUILLSTORMS_API RulesRollupDlg : public RollupPageDlg {
public:
    virtual void UpdateControls(int pid) = 0;

protected:
    // page: the rollup number; first, then second (-1: none): the settings
    // whose rules run when the page is attached.
    RulesRollupDlg(int page, int first, int second = -1) : RollupPageDlg(page), first(first), second(second) {}

private:
    void Attach(HWND hWnd) override;
    // A setting without a rule changes nothing.
    void ItemMapped(int pid) override { UpdateControls(pid); }
    int first, second;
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
