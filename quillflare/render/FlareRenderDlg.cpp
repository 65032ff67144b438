/*
 * Runs the rollup pages of a fire renderer's dialog and keeps its list of cluster helpers in step
 * with the scene. Each entry holds two references, nodes[i] as reference i and objects[i] as
 * reference n + i, so both lists need the same length and the objects' numbers shift when the
 * count changes. Choosing an entry in the list box leads through ClusterListDlg to SelectEntry,
 * which binds the pages after the globals page to that helper's block. Through openDialogs the
 * free functions at the end pass helper changes to the open dialogs. DeleteThis takes down the
 * pages, the owner's link and the references, in that order.
 */
#include "quillflare/render/FlareRenderDlg.h"

#include <algorithm>
#include <new>

#include "host/inode.h"
#include "host/interface.h"
#include "host/render.h"
#include "quillflare/render/FlareAtmos.h"
#include "quillflare/render/FlareEffect.h"
#include "quillflare/FlareEntry.h"
#include "quillflare/FlareIds.h"
#include "quillflare/helper/FlareNoisePreview.h"
#include "quillflare/helper/FlareObject.h"
#include "quillflare/helper/FlareParams.h"
#include "quillflare/render/FlareRendClusterDlg.h"
#include "quillflare/helper/FlareRollups.h"
#include "quillflare/helper/FlareSettings.h"
#include "resources/quillflare/resource.h"
#include "vantor/core/ScanTree.h"
#include "vantor/interface/Parammap.h"

namespace {

// The dialogs that are open; everything here runs on the user-interface thread.
std::vector<FlareRendParamDlg *> openDialogs;

const int kClusterRedraw[] = {PID_USE_DISTANCE, PID_USE_RADIAL};
const int kDistanceRedraw[] = {PID_USE_DISTANCE, PID_NEAR_DISTANCE, PID_FAR_DISTANCE, PID_USE_EMITTER_PLANE,
                               PID_USE_RADIAL,   PID_NEAR_RADIAL,   PID_FAR_RADIAL,   PID_RADIAL_DIRECTION};

// The class is compared before the cast, so a node that now holds another kind of object gives
// null, as does a null node.
FlareObject *HelperOf(INode *node) {
    Object *obj = node ? node->GetObjectRef() : nullptr;
    return obj && obj->ClassID() == FLAREOBJECT_CLASS_ID ? static_cast<FlareObject *>(obj) : nullptr;
}

HWND ListBox(ParamMap *globals) {
    return globals && globals->getHWnd() ? GetDlgItem(globals->getHWnd(), IDC_FLARE_CLUSTER_LIST) : nullptr;
}

// The list box entry whose item data is i; -1 when none.
int EntryOf(HWND list, int i) {
    // An entry's position in the box is not taken to be its index in `nodes`; the item data
    // carries that index, so the box is searched for it.
    int n = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int k = 0; k < n; ++k)
        if (int(SendMessageA(list, LB_GETITEMDATA, k, 0)) == i)
            return k;
    return -1;
}

// dlg becomes the map's user dialog (the map owns it from then on); null
// when there is none (no memory for it) or the map took none.
template <class Dlg>
Dlg *SetUserDlg(ParamMap *map, Dlg *dlg) {
    if (!dlg)
        return nullptr;
    map->setUserDlgClass(dlg);
    // Asking the map back tells whether it took dlg. The pointer returned is only borrowed, and
    // DeleteThis clears it before the map is destroyed.
    return map->getUserDlgClass() == dlg ? dlg : nullptr;
}

void AddEntry(HWND list, INode *node, int i) {
    // When the box has no room the helper stays listed in `nodes` without an entry here; EntryOf
    // then gives -1, which ShowClusterNode and RemoveEntry both allow for.
    LRESULT k = SendMessageA(list, LB_ADDSTRING, 0, LPARAM(node->GetName()));
    if (k != LB_ERR && k != LB_ERRSPACE)
        SendMessageA(list, LB_SETITEMDATA, k, i);
}

}  // namespace

BOOL ClusterListDlg::DlgProc(TimeValue t, ParamMap *map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: {
            HWND list = GetDlgItem(hWnd, IDC_FLARE_CLUSTER_LIST);
            // The list can only be filled once the globals page is stored in the dialog, which is
            // why Build stores each page before it hands over the user dialog.
            if (!dlg->Page(FLARE_RPAGE_GLOBALS) || !list)
                return 1;
            SendMessageA(list, LB_RESETCONTENT, 0, 0);
            for (int i = 0; i < dlg->Count(); ++i)
                AddEntry(list, dlg->Node(i), i);
            return 1;
        }
        case WM_COMMAND: {
            if (LOWORD(wParam) != IDC_FLARE_CLUSTER_LIST || HIWORD(wParam) != LBN_SELCHANGE)
                return 0;
            HWND list = GetDlgItem(hWnd, IDC_FLARE_CLUSTER_LIST);
            // LB_ERR means that nothing is selected. Otherwise the position is translated through
            // the item data into the index that SelectEntry expects.
            LRESULT k = SendMessageA(list, LB_GETCURSEL, 0, 0);
            if (k != LB_ERR)
                dlg->SelectEntry(int(SendMessageA(list, LB_GETITEMDATA, k, 0)));
            return 1;
        }
    }
    return 0;
}

FlareRendParamDlg::FlareRendParamDlg(SpecialFX *owner, int mode, IRendParams *ip) : owner(owner), mode(mode), ip(ip) {
    Build(ip);
}

FlareRendParamDlg::~FlareRendParamDlg() {
    // DeleteThis has already taken the dialog off the list; erasing it again finds no match and
    // changes nothing, while a deletion by another way still leaves no dangling pointer.
    openDialogs.erase(std::remove(openDialogs.begin(), openDialogs.end(), this), openDialogs.end());
}

ParameterBlock *FlareRendParamDlg::Globals() const {
    // Reference 0 of the renderer is its block of global parameters. After OwnerGone there is no
    // owner and so no block.
    return owner ? static_cast<ParameterBlock *>(owner->GetReference(0)) : nullptr;
}

bool FlareRendParamDlg::Qualifies(INode *node) const {
    FlareObject *h = HelperOf(node);
    return h && h->GetLookBlock() && h->GetLookBlock()->GetInt(PID_RENDER_MODE, 0) == Mode();
}

int FlareRendParamDlg::Find(INode *node) const {
    auto it = std::find(nodes.begin(), nodes.end(), node);
    // Null is refused explicitly because AddClusterNode puts empty slots into `nodes` before it
    // makes the references.
    return node && it != nodes.end() ? int(it - nodes.begin()) : -1;
}

// The list of open dialogs and of the helpers the dialog lists; false when
// memory runs out.
bool FlareRendParamDlg::BuildLists() {
    try {
        openDialogs.push_back(this);
    } catch (const std::bad_alloc &) {
        return false;
    }
    ScanTree scan;
    scan.ScanByClassID(GetCOREInterface()->GetRootNode(), FLAREOBJECT_CLASS_ID);
    std::vector<INode *> found;
    // Everything that can run out of memory happens before the first reference is made, so a
    // failure leaves only lists to empty and no references to undo.
    try {
        for (int i = 0; i < scan.Count(); ++i)
            if (Qualifies(scan[i]))
                found.push_back(scan[i]);
        // Both lists get their final length first because SetReference splits the numbers by
        // Count(). With 3 helpers, references 0 to 2 are the nodes and 3 to 5 their objects.
        nodes.assign(found.size(), nullptr);
        objects.assign(found.size(), nullptr);
    } catch (const std::bad_alloc &) {
        nodes.clear();
        objects.clear();
        return false;
    }
    int n = int(found.size());
    for (int k = 0; k < n; ++k) {
        MakeRefByID(FOREVER, k, found[k]);
        MakeRefByID(FOREVER, n + k, found[k]->GetObjectRef());
    }
    return true;
}

void FlareRendParamDlg::Build(IRendParams *rp) {
    // `built` stays false here, which tells MakeDialog to discard the dialog.
    if (!BuildLists())
        return;

    ParameterBlock *globals = Globals();
    const char *help = GetHelpFilePath();
    for (int i = 0; i < FLARE_RPAGE_COUNT; ++i) {
        const FlareRenderPageDesc &desc = GetFlareRenderPage(i);
        // Only the globals page has a block from the start; the others stay unbound until
        // SelectEntry picks a helper.
        ParamMap *m = CreateRPParamMap(desc.rows, desc.count, i == FLARE_RPAGE_GLOBALS ? globals : nullptr, rp,
                                       GetFlareInstance(), MAKEINTRESOURCEA(desc.dlgTemplate), desc.title, PMW_ROLLUP,
                                       desc.rollupFlags);
        pages[i] = m;
        if (!m)
            continue;
        if (i == FLARE_RPAGE_GLOBALS) {
            listDlg = SetUserDlg(m, new (std::nothrow) ClusterListDlg(this));
        } else if (i == FLARE_RPAGE_CLUSTER) {
            clusterDlg = SetUserDlg(m, new (std::nothrow) RendClusterDlg(this));
            for (int pid : kClusterRedraw)
                m->setRedraw(pid, 1);
        } else if (i == FLARE_RPAGE_DISTANCE) {
            for (int pid : kDistanceRedraw)
                m->setRedraw(pid, 1);
        } else if (i == FLARE_RPAGE_TUMULT) {
            preview = SetUserDlg(m, new (std::nothrow) TumultPreviewDlg(nullptr));
        }
        m->setHelpFile(help);
    }
    built = true;
    // The owner learns of the dialog last, when the lists and pages are in place and it can take
    // calls from helpers.
    if (owner)
        owner->SetDlgThing(this);
}

static FlareRendParamDlg *MakeDialog(SpecialFX *owner, int mode, IRendParams *ip) {
    auto *d = new (std::nothrow) FlareRendParamDlg(owner, mode, ip);
    if (d && !d->Built()) {
        // The dialog may already stand in openDialogs, so it goes through DeleteThis, which takes
        // it off again.
        d->DeleteThis();
        d = nullptr;
    }
    return d;
}

FlareRendParamDlg *MakeFlareRendParamDlg(FlareEffect *owner, IRendParams *ip) {
    return MakeDialog(owner, FLARE_MODE_EFFECT, ip);
}

FlareRendParamDlg *MakeFlareRendParamDlg(FlareAtmos *owner, IRendParams *ip) {
    return MakeDialog(owner, FLARE_MODE_ATMOSPHERIC, ip);
}

Class_ID FlareRendParamDlg::ClassID() {
    return owner ? owner->ClassID() : Class_ID(0, 0);
}

void FlareRendParamDlg::SetThing(ReferenceTarget *m) {
    if (!m)
        return;
    const Class_ID id = m->ClassID();
    // Only the two fire renderers are accepted, which is what makes the cast to SpecialFX below
    // valid.
    if (id != FLAREATMOS_CLASS_ID && id != FLAREEFFECT_CLASS_ID)
        return;
    SpecialFX *old = owner;
    owner = static_cast<SpecialFX *>(m);
    mode = id == FLAREEFFECT_CLASS_ID ? FLARE_MODE_EFFECT : FLARE_MODE_ATMOSPHERIC;
    // The renderer the dialog leaves must not keep pointing at it.
    if (old && old != owner)
        old->SetDlgThing(nullptr);
    owner->SetDlgThing(this);
    // The globals page still shows the former owner's block and is bound to the new one's.
    if (ParamMap *g = pages[FLARE_RPAGE_GLOBALS])
        g->setIPBlock(Globals());
}

ReferenceTarget *FlareRendParamDlg::GetThing() {
    return owner;
}

void FlareRendParamDlg::OwnerGone(SpecialFX *gone) {
    if (!gone || gone != owner)
        return;
    // A pick started from the dialog ends with its renderer.
    if (clusterDlg)
        clusterDlg->EndPick();
    // From here on Globals() gives null and DeleteThis no longer calls the renderer that is going
    // away.
    owner = nullptr;
}

void FlareRendParamDlg::DeleteThis() {
    for (int i = FLARE_RPAGE_COUNT - 1; i >= 0; --i) {
        ParamMap *m = pages[i];
        if (!m)
            continue;
        // The page and its user dialog are forgotten before the map is destroyed, so a call that
        // arrives during the destruction finds null instead of an object that is being deleted.
        pages[i] = nullptr;
        if (i == FLARE_RPAGE_GLOBALS)
            listDlg = nullptr;
        else if (i == FLARE_RPAGE_CLUSTER)
            clusterDlg = nullptr;
        else if (i == FLARE_RPAGE_TUMULT)
            preview = nullptr;
        DestroyParamMap(m);
    }
    if (owner)
        owner->SetDlgThing(nullptr);
    openDialogs.erase(std::remove(openDialogs.begin(), openDialogs.end(), this), openDialogs.end());
    // The references go while the lists still have their length; with empty lists Count() would be
    // 0 and GetReference and SetReference could not find the slots.
    DeleteAllRefsFromMe();
    nodes.clear();
    objects.clear();
    delete this;
}

// With 2 helpers, 0 and 1 give the nodes, 2 and 3 their objects, and any other number gives null.
RefTargetHandle FlareRendParamDlg::GetReference(int i) {
    int n = Count();
    if (i >= 0 && i < n)
        return nodes[i];
    if (i >= n && i < 2 * n)
        return objects[i - n];
    return nullptr;
}

void FlareRendParamDlg::SetReference(int i, RefTargetHandle target) {
    int n = Count();
    if (i >= 0 && i < n)
        nodes[i] = static_cast<INode *>(target);
    else if (i >= n && i < 2 * n)
        objects[i - n] = static_cast<FlareObject *>(target);
}

void FlareRendParamDlg::BindHelperPages(ParameterBlock *block) {
    // The loop relies on the globals page coming before FLARE_RPAGE_CLUSTER in the page order;
    // that page keeps the renderer's block. A null block unbinds the helper pages.
    for (int i = FLARE_RPAGE_CLUSTER; i < FLARE_RPAGE_COUNT; ++i)
        if (pages[i])
            pages[i]->setIPBlock(block);
}

void FlareRendParamDlg::SelectEntry(int i) {
    if (i < 0 || i >= Count())
        return;
    selected = i;
    // The node's object, which may since have become another one.
    FlareObject *h = HelperOf(nodes[i]);
    if (!h)
        return;
    // PointAt and NotifyRefChanged compare with this pointer to decide whether a change concerns
    // what the pages show.
    selectedObject = h;
    if (clusterDlg)
        clusterDlg->SetHelperNode(nodes[i]);
    if (preview)
        preview->SetHelper(h);
    BindHelperPages(h->GetLookBlock());
}

void FlareRendParamDlg::AddClusterNode(INode *node) {
    // A node already listed is ignored, so a repeated call makes no second entry; so is one whose
    // "Render Mode" belongs to the other renderer.
    if (!node || Find(node) >= 0 || !Qualifies(node))
        return;
    int n = Count();
    // With n + 1 entries node n is reference n and its helper 2n + 1.
    // Without memory for the entry the helper is not listed.
    try {
        // The longer list renumbers the objects: going from 2 to 3 entries, objects[0] changes
        // from reference 2 to 3. Both slots must exist before either reference is made.
        nodes.push_back(nullptr);
        objects.push_back(nullptr);
    } catch (const std::bad_alloc &) {
        // Whichever of the two calls failed, this brings `nodes` back to n entries and so to the
        // length of `objects`.
        nodes.resize(size_t(n));
        return;
    }
    MakeRefByID(FOREVER, n, node);
    MakeRefByID(FOREVER, 2 * n + 1, node->GetObjectRef());
    if (listDlg)
        if (HWND list = ListBox(pages[FLARE_RPAGE_GLOBALS]))
            AddEntry(list, node, n);
}

void FlareRendParamDlg::RemoveEntry(int i, bool dropNode, bool dropObject) {
    int n = Count();
    // The pages let go of the helper before its references are dropped, since dropping the last
    // one may destroy it.
    if (i == selected) {
        if (clusterDlg)
            clusterDlg->SetHelperNode(nullptr);
        if (preview)
            preview->SetHelper(nullptr);
        BindHelperPages(nullptr);
        selected = -1;
        selectedObject = nullptr;
    } else if (i < selected) {
        // The entries behind i move down by one: with 3 selected and 1 removed, the same helper is
        // now entry 2.
        --selected;
    }
    if (listDlg)
        if (HWND list = ListBox(pages[FLARE_RPAGE_GLOBALS])) {
            // The entry is looked up before the renumbering. With data 0, 1, 2 and i = 1, the loop
            // turns 2 into 1, and a later search could find the wrong one of two entries.
            int gone = EntryOf(list, i);
            int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
            for (int k = 0; k < count; ++k) {
                int data = int(SendMessageA(list, LB_GETITEMDATA, k, 0));
                if (data > i)
                    SendMessageA(list, LB_SETITEMDATA, k, data - 1);
            }
            if (gone >= 0)
                SendMessageA(list, LB_DELETESTRING, gone, 0);
        }
    // The slots are emptied before the targets hear of it, so a helper that
    // goes with its last reference finds itself no longer listed.
    if (dropNode)
        DeleteReference(i);
    // n is still the count from before the removal, and the slots are erased only afterwards, so n
    // + i is the number of this entry's object.
    if (dropObject)
        DeleteReference(n + i);
    nodes.erase(nodes.begin() + i);
    objects.erase(objects.begin() + i);
}

void FlareRendParamDlg::RemoveClusterNode(INode *node, int dropNodeReference) {
    int i = Find(node);
    // With dropNodeReference at 0 the node's slot is erased without DeleteReference; the helper's
    // reference is dropped either way.
    if (i >= 0)
        RemoveEntry(i, dropNodeReference != 0, true);
}

void FlareRendParamDlg::ForgetHelper(FlareObject *helper) {
    // Several nodes may share one helper, so the search goes on after a match. It runs backwards
    // because RemoveEntry closes the gap, which would make a forward loop skip the next entry.
    for (int i = Count() - 1; i >= 0; --i)
        if (objects[i] == helper) {
            objects[i] = nullptr;  // it is being destroyed: no word to it
            RemoveEntry(i, true, false);
        }
    // SelectEntry takes the object the node has at that moment, which may differ from objects[i];
    // the loop above can therefore miss the helper being shown.
    if (selectedObject == helper) {
        selectedObject = nullptr;
        if (clusterDlg)
            clusterDlg->SetHelperNode(nullptr);
        if (preview)
            preview->SetHelper(nullptr);
        BindHelperPages(nullptr);
    }
}

void FlareRendParamDlg::PointAt(FlareObject *helper, ParameterBlock *block) {
    // A dialog that shows another helper keeps its pages; it reads the new block when this helper
    // is next selected.
    if (!helper || helper != selectedObject)
        return;
    if (preview)
        preview->SetHelper(helper);
    BindHelperPages(block);
}

void FlareRendParamDlg::ShowClusterNode(INode *node) {
    int i = Find(node);
    ParamMap *globals = pages[FLARE_RPAGE_GLOBALS];
    HWND list = ListBox(globals);
    if (i < 0 || !list)
        return;
    int k = EntryOf(list, i);
    if (k < 0)
        return;
    SendMessageA(list, LB_SETCURSEL, k, 0);
    // LB_SETCURSEL sends no LBN_SELCHANGE to the parent, so the handler is called directly as if
    // the user had clicked the entry.
    if (listDlg)
        listDlg->DlgProc(globals->getTime(), globals, globals->getHWnd(), WM_COMMAND,
                         MAKEWPARAM(IDC_FLARE_CLUSTER_LIST, LBN_SELCHANGE), LPARAM(list));
    else
        SelectEntry(i);
}

RefResult FlareRendParamDlg::NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID &part,
                                              RefMessage message) {
    if (message == REFMSG_TARGET_DELETED) {
        // The target may be a helper instead of a node; the cast pointer is only compared with the
        // listed nodes.
        int i = Find(static_cast<INode *>(target));
        if (i >= 0) {
            // The node is already going, so only the helper's reference is dropped.
            RemoveEntry(i, false, true);
            return REF_SUCCEED;
        }
        // A helper that goes while its node stays: the entry goes with it.
        for (int k = 0; k < Count(); ++k)
            if (objects[k] && objects[k] == target) {
                RemoveEntry(k, true, true);
                break;
            }
        return REF_SUCCEED;
    }
    if (message == REFMSG_CHANGE) {
        // A change in a listed helper that is not selected leaves the pages alone, but in effect
        // mode it is still passed on below.
        if (target && target == selectedObject)
            for (int i = FLARE_RPAGE_CLUSTER; i < FLARE_RPAGE_COUNT; ++i)
                RemapFlareMap(pages[i], int(part));
        // The render effect passes the change on to its own dependants.
        if (owner && mode == FLARE_MODE_EFFECT)
            owner->NotifyDependents(changeInt, part, REFMSG_CHANGE, NOTIFY_ALL, TRUE);
    }
    return REF_SUCCEED;
}

// By index, without a copy of the list that could find no memory (neither
// call opens or closes a dialog).
void PointRenderDialogsAt(FlareObject *helper, ParameterBlock *block) {
    // PointAt ignores the call unless helper is the one its dialog shows, so several open dialogs
    // can be told without a check here.
    for (size_t i = 0; i < openDialogs.size(); ++i)
        openDialogs[i]->PointAt(helper, block);
}

void ForgetRenderDialogHelper(FlareObject *helper) {
    // ForgetHelper removes entries from a dialog but leaves openDialogs alone, so the index stays
    // valid; a dialog that does not hold the helper is unchanged.
    for (size_t i = 0; i < openDialogs.size(); ++i)
        openDialogs[i]->ForgetHelper(helper);
}
