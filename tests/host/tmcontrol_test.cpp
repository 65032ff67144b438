/*
 * Tests the transform controller of a node, which splits a matrix into position, rotation and
 * scale parts and builds it again from them. The tests go from the controller alone, through nodes
 * that set and read their place by it, to the controllers it accepts and a save and reload of the
 * scene. With animation on, setting a transform makes keys at the given time; with it off, a fresh
 * controller gets a constant value. All tests share the one scene of the core interface.
 */
#include <gtest/gtest.h>

#include "host/control.h"
#include "host/geomobject.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/object.h"
#include "support/scene_watch.h"
#include "support/temp_path.h"

namespace {

// Compares row by row: the distance between matching rows, not each number, has to stay within
// eps.
bool Near(const Matrix3 &a, const Matrix3 &b, float eps = 1e-4f) {
    for (int r = 0; r < 4; ++r)
        if ((a[r] - b[r]).Length() > eps)
            return false;
    return true;
}

// The scene and the animation mode belong to the host and outlive a test, so the scene is emptied
// on both sides and the mode is switched off even if a test ended while it was on.
class TMControl : public testing::Test {
protected:
    void SetUp() override { GetCOREInterface()->ResetScene(); }
    void TearDown() override {
        AnimateOff();
        GetCOREInterface()->ResetScene();
    }
    INode *NewNode(const char *name) {
        INode *n = GetCOREInterface()->CreateObjectNode(CreateNewTriObject());
        n->SetName(name);
        return n;
    }
};

}  // namespace

// A transform goes into the controller's parts and comes back: rotations
// about every axis, a rotation at the gimbal lock, scale, mirroring.
TEST_F(TMControl, TransformsComeBackThroughTheParts) {
    const Matrix3 cases[] = {
        Matrix3(),
        TransMatrix(Point3(1, -2, 3)),
        RotateXMatrix(0.3f) * RotateYMatrix(-1.1f) * RotateZMatrix(2.5f) * TransMatrix(Point3(4, 5, 6)),
        RotateZMatrix(0.7f) * RotateXMatrix(1.2f),
        RotateYMatrix(HALFPI) * RotateZMatrix(0.4f) * TransMatrix(Point3(0, 1, 0)),
        RotateYMatrix(-HALFPI) * RotateXMatrix(0.9f),
        ScaleMatrix(Point3(2.0f, 3.0f, 0.5f)) * RotateZMatrix(1.0f) * TransMatrix(Point3(-7, 0, 2)),
        ScaleMatrix(Point3(-1, 1, 1)) * RotateXMatrix(0.5f),
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        Control *c = NewDefaultMatrix3Controller();
        Matrix3 m = cases[i];
        c->SetValue(0, &m);
        Matrix3 back;
        // GetValue narrows the interval it is given, so it has to start as FOREVER; a controller
        // without keys leaves it whole.
        Interval valid = FOREVER;
        c->GetValue(0, &back, valid, CTRL_ABSOLUTE);
        EXPECT_TRUE(Near(back, cases[i])) << "case " << i;
        EXPECT_EQ(valid, FOREVER) << "case " << i;
        // Relative: applied before the matrix given.
        Matrix3 parent = TransMatrix(Point3(10, 0, 0)) * RotateZMatrix(0.5f);
        // With CTRL_RELATIVE the matrix is input as well as output: it brings the parent in and
        // leaves as value × parent. For the second case a point moves by (1, -2, 3), then by (10,
        // 0, 0), and then turns.
        back = parent;
        c->GetValue(0, &back, valid, CTRL_RELATIVE);
        EXPECT_TRUE(Near(back, cases[i] * parent)) << "case " << i;
        c->DeleteMe();
    }
}

// A node keeps its place when it is given its controller, and moving it
// moves the controller; a child follows its animated parent.
TEST_F(TMControl, NodeTransformsGoThroughTheController) {
    INode *parent = NewNode("parent");
    INode *child = NewNode("child");
    parent->AttachChild(child);
    Matrix3 placed = RotateZMatrix(0.5f) * TransMatrix(Point3(3, 4, 5));
    parent->SetNodeTM(0, placed);
    // SetNodeTM takes a place in the world, so multiplying by the parent's matrix puts the child
    // 10 above the parent in the parent's own space.
    child->SetNodeTM(0, TransMatrix(Point3(0, 0, 10)) * placed);

    Control *c = parent->GetTMController();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->SuperClassID(), CTRL_MATRIX3_CLASS_ID);
    EXPECT_EQ(c->ClassID(), PRS_CONTROL_CLASS_ID);
    EXPECT_EQ(parent->GetTMController(), c);
    // Reference 2 is the node's slot for its transform controller; the scene file test reads it
    // from there.
    EXPECT_EQ(parent->GetReference(2), c);
    EXPECT_EQ(parent->SubAnimName(2), "Transform");
    EXPECT_TRUE(Near(parent->GetNodeTM(0), placed));
    // Both nodes were placed with animation off, which made no keys.
    EXPECT_FALSE(c->IsAnimated());

    ChangeWatch watcher(parent);
    AnimateOn();
    parent->SetNodeTM(0, TransMatrix(Point3(0, 0, 0)));
    parent->SetNodeTM(4800, TransMatrix(Point3(100, 0, 0)));
    AnimateOff();
    EXPECT_TRUE(c->IsAnimated());
    EXPECT_EQ(c->GetPositionController()->NumKeys(), 2);
    // A lower bound only, as one SetNodeTM may report more than one change.
    EXPECT_GE(watcher.changes, 2);
    EXPECT_EQ(watcher.lastPart, PART_TM);

    Interval valid = FOREVER;
    Matrix3 mid = parent->GetNodeTM(2400, &valid);
    // Halfway between the keys at 0 and 4800, x is halfway from 0 to 100.
    EXPECT_TRUE(Near(mid, TransMatrix(Point3(50, 0, 0))));
    // Between two different keys the value holds for that one instant only; from the last key on
    // it stays constant without end.
    EXPECT_EQ(valid, Interval(2400, 2400));
    EXPECT_TRUE(Near(child->GetNodeTM(2400), TransMatrix(Point3(50, 0, 10))));
    valid = FOREVER;
    parent->GetNodeTM(9600, &valid);
    EXPECT_EQ(valid, Interval(4800, TIME_PosInfinity));

    // A change of a part reaches the node's dependents as a transform change.
    watcher.changes = 0;
    Point3 up(0, 0, 1);
    // The controller's part is changed directly, without going through the node, and the node's
    // watcher still has to hear of it exactly once.
    c->GetPositionController()->SetValue(9600, &up, 1, CTRL_RELATIVE);
    EXPECT_EQ(watcher.changes, 1);
    EXPECT_EQ(watcher.lastPart, PART_TM);
}

TEST_F(TMControl, OnlyTransformControllersAndMatchingPartsAreTaken) {
    INode *n = NewNode("n");
    Control *own = n->GetTMController();
    Control *floats = NewDefaultFloatController();
    n->SetTMController(floats);
    EXPECT_EQ(n->GetTMController(), own);
    n->SetTMController(nullptr);
    EXPECT_EQ(n->GetTMController(), own);
    EXPECT_FALSE(own->SetPositionController(floats));
    EXPECT_FALSE(own->SetRotationController(NewDefaultPoint3Controller()));
    // Every attempt to hand it over was refused, so it still belongs to the test.
    floats->DeleteMe();
    // A file restores references as they were written: a part of another
    // kind (here a transform controller, whose matrix would overrun the
    // part's point) is not taken.
    Control *loaded = NewDefaultMatrix3Controller();
    // Slot 0 is the position and slot 2 the scale. The getters answer null for the misfits, while
    // the untouched rotation stays.
    loaded->ReplaceReference(0, NewDefaultMatrix3Controller());
    loaded->ReplaceReference(2, NewDefaultFloatController());
    EXPECT_EQ(loaded->GetPositionController(), nullptr);
    EXPECT_EQ(loaded->GetScaleController(), nullptr);
    EXPECT_NE(loaded->GetRotationController(), nullptr);
    Matrix3 unmoved;
    Interval whole = FOREVER;
    // Evaluating with the position and scale missing still works, and the translation comes out as
    // zero.
    loaded->GetValue(0, &unmoved, whole, CTRL_ABSOLUTE);
    EXPECT_EQ(unmoved.GetTrans(), Point3(0, 0, 0));
    loaded->DeleteMe();

    Control *other = NewDefaultMatrix3Controller();
    Point3 at(7, 8, 9);
    other->GetPositionController()->SetValue(0, &at);
    n->SetTMController(other);
    EXPECT_EQ(n->GetTMController(), other);
    EXPECT_EQ(n->GetNodeTM(0).GetTrans(), at);

    // Parts of another controller are taken over as copies.
    Control *copy = NewDefaultMatrix3Controller();
    copy->Copy(other);
    // With parts of its own, the copy can be changed or deleted without touching the controller
    // now on the node.
    EXPECT_NE(copy->GetPositionController(), other->GetPositionController());
    Matrix3 m;
    Interval valid = FOREVER;
    copy->GetValue(0, &m, valid, CTRL_ABSOLUTE);
    EXPECT_EQ(m.GetTrans(), at);
    copy->DeleteMe();
}

// An animated transform controller comes back from a scene file with its
// parts and their keys; so does the node's place below its parent.
TEST_F(TMControl, AnimatedTransformsComeBackFromASceneFile) {
    INode *parent = NewNode("parent");
    INode *child = NewNode("child");
    parent->AttachChild(child);
    AnimateOn();
    parent->SetNodeTM(0, TransMatrix(Point3(0, 0, 0)));
    // Turns as well as moves, so that the rotation part gets its two keys too.
    parent->SetNodeTM(4800, RotateZMatrix(1.0f) * TransMatrix(Point3(100, 0, 0)));
    AnimateOff();
    child->SetNodeTM(0, ScaleMatrix(Point3(2, 2, 2)) * TransMatrix(Point3(0, 0, 10)));
    // Taken between the keys, so the comparison after loading covers the interpolation and not
    // only the stored keys. They are matrices by value, which stay usable after the reset.
    Matrix3 parentMid = parent->GetNodeTM(2400), childMid = child->GetNodeTM(2400);

    std::string path = ProcessTempPath("tmcontrol_scene.scn");
    ASSERT_TRUE(GetCOREInterface()->SaveToFile(path.c_str()));
    GetCOREInterface()->ResetScene();
    ASSERT_TRUE(GetCOREInterface()->LoadFromFile(path.c_str()));
    DeleteFileA(path.c_str());
    // The reset removed the old nodes, so both pointers are looked up again by name.
    parent = GetCOREInterface()->GetINodeByName("parent");
    child = GetCOREInterface()->GetINodeByName("child");
    ASSERT_TRUE(parent && child);
    Control *c = static_cast<Control *>(parent->GetReference(2));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ClassID(), PRS_CONTROL_CLASS_ID);
    ASSERT_NE(c->GetPositionController(), nullptr);
    EXPECT_EQ(c->GetPositionController()->NumKeys(), 2);
    EXPECT_EQ(c->GetRotationController()->NumKeys(), 2);
    EXPECT_TRUE(Near(parent->GetNodeTM(2400), parentMid));
    EXPECT_TRUE(Near(child->GetNodeTM(2400), childMid));
}
