// Undoing a node's creation deletes the node as the user would (its
// dependents hear REFMSG_NODE_DELETED); the record keeps the node's object
// alive meanwhile, so a redo makes the node again with the name, parent and
// place it had when the hold ended.
#include "nodecreate_undo.h"

#include <string>

#include "host/hold.h"
#include "host/inode.h"
#include "host/interface.h"

namespace {

class NodeCreateRestore : public RestoreObj, public ReferenceMaker {
public:
    explicit NodeCreateRestore(INode *n) { MakeRefByID(FOREVER, 0, n); }
    ~NodeCreateRestore() override { DeleteAllRefsFromMe(); }

    int NumRefs() override { return 3; }
    RefTargetHandle GetReference(int i) override {
        switch (i) {
            case 0:
                return node;
            case 1:
                return object;
            case 2:
                return parent;
        }
        return nullptr;
    }
    void SetReference(int i, RefTargetHandle target) override {
        switch (i) {
            case 0:
                node = static_cast<INode *>(target);
                break;
            case 1:
                object = static_cast<Object *>(target);
                break;
            case 2:
                parent = static_cast<INode *>(target);
                break;
        }
    }

    void EndHold() override {
        if (!node)
            return;
        name = node->GetName();
        world = node->GetNodeTM(GetCOREInterface()->GetTime());
        INode *up = node->GetParentNode();
        if (up && !up->IsRootNode())
            ReplaceReference(2, up);
    }
    void Restore(int isUndo) override {
        if (!node)
            return;
        if (!name.size())
            EndHold();  // a cancel comes before the hold ends
        ReplaceReference(1, node->GetObjectRef());
        GetCOREInterface()->DeleteNode(node);
    }
    void Redo() override {
        Interface *ip = GetCOREInterface();
        if (node || !object)
            return;
        INode *made = new INode;
        made->SetName(name.c_str());
        made->SetObjectRef(object);
        (parent ? parent : ip->GetRootNode())->AttachChild(made, 0);
        made->SetNodeTM(ip->GetTime(), world);
        ReplaceReference(0, made);
        DeleteReference(1);
    }
    const char *Description() override { return "Create Node"; }

private:
    INode *node = nullptr;
    Object *object = nullptr;
    INode *parent = nullptr;
    std::string name;
    Matrix3 world;
};

}  // namespace

void HoldNodeCreation(INode *node) {
    if (node && theHold.Holding())
        theHold.Put(new NodeCreateRestore(node));
}
