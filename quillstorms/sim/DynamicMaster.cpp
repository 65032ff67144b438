// The list of the master's dynamics run: linking and unlinking nodes, their
// link controllers, the list's order and the messages of the linked nodes.
#include "host/classdesc.h"
#include "host/particle.h"
#include "quillstorms/links/ParticleLinkControl.h"
#include "quillstorms/object/Quillstorms.h"

// A linked node's change with this part is the link's own echo.
#define PART_LINKED_TM PartID(0x1000)

DynamicMaster::~DynamicMaster() {
    // While this body runs, virtual calls still reach this class's GetReference and SetReference;
    // from a base destructor they would no longer do so.
    DeleteAllRefsFromMe();
}

namespace {

// The base object of node when it is a particle system the master can drive
// (a host SimpleParticle), else null; *other is set for a particle object
// that is none.
SimpleParticle *DrivableSystem(INode *node, bool *other) {
    *other = false;
    Object *obj = node ? node->GetObjectRef() : nullptr;
    Object *base = obj ? obj->FindBaseObject() : nullptr;
    // A null node, a node without an object and a non-particle object all leave *other false, so
    // callers treat them as plain objects.
    if (!base || !base->GetInterface(I_PARTICLEOBJ))
        return nullptr;
    SimpleParticle *sp = GetSimpleParticle(static_cast<ParticleObject *>(base->GetInterface(I_PARTICLEOBJ)));
    *other = sp == nullptr;
    return sp;
}

void NotifyChanged(Control *c) {
    if (c)
        c->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE, NOTIFY_ALL, TRUE);
}

}  // namespace

SimpleParticle *DynamicMaster::SlaveSystem(int i) const {
    // Only drivable systems are ever entered, so the object is a SimpleParticle.
    return i >= 0 && i < systems.Count() ? static_cast<SimpleParticle *>(systems[i]) : nullptr;
}

ParticleLinkControl *DynamicMaster::Link(int i) {
    INode *n = GetNode(i);
    return n ? AsLinkControl(static_cast<Control *>(n->GetReference(2))) : nullptr;
}

LinkedObjectControl *DynamicMaster::ObjectLink(int i) {
    ParticleLinkControl *c = Link(i);
    return c && c->ClassID() == LINKED_OBJECT_CONTROL_CLASS_ID ? static_cast<LinkedObjectControl *>(c) : nullptr;
}

// Both callers hold owner->notifying on around this call, so the change messages raised by
// swapping the controller do not invalidate the simulation from inside the linking.
void DynamicMaster::LinkEntry(int i, bool notify) {
    INode *node = GetNode(i);
    if (!node || !owner)
        return;
    bool other = false;
    SimpleParticle *system = DrivableSystem(node, &other);
    if (i < systems.Count())
        systems[i] = system;
    Class_ID wanted = system ? LINKED_SYSTEM_CONTROL_CLASS_ID : LINKED_OBJECT_CONTROL_CLASS_ID;
    Control *current = node->GetTMController();
    Control *driver = current;
    // A node that already carries a link of the wanted class keeps it and only has its master set,
    // so relinking a loaded node does not wrap a link inside another link.
    if (current && current->ClassID() == wanted && AsLinkControl(current)) {
        AsLinkControl(current)->SetMaster(owner, owner->GetOwnNode());
    } else {
        ParticleLinkControl *link =
            AsLinkControl(static_cast<Control *>(CreateInstance(CTRL_MATRIX3_CLASS_ID, wanted)));
        if (!link)
            return;  // the class is not in the directory: the node keeps its own controller
        // The link takes over the node's controller and learns its master before the node receives
        // it, so the node never holds a link that is still unprepared.
        link->Copy(current);
        link->SetMaster(owner, owner->GetOwnNode());
        node->SetTMController(link);
        driver = link;
    }
    if (notify)
        NotifyChanged(driver);
}

BOOL DynamicMaster::AddNode(INode *node) {
    if (!node || !owner || IndexOf(node) >= 0 || node == owner->GetOwnNode())
        return FALSE;
    bool other = false;
    DrivableSystem(node, &other);
    if (other)
        return FALSE;
    INode *none = nullptr;
    Object *noObject = nullptr;
    int i = nodes.Count();
    // The empty entry has to exist before ReplaceReference, because SetReference ignores an index
    // at or past nodes.Count().
    nodes.Append(1, &none);
    systems.SetCount(nodes.Count());
    systems[i] = noObject;
    // The entry is filled first: the link controller's change message then
    // reaches a master that already lists the node (and ignores its own echo).
    if (ReplaceReference(i, node) != REF_SUCCEED) {
        // A refused reference takes the empty entry out of both tables again, so they stay equally
        // long.
        nodes.Delete(i, 1);
        systems.SetCount(nodes.Count());
        return FALSE;
    }
    // The former value is put back afterwards instead of FALSE, since a caller further out may
    // already have the flag on.
    BOOL was = owner->notifying;
    owner->notifying = TRUE;
    LinkEntry(i, true);
    owner->notifying = was;
    owner->InvalidateSimulation(1);
    return TRUE;
}

void DynamicMaster::RemoveNode(int i) {
    if (i < 0 || i >= nodes.Count())
        return;
    INode *node = nodes[i];
    Control *restored = nullptr;
    // Link(i) finds the link through the node, so the wrapped controller is fetched and the master
    // cleared before SetTMController puts another controller in the link's place.
    if (ParticleLinkControl *link = Link(i)) {
        restored = link->GetWrapped();
        link->SetMaster(nullptr, nullptr);
        // A link that wrapped nothing leaves a fresh transform controller,
        // which keeps the node where the link left it.
        if (!restored)
            restored = NewDefaultMatrix3Controller();
        if (restored)
            node->SetTMController(restored);
    }
    BOOL was = owner ? owner->notifying : FALSE;
    if (owner)
        owner->notifying = TRUE;
    // DeleteReference clears the entry through SetReference, which frees the adopted slots while
    // the node is still known. The entry itself stays in the table as null until RemoveEntry takes
    // it out.
    DeleteReference(i);
    RemoveEntry(i);
    NotifyChanged(restored);
    if (owner) {
        owner->notifying = was;
        owner->InvalidateSimulation(1);
    }
}

void DynamicMaster::ReleaseAdopted(INode *node) {
    if (!owner || !node)
        return;
    owner->step.ReleaseAdopted(node);
}

void DynamicMaster::RemoveEntry(int i) {
    if (i < 0 || i >= nodes.Count())
        return;
    // This must come before the deletion, as the own slots are found by the node pointer. After
    // RemoveNode the entry is already null and the call does nothing.
    ReleaseAdopted(nodes[i]);
    nodes.Delete(i, 1);
    if (i < systems.Count())
        systems.Delete(i, 1);
    systems.SetCount(nodes.Count());
    // The scan position counts entries of the old list. A scanBase of 0 makes the next
    // LocateParticipant start again from the own slots.
    scanBase = scanSlave = 0;
}

namespace {

template <class T>
void Swap(Tab<T> &tab, int a, int b) {
    // An index outside the table leaves it as it is, so a systems table shorter than nodes is not
    // read past its end.
    if (a < 0 || b < 0 || a >= tab.Count() || b >= tab.Count())
        return;
    T x = tab[a];
    tab[a] = tab[b];
    tab[b] = x;
}

}  // namespace

void DynamicMaster::MoveUp(int i) {
    if (i < 1 || i >= nodes.Count())
        return;
    // Only the pointers trade places in both tables; the same nodes stay listed, so no reference
    // is made or dropped.
    Swap(nodes, i - 1, i);
    Swap(systems, i - 1, i);
    scanBase = scanSlave = 0;
}

void DynamicMaster::MoveDown(int i) {
    // The last entry cannot move down: with 3 nodes, index 2 is refused. An empty list refuses
    // every index.
    if (i < 0 || i >= nodes.Count() - 1)
        return;
    Swap(nodes, i, i + 1);
    Swap(systems, i, i + 1);
    scanBase = scanSlave = 0;
}

BOOL DynamicMaster::IsListedBy(QuillstormsObject *other) {
    INode *own = owner ? owner->GetOwnNode() : nullptr;
    if (!own || !other)
        return FALSE;
    // The answer comes from the references held on the own node, not from a search of the other
    // master's table.
    return own->HasDependent(&other->dynamicMaster);
}

void DynamicMaster::NotifySlaves() {
    if (relinkPending || suspended || !owner)
        return;
    for (int i = 0; i < nodes.Count(); ++i) {
        INode *n = nodes[i];
        if (!n)
            continue;
        BOOL was = owner->notifying;
        // The message can come back to NotifyRefChanged through the reference to the node. The
        // flag makes it ignored there, else telling the slaves would invalidate the run that was
        // just changed.
        owner->notifying = TRUE;
        NotifyChanged(static_cast<Control *>(n->GetReference(2)));
        owner->notifying = was;
    }
}

void DynamicMaster::SuspendLinks(BOOL on) {
    // The master's own flag is set along with the links', so NotifySlaves stays silent until the
    // links are freed. It is not a counter: one call with FALSE ends it.
    SetSuspend(on);
    for (int i = 0; i < nodes.Count(); ++i)
        if (ParticleLinkControl *link = Link(i))
            link->SetSuspend(on ? 1 : 0);
}

void DynamicMaster::SetReference(int i, RefTargetHandle target) {
    if (i < 0 || i >= nodes.Count())
        return;
    INode *node = AsNode(target);
    // The clean-up reads nodes[i], directly and through Link(i), so it has to run before the entry
    // is overwritten below.
    if (!node && nodes[i]) {
        ReleaseAdopted(nodes[i]);
        // Unhooked from this master; a link another master took over stays its.
        if (ParticleLinkControl *link = Link(i)) {
            if (link->GetMaster() == owner || !link->GetMaster()) {
                link->SetMaster(nullptr, nullptr);
                if (LinkedObjectControl *o = ObjectLink(i)) {
                    o->SetRotation(Matrix3());
                    // With the born mark off, AdoptStartingObjects may take the object again if a
                    // master lists it later.
                    o->SetBorn(0);
                }
            }
        }
    }
    nodes[i] = node;
}

void DynamicMaster::Relink() {
    if (!relinkPending)
        return;
    relinkPending = FALSE;
    // The walk goes from the end so that a deletion does not shift entries still to be checked.
    for (int i = nodes.Count() - 1; i >= 0; --i) {
        nodes[i] = AsNode(nodes[i]);
        if (!nodes[i] || (owner && nodes[i] == owner->GetOwnNode())) {
            nodes.Delete(i, 1);
            if (i < systems.Count())
                systems.Delete(i, 1);
        }
    }
    systems.SetCount(nodes.Count());
    for (int i = 0; i < nodes.Count(); ++i) {
        INode *n = nodes[i];
        systems[i] = nullptr;
        if (!References(n)) {
            // The loaded pointer is not yet a reference. Clearing it first keeps ReplaceReference
            // from taking it for an old reference to drop; if the call fails, the entry stays null
            // and LinkEntry passes over it.
            nodes[i] = nullptr;
            ReplaceReference(i, n);
        }
    }
    if (!owner)
        return;
    BOOL was = owner->notifying;
    owner->notifying = TRUE;
    for (int i = 0; i < nodes.Count(); ++i)
        LinkEntry(i, false);
    owner->notifying = was;
    scanBase = scanSlave = 0;
}

RefResult DynamicMaster::NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID &part,
                                          RefMessage message) {
    if (!owner)
        return REF_SUCCEED;
    switch (message) {
        case REFMSG_TARGET_DELETED: {
            int i = IndexOf(AsNode(target));
            if (!target || i < 0)
                break;
            // The node itself is going away, so unlike RemoveNode this restores no controller and
            // only drops the entry.
            RemoveEntry(i);
            owner->InvalidateSimulation(1);
            owner->UpdateMasterListUI();
            break;
        }
        case REFMSG_CHANGE:
            // Changes the master caused itself arrive with the flag on; a link's echo is told by
            // its part. Anything else is an outside edit that makes the run stale.
            if (owner->notifying || part == PART_LINKED_TM)
                break;
            owner->InvalidateSimulation(1);
            owner->UpdateMasterListUI();
            break;
        case REFMSG_NODE_NAMECHANGE:
            // A new name alters only what the list shows, so the simulation stays valid.
            owner->UpdateMasterListUI();
            break;
    }
    return REF_SUCCEED;
}
