#include "vantor/core/NodeSearch.h"

namespace {

// Walks the dependents of from, depth first, calling hit for every node whose
// object's base object is target; stops as soon as hit answers false.
template <class Hit>
bool Walk(ReferenceTarget *from, ReferenceTarget *target, Hit &hit) {
    for (ReferenceMaker *dependent : from->GetDependents()) {
        // (A stand-in for a missing class answers the super class it stands for.)
        if (dependent->SuperClassID() == BASENODE_CLASS_ID && dependent->ClassID() == NODE_CLASS_ID) {
            INode *node = static_cast<INode *>(dependent);
            Object *object = node->GetObjectRef();
            if (object && object->FindBaseObject() == target && !hit(node))
                return false;
        }
        if (dependent->IsRefTarget() && !Walk(static_cast<ReferenceTarget *>(dependent), target, hit))
            return false;
    }
    return true;
}

}  // namespace

INode *GetINode(ReferenceTarget *target) {
    INode *found = nullptr;
    auto first = [&found](INode *node) {
        found = node;
        return false;
    };
    Walk(target, target, first);
    return found;
}

int GetINodes(ReferenceTarget *target, Tab<INode *> *nodes) {
    if (!nodes)
        return 0;
    int appended = 0;
    auto every = [&](INode *node) {
        nodes->Append(1, &node);
        ++appended;
        return true;
    };
    Walk(target, target, every);
    return appended;
}
