// The instance objects' nodes. The references live in refs; a re-sync brings
// them back in step with nodes after the table changed.
#include <vector>

#include "quillstorms/object/Quillstorms.h"

InstanceObjectList::~InstanceObjectList() {
    DeleteAllRefsFromMe();
}

void InstanceObjectList::SetReference(int i, RefTargetHandle target) {
    if (i >= 0 && i < refs.Count())
        refs[i] = target;
}

int InstanceObjectList::FindReference(ReferenceTarget *target) const {
    for (int i = 0; i < refs.Count(); ++i)
        if (refs[i] == target)
            return i;
    return -1;
}

void InstanceObjectList::AddObject(INode *n) {
    if (!n || IndexOf(n) >= 0)
        return;
    nodes.Append(1, &n);
    SyncReferences();
    if (owner)
        owner->InvalidateSimulation(1);
}

void InstanceObjectList::RemoveObject(int i) {
    if (i < 0 || i >= Count())
        return;
    nodes.Delete(i, 1);
    SyncReferences();
    if (owner)
        owner->InvalidateInstanceMask(1);
}

void InstanceObjectList::MoveUp(int i) {
    if (i < 1 || i >= Count())
        return;
    INode *n = nodes[i - 1];
    nodes[i - 1] = nodes[i];
    nodes[i] = n;
    if (owner)
        owner->InvalidateInstanceMask(1);
}

void InstanceObjectList::MoveDown(int i) {
    if (i < 0 || i >= Count() - 1)
        return;
    INode *n = nodes[i + 1];
    nodes[i + 1] = nodes[i];
    nodes[i] = n;
    if (owner)
        owner->InvalidateInstanceMask(1);
}

void InstanceObjectList::SyncReferences() {
    Tab<INode *> copy = nodes;
    int n = copy.Count();
    std::vector<bool> held(n, false);
    for (int j = 0; j < refs.Count(); ++j) {
        int at = -1;
        for (int i = 0; i < n; ++i)
            if (!held[i] && copy[i] && refs[j] == copy[i]) {
                at = i;
                break;
            }
        if (at >= 0)
            held[at] = true;
        else
            DeleteReference(j);
    }
    refs.SetCount(n);
    for (int i = 0; i < n; ++i) {
        if (held[i]) {
            refs[i] = copy[i];
        } else {
            refs[i] = nullptr;
            ReplaceReference(i, copy[i]);
        }
    }
}

void InstanceObjectList::Relink() {
    if (nodes.Count() == 0)
        return;
    for (int i = 0; i < nodes.Count(); ++i)
        nodes[i] = AsNode(nodes[i]);
    RemoveNullEntries();
    SyncReferences();
}

RefResult InstanceObjectList::NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID &part,
                                               RefMessage message) {
    if (!owner || !target)
        return REF_SUCCEED;
    switch (message) {
        case REFMSG_TARGET_DELETED: {
            int r = FindReference(target);
            if (r >= 0)
                refs.Delete(r, 1);
            int i = IndexOf(AsNode(target));
            if (i >= 0) {
                nodes.Delete(i, 1);
                owner->UpdateInstanceListUI();
            }
            SyncReferences();
            owner->InvalidateDisplayMesh(1);
            break;
        }
        case REFMSG_CHANGE:
            owner->InvalidateDisplayMesh(1);
            break;
        case REFMSG_NODE_NAMECHANGE:
            if (IndexOf(AsNode(target)) >= 0)
                owner->UpdateInstanceListUI();
            break;
        case REFMSG_SUBANIM_STRUCTURE_CHANGED:
            SyncReferences();
            owner->InvalidateDisplayMesh(1);
            break;
    }
    return REF_SUCCEED;
}
