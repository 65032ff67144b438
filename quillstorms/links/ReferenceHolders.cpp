// What the reference holders share: their owner and their node tables.
#include "quillstorms/links/ReferenceHolders.h"

BOOL SceneReferenceHolder::References(ReferenceTarget *target) const {
    return target && target->HasDependent(const_cast<SceneReferenceHolder *>(this));
}

INode *AsNode(RefTargetHandle target) {
    // The super class alone is not enough: a stand-in for a missing class
    // answers the super class it stands for.
    return target && target->SuperClassID() == BASENODE_CLASS_ID && target->ClassID() == NODE_CLASS_ID
               ? static_cast<INode *>(target)
               : nullptr;
}

int NodeTableHolder::IndexOf(INode *n) const {
    for (int i = 0; i < nodes.Count(); ++i)
        if (nodes[i] == n)
            return i;
    return -1;
}

const char *NodeTableHolder::GetNodeName(int i) const {
    INode *n = GetNode(i);
    return n ? n->GetName() : "";
}

void NodeTableHolder::RemoveNullEntries() {
    for (int i = nodes.Count() - 1; i >= 0; --i)
        if (!nodes[i])
            nodes.Delete(i, 1);
}
