// What a test watches of the scene: whether an object still exists, how often
// it says it changed, and how many nodes lie below a node.
#pragma once

#include <vector>

#include "host/inode.h"
#include "host/ref.h"

// Holds a reference to an object; target turns null when the object goes.
class LifeWatch : public ReferenceMaker {
public:
    explicit LifeWatch(ReferenceTarget *t) { MakeRefByID(FOREVER, 0, t); }
    ~LifeWatch() override { DeleteAllRefsFromMe(); }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return target; }
    void SetReference(int, RefTargetHandle t) override { target = t; }
    RefTargetHandle target = nullptr;
};

// Counts the change messages of a target and keeps their parts, in order.
class ChangeWatch : public LifeWatch {
public:
    using LifeWatch::LifeWatch;
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID &part, RefMessage message) override {
        if (message == REFMSG_CHANGE) {
            ++changes, lastPart = part;
            parts.push_back(part);
        }
        return REF_SUCCEED;
    }
    int changes = 0;
    PartID lastPart = 0;
    std::vector<PartID> parts;
};

// Every node below node, at any depth.
inline int CountNodesBelow(INode *node) {
    int n = 0;
    for (int i = 0; i < node->NumberOfChildren(); ++i)
        n += 1 + CountNodesBelow(node->GetChildNode(i));
    return n;
}
