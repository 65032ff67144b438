// The picked reference object, a helper node that shapes the emission directions.
#include "quillstorms/object/Quillstorms.h"

// Holds one node pointer as reference 0 and turns what happens to that node into direction
// invalidations and rollup refreshes on the owner. SetNode goes through ReplaceReference, while a
// load or clone writes the field directly and Relink then makes the reference. Without an owner,
// messages are ignored.
ReferenceObjectHolder::~ReferenceObjectHolder() {
    DeleteAllRefsFromMe();
}

void ReferenceObjectHolder::SetNode(INode *n) {
    ReplaceReference(0, n);
    if (owner)
        owner->InvalidateDirection(1);
}

const char *ReferenceObjectHolder::GetNodeName() {
    return node ? node->GetName() : "";
}

void ReferenceObjectHolder::SetReference(int i, RefTargetHandle target) {
    if (i == 0)
        node = AsNode(target);
}

void ReferenceObjectHolder::Relink() {
    INode *n = AsNode(node);
    if (n && References(n)) {
        node = n;
        return;
    }
    // The pointer was filled in without a reference behind it, so the slot is emptied before
    // ReplaceReference, which would otherwise find n there already.
    node = nullptr;
    if (n)
        ReplaceReference(0, n);
}

RefResult ReferenceObjectHolder::NotifyRefChanged(Interval changeInt, RefTargetHandle target, PartID &part,
                                                  RefMessage message) {
    if (!owner)
        return REF_SUCCEED;
    switch (message) {
        case REFMSG_TARGET_DELETED:
            if (target && target == node) {
                node = nullptr;
                owner->InvalidateDirection(1);
                owner->UpdateRefObjectUI();
            }
            break;
        case REFMSG_CHANGE:
            owner->InvalidateDirection(1);
            break;
        case REFMSG_NODE_NAMECHANGE:
            owner->UpdateRefObjectUI();
            break;
    }
    return REF_SUCCEED;
}
