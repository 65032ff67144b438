#include <gtest/gtest.h>

#include <vector>

#include "host/classdesc.h"
#include "host/mtl.h"
#include "host/placeholder.h"
#include "vantor/core/NodeSearch.h"

namespace {

class TestObject : public Object {
public:
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
};

// A material that references one target, so a node can reach an object
// through its material too.
class LinkMtl : public Mtl {
public:
    explicit LinkMtl(ReferenceTarget *target) { MakeRefByID(FOREVER, 0, target); }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return i == 0 ? target : nullptr; }
    void SetReference(int i, RefTargetHandle rtarg) override {
        if (i == 0)
            target = rtarg;
    }

private:
    ReferenceTarget *target = nullptr;
};

INode *NodeShowing(Object *object) {
    INode *n = new INode;
    n->SetObjectRef(object);
    return n;
}

std::vector<INode *> Found(ReferenceTarget *target) {
    Tab<INode *> nodes;
    INode *marker = nullptr;
    nodes.Append(1, &marker);  // what is found is appended after what is there
    int n = GetINodes(target, &nodes);
    EXPECT_EQ(n, nodes.Count() - 1);
    EXPECT_EQ(nodes[0], nullptr);
    return std::vector<INode *>(nodes.Addr(0) + 1, nodes.Addr(0) + nodes.Count());
}

}  // namespace

TEST(NodeSearch, FindsNodesThroughDerivedObjects) {
    TestObject *object = new TestObject, *other = new TestObject;
    INode *direct = NodeShowing(object);
    IDerivedObject *derived = CreateDerivedObject(object);
    INode *modified = NodeShowing(derived);
    INode *unrelated = NodeShowing(other);

    EXPECT_EQ(GetINode(object), direct);
    EXPECT_EQ(Found(object), (std::vector<INode *>{direct, modified}));
    // The derived object is not the base object of any node.
    EXPECT_EQ(GetINode(derived), nullptr);
    EXPECT_TRUE(Found(derived).empty());
    EXPECT_EQ(Found(other), (std::vector<INode *>{unrelated}));
    EXPECT_EQ(GetINodes(object, nullptr), 0);

    // Without its direct user the object is still found below the derived object.
    direct->DeleteMe();
    EXPECT_EQ(GetINode(object), modified);
    modified->DeleteMe();
    unrelated->DeleteMe();
}

TEST(NodeSearch, NodeOnTwoPathsIsFoundTwice) {
    TestObject *object = new TestObject;
    INode *node = NodeShowing(object);
    LinkMtl *mtl = new LinkMtl(object);
    node->SetMtl(mtl);  // object <- node, and object <- mtl <- node
    EXPECT_EQ(Found(object), (std::vector<INode *>{node, node}));
    EXPECT_EQ(GetINode(object), node);
    EXPECT_EQ(GetINode(mtl), nullptr);
    node->DeleteMe();
}

// A stand-in for a missing class of the node super class that references the
// object (a damaged scene file) is no node: the search passes it by.
TEST(NodeSearch, AStandInOfTheNodeSuperClassIsNoHit) {
    TestObject *object = new TestObject;
    ReferenceTarget *standIn = static_cast<ReferenceTarget *>(CreateInstance(BASENODE_CLASS_ID, PLACEHOLDER_CLASS_ID));
    ASSERT_NE(standIn, nullptr);
    IPlaceholder *ph = static_cast<IPlaceholder *>(standIn->GetInterface(I_PLACEHOLDER));
    ASSERT_NE(ph, nullptr);
    ph->SetNumRefs(1);
    standIn->MakeRefByID(FOREVER, 0, object);
    INode *node = NodeShowing(object);
    EXPECT_EQ(Found(object), (std::vector<INode *>{node}));
    EXPECT_EQ(GetINode(object), node);
    standIn->DeleteMe();
    node->DeleteMe();
}
