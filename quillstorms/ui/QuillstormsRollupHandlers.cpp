// The message handling of the rollup pages' handlers: buttons taken when a
// page is attached, pick buttons, node lists, name and status texts, the
// questions before a reset and the buttons of their own.
#include <windows.h>

#include <cstdio>

#include "host/inode.h"
#include "host/interface.h"
#include "quillstorms/sim/DynamicMaster.h"
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsParams.h"
#include "quillstorms/ui/QuillstormsRollupDlgs.h"
#include "quillstorms/ui/QuillstormsRollupTexts.h"
#include "quillstorms/ui/QuillstormsRollups.h"

namespace {

// A COLORREF is laid out as 0x00BBGGRR: this one has full green with red and blue at C0, a light
// green.
const COLORREF kPickHighlight = 0xC0FFC0;
// Here the low byte, red, is the full one, which gives a light red.
const COLORREF kSwitchHighlight = 0xC0C0FF;

// Takes the pointer by reference and clears it, so the release steps can run more than once, from
// Attach, WM_DESTROY or a destructor, without giving a button back twice.
void Release(ICustButton *&button) {
    if (button)
        ReleaseICustButton(button);
    button = nullptr;
}

// Each button taken here has to go back through ReleaseICustButton. The result is null when the
// page has no such control, and the helpers below accept that.
ICustButton *Take(HWND window, int id) {
    HWND control = GetDlgItem(window, id);
    return control ? GetICustButton(control) : nullptr;
}

// A pick button: a check button lit in the pick colour.
ICustButton *TakePick(HWND window, int id, BOOL rightClick) {
    ICustButton *b = Take(window, id);
    if (b) {
        b->SetType(CBT_CHECK);
        b->SetHighlightColor(kPickHighlight);
        // Asked for by the two picks that a right click resets, the emitter's and the reference
        // object's; their EditCommand waits for BN_RIGHTCLICK.
        if (rightClick)
            b->SetRightClickNotify(TRUE);
    }
    return b;
}

// Borrows the button just long enough to set its colour, so the handler keeps no pointer to it and
// has nothing to release later.
void Highlight(HWND window, int id, COLORREF c) {
    if (ICustButton *b = Take(window, id)) {
        b->SetHighlightColor(c);
        ReleaseICustButton(b);
    }
}

void Enable(ICustButton *b, BOOL on) {
    if (b)
        b->Enable(on);
}

int Pid(WPARAM wParam) {
    return int(LOWORD(wParam));
}

// A list button: op runs on the selected line of list box id, then fill
// shows the list again (its first line selected); 2 redraws the viewports.
// Without a selected line nothing happens.
template <class Op, class Fill>
BOOL OnSelectedLine(HWND window, int id, Op op, Fill fill) {
    // LB_GETCURSEL answers LB_ERR, which is -1, when no line is selected.
    int line = int(SendDlgItemMessageA(window, id, LB_GETCURSEL, 0, 0));
    if (line < 0)
        return 1;
    // The line number is read first and the list is filled last, because filling empties the list
    // box and shows what op left in the object.
    op(line);
    fill();
    return 2;
}

BOOL Ask(HWND owner, const char *question) {
    return MessageBoxA(owner, question, "Request", MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

}  // namespace

// ------------------------------------------------------ what pages share

BOOL RollupPageDlg::DlgProc(TimeValue t, ParamMap *m, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            // Map and window are stored before Attach, because the steps it starts, such as
            // ShowEmitterName and FillLightList, do nothing while window is null.
            map = m;
            window = hWnd;
            QuillstormsRollups::pages[page] = hWnd;
            Attach(hWnd);
            return 1;
        case PMC_ITEM_MAPPED:
        case PMC_ITEM_REMAPPED:
            ItemMapped(Pid(wParam));
            return 1;
        case WM_COMMAND:
            // The only step whose answer is passed on, so a command can return 2 to have the
            // viewports redrawn.
            return Command(hWnd, LOWORD(wParam), HIWORD(wParam));
        case WM_DESTROY:
            Destroyed();
            return 1;
        default:
            return 1;
    }
}

void PickerRollupDlg::Attach(HWND hWnd) {
    // Taking the buttons overwrites the stored pointers, so those of an earlier attach are given
    // back first, or they would never be released.
    ReleaseButtons();
    TakeButtons(hWnd);
}

BOOL PickerRollupDlg::Command(HWND hWnd, int id, int code) {
    // The EditCommand overrides use object without a test of their own and rely on this one.
    if (!object || !SimpleParticle::ip)
        return 1;
    return EditCommand(hWnd, id, code);
}

BOOL PickerRollupDlg::PicksUsable() const {
    // In the create panel the picks start disabled; QuillstormsObject::EnableCreationPicks enables
    // them once the object's node exists.
    return object && !object->inCreatePanel;
}

// ---------------------------------------------------------------- main page

MainRollupDlg::MainRollupDlg(QuillstormsObject *o) : PickerRollupDlg(o, ROLLUP_MAIN) {}

// Each picker page makes this call in its own destructor: once the base destructor runs, the
// override can no longer be reached through a virtual call.
MainRollupDlg::~MainRollupDlg() {
    ReleaseButtons();
}

void MainRollupDlg::ReleaseButtons() {
    // The pick mode ends while the button it has checked is still held; only then is the button
    // released.
    EndOwnPick();
    Release(pickButton);
}

void MainRollupDlg::ShowEmitterName() {
    // The "::" is needed because the member hides the free function of the same name. The leading
    // "<" of "<None>" also makes that function write to the main page's label instead of the
    // Emitter page's field.
    if (window && object)
        ::ShowEmitterName(window, object, "<None>");
}

void MainRollupDlg::EnablePick(BOOL on) {
    Enable(pickButton, on);
}

void MainRollupDlg::TakeButtons(HWND hWnd) {
    Highlight(hWnd, IDC_FIRE, kSwitchHighlight);
    Highlight(hWnd, IDC_FRAG, kSwitchHighlight);
    Highlight(hWnd, IDC_FREEZE, kPickHighlight);
    pickButton = TakePick(hWnd, IDC_MAIN_EMITTER_PICK, TRUE);
    EnablePick(PicksUsable());
    // The rules run once for each of these settings, so the controls fit the current values before
    // anything is changed.
    for (int pid : {PID_BIRTH_TYPE, PID_LIFE_MASK, PID_SPEED_MASK, PID_SIZE_DEPENDENCE_ON})
        UpdateControls(pid);
    ShowEmitterName();
}

BOOL MainRollupDlg::EditCommand(HWND hWnd, int id, int code) {
    if (id != IDC_MAIN_EMITTER_PICK)
        return 1;
    if (code == BN_CLICKED) {
        // A left click only starts or ends the pick mode. The object changes later, in TakeHits,
        // so the answer stays 1.
        PickButtonClicked();
    } else if (code == BN_RIGHTCLICK && object->emitterNode &&
               Ask(hWnd, "Do you really want to reset the Object-Based-Emitter ?")) {
        // The emitter is cleared before the name is shown, since ShowEmitterName reads the
        // object's current node. The question comes up only when there is an emitter to reset.
        object->emitterHolder.SetEmitter(nullptr);
        ShowEmitterName();
        object->InvalidateSimulation(TRUE);
        return 2;
    }
    return 1;
}

// ------------------------------------------------------------- Emitter page

EmitterRollupDlg::EmitterRollupDlg(QuillstormsObject *o) : PickerRollupDlg(o, ROLLUP_EMITTER) {}

EmitterRollupDlg::~EmitterRollupDlg() {
    ReleaseButtons();
}

void EmitterRollupDlg::ReleaseButtons() {
    EndOwnPick();
    Release(lightRemove);
    Release(lightPick);
    Release(referencePick);
}

void EmitterRollupDlg::ShowEmitterName() {
    if (window && object)
        ::ShowEmitterName(window, object, "None");
}

// The map of the block the page shows: a load or a reset points the page at
// the new block before the object holds it.
void EmitterRollupDlg::ShowMaterial() {
    // Without a map, or with a block of another type, null is passed and ShowEmitterMaterial falls
    // back on the object's own block.
    if (window && object)
        ShowEmitterMaterial(window, object, map ? dynamic_cast<ParameterBlock *>(map->getIPBlock()) : nullptr);
}

void EmitterRollupDlg::ShowUpdateTime() {
    if (!window || !object)
        return;
    char text[32];
    // The time is kept in ticks and shown in whole frames, the rest cut off: at 160 ticks per
    // frame, 1700 ticks give 10 and the button reads "Update 10". A single digit is padded with a
    // space.
    snprintf(text, sizeof text, "Update %2d", int(object->manualUpdateTime / GetTicksPerFrame()));
    SetPageButtonText(window, IDC_UPDATE, text);
}

void EmitterRollupDlg::ShowReferenceObject() {
    if (window && object)
        ::ShowReferenceObject(window, object);
}

void EmitterRollupDlg::EnablePicks(BOOL on) {
    Enable(lightPick, on);
    Enable(referencePick, on);
}

void EmitterRollupDlg::FillLightList() {
    if (window && object)
        ShowLightList(window, object);
}

// The page's window is already stored when this runs, so the Show and Fill steps at the end reach
// their controls.
void EmitterRollupDlg::TakeButtons(HWND hWnd) {
    lightPick = TakePick(hWnd, IDC_LIGHT_PICK, FALSE);
    referencePick = TakePick(hWnd, IDC_REFOBJECT_PICK, TRUE);
    EnablePicks(PicksUsable());
    lightRemove = Take(hWnd, IDC_LIGHT_REMOVE);
    UpdateControls(PID_USE_MATERIAL);
    UpdateControls(PID_EMIT_DIRECTION);
    FillLightList();
    ShowReferenceObject();
    ShowEmitterName();
    ShowMaterial();
    ShowUpdateTime();
}

BOOL EmitterRollupDlg::EditCommand(HWND hWnd, int id, int code) {
    if ((id == IDC_LIGHT_PICK || id == IDC_REFOBJECT_PICK) && code == BN_CLICKED) {
        // One handler serves two picks. PickButton and AllowMultiSelect both go by pickTarget, so
        // it is set before the pick mode starts and asks them.
        pickTarget = id == IDC_LIGHT_PICK ? PICK_LIGHTS : PICK_REFERENCE;
        PickButtonClicked();
        return 1;
    }
    if (id == IDC_REFOBJECT_PICK && code == BN_RIGHTCLICK) {
        // Without a reference node the question is not asked, and either way the answer 1 leaves
        // the object and the viewports as they are.
        if (!object->referenceHolder.HasNode() || !Ask(hWnd, "Do you really want to reset the Reference-Object ?"))
            return 1;
        object->referenceHolder.SetNode(nullptr);
        ShowReferenceObject();
        object->InvalidateSimulation(TRUE);
        return 2;
    }
    if (id == IDC_LIGHT_REMOVE && code == BN_CLICKED)
        return OnSelectedLine(
            hWnd, IDC_LIGHT_LIST, [&](int i) { object->lights.RemoveLight(i); }, [&] { FillLightList(); });
    if (id == IDC_UPDATE && code == BN_CLICKED) {
        // The update comes first so that the button shows the time as ManualUpdate leaves it.
        object->ManualUpdate();
        ShowUpdateTime();
    }
    return 1;
}

// ------------------------------------------------------ Type & Mapping page

TypeMappingRollupDlg::TypeMappingRollupDlg(QuillstormsObject *o) : PickerRollupDlg(o, ROLLUP_TYPE_MAPPING) {}

TypeMappingRollupDlg::~TypeMappingRollupDlg() {
    ReleaseButtons();
}

// Runs at WM_DESTROY through Destroyed and again from the destructor. Every pointer is cleared,
// and so is the font handle, so the second run finds nothing to free.
void TypeMappingRollupDlg::ReleaseButtons() {
    EndOwnPick();
    Release(pickButton);
    Release(removeButton);
    Release(upButton);
    Release(downButton);
    Release(updateButton);
    if (listFont)
        DeleteObject(listFont);
    listFont = nullptr;
}

// With two or more objects each line starts with its place on a scale from 0 to 255: three objects
// show 0, 127 (127.5 cut off) and 255. A single object shows its name alone.
void TypeMappingRollupDlg::FillInstanceList() {
    if (window && object)
        ShowInstanceList(window, object);
}

// Switches the list and its four buttons together; "Update Material" is not among them and keeps
// its state.
void TypeMappingRollupDlg::EnableInstanceControls(BOOL on) {
    MasterSystemRollupDlg::EnablePick(pickButton, on);
    Enable(upButton, on);
    Enable(downButton, on);
    Enable(removeButton, on);
    if (window)
        EnableWindow(GetDlgItem(window, IDC_INSTANCE_LIST), on);
}

void TypeMappingRollupDlg::TakeButtons(HWND hWnd) {
    pickButton = TakePick(hWnd, IDC_INSTANCE_PICK, FALSE);
    MasterSystemRollupDlg::EnablePick(pickButton, PicksUsable());
    upButton = Take(hWnd, IDC_INSTANCE_UP);
    downButton = Take(hWnd, IDC_INSTANCE_DOWN);
    removeButton = Take(hWnd, IDC_INSTANCE_REMOVE);
    updateButton = Take(hWnd, IDC_UPDATE_MATERIAL);
    // Courier gives every character the same width, which keeps the padded numbers at the start of
    // the lines, and the names after them, in columns.
    listFont = CreateFontA(6, 0, 0, 0, 400, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0x32, "Courier");
    // WM_SETFONT does not hand the font over: the handler still owns it, and ReleaseButtons
    // deletes it. FALSE leaves out an immediate redraw.
    SendDlgItemMessageA(hWnd, IDC_INSTANCE_LIST, WM_SETFONT, (WPARAM)listFont, FALSE);
    UpdateControls(PID_PARTICLE_TYPES);
    FillInstanceList();
}

void TypeMappingRollupDlg::ItemMapped(int pid) {
    // The rules of the settings below "Particle Types" hold only for the
    // types that use them: a setting shown or changed on its own runs the
    // rule of the type, which runs theirs where they apply (otherwise "Map
    // Type" would come back under meta particles at every redisplay of the
    // page).
    switch (pid) {
        case PID_PARTICLE_TYPES:
        case PID_AUTO_COARSENESS:
        case PID_MAP_TYPE:
        case PID_MATERIAL_SOURCE:
        case PID_INSTANCE_MASK:
            UpdateControls(PID_PARTICLE_TYPES);
            break;
        default:
            break;
    }
}

BOOL TypeMappingRollupDlg::EditCommand(HWND hWnd, int id, int code) {
    // Notifications such as a new selection in the list box also arrive as WM_COMMAND; only clicks
    // go further.
    if (code != BN_CLICKED)
        return 1;
    InstanceObjectList &list = object->instances;
    auto fill = [&] { FillInstanceList(); };
    switch (id) {
        case IDC_INSTANCE_PICK:
            PickButtonClicked();
            return 1;
        case IDC_UPDATE_MATERIAL:
            // Needs no selected line, unlike the list buttons below, and answers 2 so that the
            // viewports redraw.
            object->RebuildParticleMaterial();
            object->InvalidateDisplayMesh(TRUE);
            return 2;
        case IDC_INSTANCE_REMOVE:
            return OnSelectedLine(
                hWnd, IDC_INSTANCE_LIST, [&](int i) { list.RemoveObject(i); }, fill);
        case IDC_INSTANCE_UP:
            return OnSelectedLine(
                hWnd, IDC_INSTANCE_LIST, [&](int i) { list.MoveUp(i); }, fill);
        case IDC_INSTANCE_DOWN:
            return OnSelectedLine(
                hWnd, IDC_INSTANCE_LIST, [&](int i) { list.MoveDown(i); }, fill);
        default:
            return 1;
    }
}

// ------------------------------------------------------- Master System page

MasterSystemRollupDlg::MasterSystemRollupDlg(QuillstormsObject *o) : PickerRollupDlg(o, ROLLUP_MASTER_SYSTEM) {}

MasterSystemRollupDlg::~MasterSystemRollupDlg() {
    ReleaseButtons();
}

void MasterSystemRollupDlg::ReleaseButtons() {
    EndOwnPick();
    Release(pickButton);
    Release(removeButton);
    Release(upButton);
    Release(downButton);
}

// Static, so the Type & Mapping page can pass in its own button; a null button is ignored.
void MasterSystemRollupDlg::EnablePick(ICustButton *button, BOOL on) {
    Enable(button, on);
}

void MasterSystemRollupDlg::FillSystemList() {
    if (window && object)
        ShowSystemList(window, object);
}

void MasterSystemRollupDlg::TakeButtons(HWND hWnd) {
    pickButton = TakePick(hWnd, IDC_MASTER_PICK, FALSE);
    EnablePick(PicksUsable());
    upButton = Take(hWnd, IDC_MASTER_UP);
    downButton = Take(hWnd, IDC_MASTER_DOWN);
    removeButton = Take(hWnd, IDC_MASTER_REMOVE);
    // Comes last and also sets the remove button: FillList enables it only when the list has at
    // least one line.
    FillSystemList();
}

BOOL MasterSystemRollupDlg::EditCommand(HWND hWnd, int id, int code) {
    if (code != BN_CLICKED)
        return 1;
    // PickerRollupDlg::Command has already checked object, so the reference can be bound here.
    DynamicMaster &master = object->dynamicMaster;
    auto fill = [&] { FillSystemList(); };
    switch (id) {
        case IDC_MASTER_PICK:
            PickButtonClicked();
            return 1;
        case IDC_MASTER_REMOVE:
            return OnSelectedLine(
                hWnd, IDC_MASTER_LIST, [&](int i) { master.RemoveNode(i); }, fill);
        case IDC_MASTER_UP:
            return OnSelectedLine(
                hWnd, IDC_MASTER_LIST, [&](int i) { master.MoveUp(i); }, fill);
        case IDC_MASTER_DOWN:
            return OnSelectedLine(
                hWnd, IDC_MASTER_LIST, [&](int i) { master.MoveDown(i); }, fill);
        default:
            return 1;
    }
}

// ------------------------------------------------------- Fragmentation page

namespace {

// The hide button names what its next press does.
void ShowHideText(HWND window, INode *emitter) {
    // Without an emitter the button keeps the text it has.
    if (!emitter)
        return;
    SetPageButtonText(window, IDC_HIDE_PARENT, emitter->IsHidden(0) ? "Parent Visible" : "Parent Hide");
}

}  // namespace

FragmentationRollupDlg::FragmentationRollupDlg(QuillstormsObject *o) : RollupPageDlg(ROLLUP_FRAGMENTATION), object(o) {}

// This page holds no buttons between messages, since Highlight and ShowHideText give theirs back
// at once; it therefore needs neither a release step nor a destructor.
void FragmentationRollupDlg::Attach(HWND hWnd) {
    Highlight(hWnd, IDC_FRAG, kSwitchHighlight);
    if (object)
        ShowHideText(hWnd, object->emitterNode);
    UpdateControls(PID_FRAGMENT_TYPE);
    UpdateControls(PID_REST_MESH_TYPE);
}

BOOL FragmentationRollupDlg::Command(HWND hWnd, int id, int code) {
    // The page does not derive from PickerRollupDlg, so it has to test object itself before
    // following it to the emitter.
    if (id != IDC_HIDE_PARENT || code != BN_CLICKED || !object || !object->emitterNode)
        return 1;
    // Flips the state, and the text is read from the node afterwards: a visible emitter gets
    // Hide(TRUE), and the button then offers "Parent Visible".
    object->emitterNode->Hide(object->emitterNode->IsHidden(0) ? FALSE : TRUE);
    ShowHideText(hWnd, object->emitterNode);
    // The interface may be null here, as this page takes commands without it. The redraw is asked
    // for directly, so the answer is 1 and not 2.
    if (SimpleParticle::ip)
        SimpleParticle::ip->ForceCompleteRedraw();
    return 1;
}

// ---------------------------------------------------------- the small pages

EmitterDistanceRollupDlg::EmitterDistanceRollupDlg() : RulesRollupDlg(ROLLUP_EMITTER_DISTANCE, PID_DISTANCE_MASK) {}
SizeRollupDlg::SizeRollupDlg() : RulesRollupDlg(ROLLUP_SIZE, PID_SIZE_MASK) {}
RotationRollupDlg::RotationRollupDlg() : RulesRollupDlg(ROLLUP_ROTATION, PID_SPIN_AXIS_TYPE, PID_ALIGNMENT_TYPE) {}

void RulesRollupDlg::Attach(HWND hWnd) {
    // A second setting of -1 means none: the Size page runs one rule, for PID_SIZE_MASK, while the
    // Rotation page runs two, the spin axis before the alignment. UpdateControls is virtual and
    // reaches the page's own rules because this runs from a message, after construction.
    for (int pid : {first, second})
        if (pid >= 0)
            UpdateControls(pid);
}
