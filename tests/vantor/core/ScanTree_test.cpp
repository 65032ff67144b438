/*
 * Tests ScanTree on a small node tree: a scan by superclass or by class gathers the matching
 * nodes, which Count and the index operator then give back. The fixture builds the tree parent
 * first and clears the debug records last, so the asserts a test finds come from its own calls. An
 * index outside the result must give null and record one assert instead of reading past the end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/debug.h"
#include "host/interface.h"
#include "vantor/core/ScanTree.h"

namespace {

// A Class_ID has two parts; kCluster also has a second part that is not 0.
const Class_ID kSphere(0x5101, 0), kBox(0x5102, 0), kCluster(0x5103, 7);

class TestObject : public Object {
public:
    TestObject(Class_ID id, SClass_ID sid) : id(id), sid(sid) {}
    Class_ID ClassID() override { return id; }
    SClass_ID SuperClassID() override { return sid; }

private:
    Class_ID id;
    SClass_ID sid;
};

// A small scene of its own:
//   root
//     A  (helper, cluster)
//       A1  (helper, cluster)
//       A2  (no object)
//     B  (geometry, sphere)
//       B1  (helper, cluster)
//     C  (geometry, box)
class ScanTreeTest : public testing::Test {
protected:
    void SetUp() override {
        root = Node(nullptr, nullptr);
        a = Node(root, new TestObject(kCluster, HELPER_CLASS_ID));
        a1 = Node(a, new TestObject(kCluster, HELPER_CLASS_ID));
        a2 = Node(a, nullptr);
        b = Node(root, new TestObject(kSphere, GEOMOBJECT_CLASS_ID));
        b1 = Node(b, new TestObject(kCluster, HELPER_CLASS_ID));
        c = Node(root, new TestObject(kBox, GEOMOBJECT_CLASS_ID));
        ClearDebugRecords();
    }
    void TearDown() override {
        // Children go before their parents, so no node is deleted while it still has some.
        for (INode *n : {a1, a2, b1, a, b, c, root})
            n->DeleteMe();
    }

    static INode *Node(INode *parent, Object *object) {
        // A null object leaves the node without one, as root and A2 are; a scan has to pass over
        // such nodes.
        INode *n = new INode;
        if (object)
            n->SetObjectRef(object);
        if (parent)
            parent->AttachChild(n);
        return n;
    }

    static std::vector<INode *> Result(ScanTree &scan) {
        std::vector<INode *> out;
        for (int i = 0; i < scan.Count(); ++i)
            out.push_back(scan[i]);
        return out;
    }

    INode *root, *a, *a1, *a2, *b, *b1, *c;
};

}  // namespace

TEST_F(ScanTreeTest, CollectsMatchesInPreOrder) {
    ScanTree scan;
    EXPECT_EQ(scan.Count(), 0);

    // The return value is not the number of matches: it is 1 here with three nodes found, and also
    // below with none. B1 is found although its parent B does not match, so the scan goes on below
    // nodes it does not take.
    EXPECT_EQ(scan.ScanBySClassID(root, HELPER_CLASS_ID), 1);
    EXPECT_EQ(Result(scan), (std::vector<INode *>{a, a1, b1}));

    // A new scan starts from an empty result.
    EXPECT_EQ(scan.ScanBySClassID(root, GEOMOBJECT_CLASS_ID), 1);
    EXPECT_EQ(Result(scan), (std::vector<INode *>{b, c}));

    EXPECT_EQ(scan.ScanByClassID(root, kCluster), 1);
    EXPECT_EQ(Result(scan), (std::vector<INode *>{a, a1, b1}));
    EXPECT_EQ(scan.ScanByClassID(root, kBox), 1);
    EXPECT_EQ(Result(scan), (std::vector<INode *>{c}));
    // Differs from kSphere in the second part only, so both parts must match for a node to be
    // taken.
    EXPECT_EQ(scan.ScanByClassID(root, Class_ID(0x5101, 1)), 1);
    EXPECT_EQ(scan.Count(), 0);

    // The root counts too, and a scan may start anywhere in the tree.
    EXPECT_EQ(scan.ScanBySClassID(a, HELPER_CLASS_ID), 1);
    EXPECT_EQ(Result(scan), (std::vector<INode *>{a, a1}));
    EXPECT_EQ(scan.ScanBySClassID(b, HELPER_CLASS_ID), 1);
    EXPECT_EQ(Result(scan), (std::vector<INode *>{b1}));
    EXPECT_TRUE(RecordedAsserts().empty());
}

TEST_F(ScanTreeTest, IndexOutsideTheResultIsReported) {
    ScanTree scan;
    scan.ScanBySClassID(root, GEOMOBJECT_CLASS_ID);
    ASSERT_EQ(scan.Count(), 2);
    // 2 is the first index past a result of two, -1 lies before it and 100 far beyond.
    for (int i : {2, -1, 100}) {
        ClearDebugRecords();
        EXPECT_EQ(scan[i], nullptr) << i;
        auto asserts = RecordedAsserts();
        ASSERT_EQ(asserts.size(), 1u) << i;
        // The reported place is spelled out, so a change to the line or file name that ScanTree
        // reports has to be made here too.
        EXPECT_EQ(asserts[0].line, 40);
        EXPECT_EQ(asserts[0].file, "ScanTree");
    }

    // Shortening keeps the front of the result: of B and C only B stays.
    scan.SetCount(1);
    EXPECT_EQ(Result(scan), (std::vector<INode *>{b}));
    scan.SetCount(0);
    // The loop above left its last assert on record; without this the count below would be 2.
    ClearDebugRecords();
    EXPECT_EQ(scan[0], nullptr);
    EXPECT_EQ(RecordedAsserts().size(), 1u);
}
