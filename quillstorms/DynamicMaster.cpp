// The nodes linked into the particle object's dynamics run.
#include "quillstorms/Quillstorms.h"

// The link transform controllers that wrap each linked node's own come with
// the dynamics.
#define PART_LINKED_TM PartID(0x1000)

DynamicMaster::~DynamicMaster() {
    DeleteAllRefsFromMe();
}

void DynamicMaster::SetReference(int i, RefTargetHandle target) {
    SetNode(i, AsNode(target));
}

// The linked nodes' transform controllers are told here once they are the
// dynamics' link controllers; until then no node is driven by the master.
void DynamicMaster::NotifySlaves() {
    if (suspended)
        return;
}

void DynamicMaster::Relink() {
    if (!relinkPending)
        return;
    relinkPending = FALSE;
    for (int i = nodes.Count() - 1; i >= 0; --i) {
        nodes[i] = AsNode(nodes[i]);
        if (!nodes[i]) {
            nodes.Delete(i, 1);
            if (i < objects.Count())
                objects.Delete(i, 1);
        }
    }
    objects.SetCount(nodes.Count());
    for (int i = 0; i < nodes.Count(); ++i) {
        INode *n = nodes[i];
        objects[i] = n->GetObjectRef();
        if (References(n))
            continue;
        nodes[i] = nullptr;
        ReplaceReference(i, n);
    }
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
            nodes.Delete(i, 1);
            if (i < objects.Count())
                objects.Delete(i, 1);
            owner->InvalidateSimulation(1);
            owner->UpdateMasterListUI();
            break;
        }
        case REFMSG_CHANGE:
            if (owner->notifying || part == PART_LINKED_TM)
                break;
            owner->InvalidateSimulation(1);
            owner->UpdateMasterListUI();
            break;
    }
    return REF_SUCCEED;
}
