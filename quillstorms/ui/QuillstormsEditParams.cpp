// The particle object in the command panel: the "Selection" page and the
// eleven rollup pages, made when editing starts and kept while the host
// moves the editing from one particle system to another.
#include <new>

#include <windows.h>

#include "host/interface.h"
#include "host/rollup.h"
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsParams.h"
#include "quillstorms/ui/QuillstormsResources.h"
#include "quillstorms/ui/QuillstormsRollupDlgs.h"
#include "quillstorms/ui/QuillstormsRollupItems.h"
#include "quillstorms/ui/QuillstormsRollups.h"
#include "vantor/interface/SelectionRollup.h"

// The handlers are static, so one set serves whichever object is being edited. MakeHandler fills
// the pointers through Attach and ForgetHandlers clears them; a null one means there is no handler
// to update.
MainRollupDlg *QuillstormsRollups::mainDlg = nullptr;
EmitterRollupDlg *QuillstormsRollups::emitterDlg = nullptr;
TypeMappingRollupDlg *QuillstormsRollups::typeMappingDlg = nullptr;
FragmentationRollupDlg *QuillstormsRollups::fragmentationDlg = nullptr;
MasterSystemRollupDlg *QuillstormsRollups::masterSystemDlg = nullptr;
MasksControlRollupDlg *QuillstormsRollups::masksControlDlg = nullptr;
ParamMapUserDlg *QuillstormsRollups::loadSaveDlg = nullptr;

namespace {

// One selection page for all objects: added just before the Main page is made, removed when the
// host takes the pages away.
SelectionRollup selection;

// What CreateParamMap needs for one page; Load & Save shows no parameters and so has null items.
struct RollupPage {
    int dialog;
    const char *title;  // null: the object's name
    ParamItemDesc *items;
};

// Indexed by the ROLLUP_ numbers, which also select the handler, the slot in
// QuillstormsRollups::maps and the bit in PID_ROLLUP_FLAGS. Moving a row alone would pair a dialog
// with another page's handler and open state.
const RollupPage kPages[ROLLUP_COUNT] = {
    {IDD_QS_MAIN, nullptr, MainRollupItems},
    {IDD_QS_EMITTER, "Emitter", EmitterRollupItems},
    {IDD_QS_EMITTER_DISTANCE, "Emitter Distance", EmitterDistanceRollupItems},
    {IDD_QS_TYPE_MAPPING, "Type & Mapping", TypeMappingRollupItems},
    {IDD_QS_SIZE, "Size", SizeRollupItems},
    {IDD_QS_ROTATION, "Rotation & Birth Alignment", RotationRollupItems},
    {IDD_QS_FRAGMENTATION, "Fragmentation", FragmentationRollupItems},
    {IDD_QS_DYNAMICS, "Dynamics", DynamicsRollupItems},
    {IDD_QS_MASTER_SYSTEM, "Master System", MasterSystemRollupItems},
    {IDD_QS_MASKS_CONTROL, "Masks Control", MasksControlRollupItems},
    {IDD_QS_LOAD_SAVE, "Load & Save", nullptr},
};

// Attaches dlg to map; keeps it in slot when the map took it. Without a
// handler (memory ran out) the page works on without one. A handler the
// map had before goes first (it hears WM_DESTROY and is deleted).
template <class T>
void Attach(ParamMap *map, T *dlg, T **slot) {
    if (map->getUserDlgClass())
        map->unsetUserDlgClass();
    if (slot)
        *slot = dlg;  // the handler's WM_INITDIALOG may already be answered through it
    if (dlg)
        map->setUserDlgClass(dlg);
    // A handler the map did not take must not stay in the slot, where RepointHandler and
    // RefillHandlers would go on using it.
    if (slot && map->getUserDlgClass() != dlg)
        *slot = nullptr;
}

// The handler of page i for object, made new; slot is where it is kept.
void MakeHandler(int i, ParamMap *map, QuillstormsObject *object) {
    switch (i) {
        case ROLLUP_MAIN:
            Attach(map, new (std::nothrow) MainRollupDlg(object), &QuillstormsRollups::mainDlg);
            break;
        case ROLLUP_EMITTER:
            Attach(map, new (std::nothrow) EmitterRollupDlg(object), &QuillstormsRollups::emitterDlg);
            break;
        case ROLLUP_EMITTER_DISTANCE:
            // This page has no slot. A bare nullptr gives the compiler nothing to deduce T from,
            // so the type is spelled out.
            Attach<ParamMapUserDlg>(map, new (std::nothrow) EmitterDistanceRollupDlg, nullptr);
            break;
        case ROLLUP_TYPE_MAPPING:
            Attach(map, new (std::nothrow) TypeMappingRollupDlg(object), &QuillstormsRollups::typeMappingDlg);
            break;
        case ROLLUP_SIZE:
            Attach<ParamMapUserDlg>(map, new (std::nothrow) SizeRollupDlg, nullptr);
            break;
        case ROLLUP_ROTATION:
            Attach<ParamMapUserDlg>(map, new (std::nothrow) RotationRollupDlg, nullptr);
            break;
        case ROLLUP_FRAGMENTATION:
            Attach(map, new (std::nothrow) FragmentationRollupDlg(object), &QuillstormsRollups::fragmentationDlg);
            break;
        case ROLLUP_MASTER_SYSTEM:
            Attach(map, new (std::nothrow) MasterSystemRollupDlg(object), &QuillstormsRollups::masterSystemDlg);
            break;
        case ROLLUP_MASKS_CONTROL:
            Attach(map, new (std::nothrow) MasksControlRollupDlg, &QuillstormsRollups::masksControlDlg);
            break;
        case ROLLUP_LOAD_SAVE:
            Attach(map, NewLoadSaveRollupDlg(object), &QuillstormsRollups::loadSaveDlg);
            break;
        // ROLLUP_DYNAMICS ends here: its page runs without a handler.
        default:
            break;
    }
}

// A kept handler is pointed at object (made when missing); the pages whose
// handlers are not kept get new ones.
void RepointHandler(int i, ParamMap *map, QuillstormsObject *object) {
    // A kept handler stays with its page, so only its object changes. Where an earlier attempt
    // left the slot null, this makes another one.
    switch (i) {
        case ROLLUP_MAIN:
            if (QuillstormsRollups::mainDlg)
                QuillstormsRollups::mainDlg->object = object;
            else
                MakeHandler(i, map, object);
            break;
        case ROLLUP_EMITTER:
            if (QuillstormsRollups::emitterDlg)
                QuillstormsRollups::emitterDlg->object = object;
            else
                MakeHandler(i, map, object);
            break;
        case ROLLUP_TYPE_MAPPING:
            if (QuillstormsRollups::typeMappingDlg)
                QuillstormsRollups::typeMappingDlg->object = object;
            else
                MakeHandler(i, map, object);
            break;
        case ROLLUP_FRAGMENTATION:
            if (QuillstormsRollups::fragmentationDlg)
                QuillstormsRollups::fragmentationDlg->object = object;
            else
                MakeHandler(i, map, object);
            break;
        case ROLLUP_MASTER_SYSTEM:
            if (QuillstormsRollups::masterSystemDlg)
                QuillstormsRollups::masterSystemDlg->object = object;
            else
                MakeHandler(i, map, object);
            break;
        case ROLLUP_LOAD_SAVE:
            // The slot holds only the base type, so the object is set through a function instead
            // of a member.
            if (QuillstormsRollups::loadSaveDlg)
                SetLoadSaveRollupObject(QuillstormsRollups::loadSaveDlg, object);
            else
                MakeHandler(i, map, object);
            break;
        case ROLLUP_MASKS_CONTROL:
            // This handler is made without an object, so there is nothing to re-point.
            if (!QuillstormsRollups::masksControlDlg)
                MakeHandler(i, map, object);
            break;
        case ROLLUP_DYNAMICS:
            break;
        default:
            // Emitter Distance, Size and Rotation have no slot to reach the old handler by; Attach
            // takes it off the map before setting the new one.
            MakeHandler(i, map, object);
            break;
    }
}

// Only drops the pointers and deletes nothing. It belongs after the maps are destroyed, so that no
// slot outlives its page.
void ForgetHandlers() {
    QuillstormsRollups::mainDlg = nullptr;
    QuillstormsRollups::emitterDlg = nullptr;
    QuillstormsRollups::typeMappingDlg = nullptr;
    QuillstormsRollups::fragmentationDlg = nullptr;
    QuillstormsRollups::masterSystemDlg = nullptr;
    QuillstormsRollups::masksControlDlg = nullptr;
    QuillstormsRollups::loadSaveDlg = nullptr;
}

// The lists and texts of the kept handlers, filled from their object.
void RefillHandlers() {
    // A slot can be null when its handler could not be made, so each is tested by itself.
    if (MainRollupDlg *d = QuillstormsRollups::mainDlg)
        d->ShowEmitterName();
    if (EmitterRollupDlg *d = QuillstormsRollups::emitterDlg) {
        d->FillLightList();
        d->ShowReferenceObject();
        d->ShowEmitterName();
        d->ShowMaterial();
        d->ShowUpdateTime();
    }
    if (TypeMappingRollupDlg *d = QuillstormsRollups::typeMappingDlg)
        d->FillInstanceList();
    if (MasterSystemRollupDlg *d = QuillstormsRollups::masterSystemDlg)
        d->FillSystemList();
}

}  // namespace

void QuillstormsObject::EnableSelectionRollup() {
    selection.Enable();
}

const char *QuillstormsObject::GetObjectName() {
    const char *name = GetQuillstormsString(IDS_CLASS_NAME);
    // The literal is used when the string resource gives nothing.
    return name ? name : "Quillstorms";
}

void QuillstormsObject::BeginEditParams(IObjParam *ip, ULONG flags, Animatable *prev) {
    SimpleParticle::BeginEditParams(ip, flags, prev);
    // Without an interface, or in quiet mode, no pages are made, but the base class has already
    // been told that editing began.
    if (!ip || ip->GetQuietMode())
        return;
    inCreatePanel = (flags & BEGIN_EDIT_CREATE) ? TRUE : FALSE;
    IParamArray *array = block;
    bool repointed = false;
    for (int i = 0; i < ROLLUP_COUNT; ++i) {
        // A reference, so that creating the map below fills the shared slot, where the next
        // BeginEditParams finds it.
        ParamMap *&map = QuillstormsRollups::maps[i];
        if (map) {
            // The handler comes first: when the map turns to the new block, the handler already
            // works on the object that owns it.
            RepointHandler(i, map, this);
            map->setIPBlock(array);
            repointed = true;
            continue;
        }
        // Tied to making the Main page, so re-pointing existing pages does not add a second
        // selection page.
        if (i == ROLLUP_MAIN) {
            char emitter[] = "Emitter";
            selection.SetNames(nullptr, emitter, nullptr, nullptr);
            selection.AddRollup(!inCreatePanel, ClassID(), 0x57);
        }
        const RollupPage &page = kPages[i];
        map = CreateParamMap(page.items, -1, array, GetQuillstormsInstance(), MAKEINTRESOURCEA(page.dialog),
                             page.title ? page.title : GetObjectName(), 0, PID_ROLLUP_FLAGS, 0, i);
        // A page that cannot be made leaves its slot null; the others still appear, and the next
        // BeginEditParams tries this one again.
        if (!map)
            continue;
        MakeHandler(i, map, this);
        if (const char *help = QuillstormsHelpFilePath())
            map->setHelpFile(help);
    }
    // Re-pointed pages would keep the lists and names of the object shown
    // before: they show this object's.
    if (repointed)
        RefillHandlers();
}

void QuillstormsObject::EndEditParams(IObjParam *ip, ULONG flags, Animatable *next) {
    // Picking ends before the base class and the pages are dealt with.
    if (ip)
        ip->ClearPickMode();
    SimpleParticle::EndEditParams(ip, flags, next);
    // Without this flag the pages stay, and the next BeginEditParams re-points them through the
    // maps left in place.
    if (flags & END_EDIT_REMOVEUI) {
        selection.DelRollup();
        for (int i = 0; i < ROLLUP_COUNT; ++i) {
            ParamMap *map = QuillstormsRollups::maps[i];
            // Which pages the user opened or closed goes into "RollupFlags".
            auto *shown = map ? dynamic_cast<ParameterBlock *>(map->getIPBlock()) : nullptr;
            // The open state can be read only while the page's window exists, so it is stored
            // before DestroyParamMap.
            if (shown && map->getHWnd())
                shown->SetValue(PID_ROLLUP_FLAGS, 0, map->getTime(), i, IsRollupPanelOpen(map->getHWnd()) != FALSE);
            if (map)
                DestroyParamMap(map);
            QuillstormsRollups::maps[i] = nullptr;
            QuillstormsRollups::pages[i] = nullptr;
        }
        ForgetHandlers();
    }
    inCreatePanel = FALSE;
}

// The maps hold the block they were given, so a replaced block has to be passed to each of them. A
// null block is passed on too, but then the open states are left alone.
void RebindQuillstormsRollups(ParameterBlock *block) {
    for (ParamMap *map : QuillstormsRollups::maps)
        if (map)
            map->setIPBlock(block);
    // Comes after the loop so that the lists are filled when the maps already show the new block.
    RefillHandlers();
    // The pages open and close as the block's "RollupFlags" says: a loaded
    // or reset block brings its own open states.
    int flags = block ? block->GetInt(PID_ROLLUP_FLAGS, 0) : 0;
    for (int i = 0; i < ROLLUP_COUNT; ++i) {
        HWND page = QuillstormsRollups::maps[i] ? QuillstormsRollups::maps[i]->getHWnd() : nullptr;
        IRollupWindow *panel = page && block ? GetIRollup(GetParent(page)) : nullptr;
        if (!panel)
            continue;
        int index = panel->GetPanelIndex(page);
        // Bit i belongs to page i: flags of 5, binary 101, ask for pages 0 and 2 open and the
        // others closed.
        BOOL open = (flags >> i) & 1;
        // A negative index means the panel does not hold this page. Pages already in the wanted
        // state are not touched.
        if (index >= 0 && (panel->IsPanelOpen(index) != FALSE) != (open != FALSE))
            panel->SetPanelOpen(index, open);
        // Pairs with GetIRollup; the early continue above has no panel to release.
        ReleaseIRollup(panel);
    }
}

// Goes through all pages without stopping at the first match, so each item bound to pid is mapped
// again.
void RemapQuillstormsRollups(int pid) {
    for (ParamMap *map : QuillstormsRollups::maps) {
        if (!map)
            continue;
        for (int i = 0; i < map->numItems(); ++i) {
            ParamMapItem *item = map->getItem(i);
            // A busy item is passed over, so it is not mapped again in the middle of its own work.
            if (item && item->getPID() == pid && !item->isBusy())
                item->map();
        }
    }
}
