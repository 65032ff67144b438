// The shared click creation, driven by the host's real viewport messages with
// a creation of the test's own (a plain object class whose descriptor starts
// the mode, and a manager that takes nodes of a marked mesh as targets): the
// mode's answers, the target and cursor of a move, a click over a target and
// elsewhere, clicks that create nothing, a right click, an abort, the deletion
// and undo of a created node, the end, an object handed back, and what is
// reported when something is missing.
#include <gtest/gtest.h>

#include <windows.h>

#include <new>
#include <string>
#include <vector>

#include "host/classdesc.h"
#include "host/cmdmode.h"
#include "host/debug.h"
#include "host/defaultscene.h"
#include "host/geomobject.h"
#include "host/hold.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/mainwnd.h"
#include "host/viewexp.h"
#include "tests/support/scene_watch.h"
#include "tests/support/viewport_mouse.h"
#include "vantor/interface/ClickCreation.h"

namespace {

// The interface by which the test's manager knows a target.
const ULONG kTargetInterface = 0x7E5C1001;
const int kModeId = 0x7E5C;
// System cursors, so the look needs no module of its own.
const int kTargetCursor = 32515;  // IDC_CROSS
const int kOtherCursor = 32512;   // IDC_ARROW

// A mesh the manager takes as a target.
class TargetMesh : public TriObject {
public:
    void *GetInterface(ULONG id) override { return id == kTargetInterface ? this : TriObject::GetInterface(id); }
};

// What the creation asked of the objects it made, in order: "<serial> begin
// <flags>" and "<serial> end <flags>".
std::vector<std::string> editLog;

std::string Edit(int serial, const char *what, ULONG flags) {
    return std::to_string(serial) + " " + what + " " + std::to_string(flags);
}

// The objects the creation makes; the host names their nodes Thing01, Thing02, ...
class Thing : public Object {
public:
    Thing() : serial(++made) {}
    std::string GetClassName() override { return "Thing"; }
    Class_ID ClassID() override { return Class_ID(0x7E5C1002, 1); }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    void BeginEditParams(IObjParam *, ULONG flags, Animatable *) override {
        editLog.push_back(Edit(serial, "begin", flags));
    }
    void EndEditParams(IObjParam *, ULONG flags, Animatable *) override {
        editLog.push_back(Edit(serial, "end", flags));
    }
    const int serial;
    static int made;
};
int Thing::made = 0;

HINSTANCE NoModule() {
    return nullptr;
}

class ThingManager : public ClickCreationManager {
public:
    ThingManager() : ClickCreationManager({"Create Thing", "_TT", NoModule, kTargetCursor, kOtherCursor}) {}
    Thing *Waiting() const { return static_cast<Thing *>(object); }
    std::vector<INode *> created;  // the nodes Created was told of

protected:
    bool IsTarget(INode *node) override {
        Object *obj = node->GetObjectRef();
        return obj && obj->GetInterface(kTargetInterface);
    }
    void Created(INode *made) override { created.push_back(made); }
};

class ThingMode : public ClickCreateMode<ThingManager, kModeId> {};
ThingMode theMode;

// Makes a Thing, or nothing while refuse is set (as when memory runs out).
class ThingDesc : public ClassDesc {
public:
    int IsPublic() override { return TRUE; }
    void *Create(int) override { return refuse ? nullptr : static_cast<ReferenceTarget *>(new (std::nothrow) Thing); }
    int BeginCreate(Interface *i) override { return theMode.BeginCreate(i, this); }
    int EndCreate(Interface *i) override { return theMode.EndCreate(i); }
    const char *ClassName() override { return "Thing"; }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x7E5C1002, 1); }
    const char *Category() override { return "Test"; }
    bool refuse = false;
};
ThingDesc theDesc;

// The host as it is, except that it makes no node for an object.
class NodelessHost : public IObjCreate {
public:
    INode *CreateObjectNode(Object *) override { return nullptr; }
};

TEST(LinkedChildName, TwoTrailingDigitsKeepTheirPlaceOtherNamesGetTheTagAndAreMadeUnique) {
    Interface *ip = GetCOREInterface();
    ip->ResetScene();
    INode *taken = ip->CreateObjectNode(CreateNewTriObject());
    taken->SetName("Ground_TT");
    INode *twin = ip->CreateObjectNode(CreateNewTriObject());
    twin->SetName("Box_TT01");
    // The tag goes before two trailing digits, and that name is kept even
    // when taken; any other name gets the tag at its end, and a taken one the
    // host's first free number (Ground_TT taken: Ground_TT01).
    struct Case {
        const char *parent, *name;
    } cases[] = {
        {"Box01", "Box_TT01"},
        {"Box001", "Box0_TT01"},
        {"07", "_TT07"},
        {"Box1", "Box1_TT"},
        {"7", "7_TT"},
        {"", "_TT"},
        {nullptr, "_TT"},
        {"Ground", "Ground_TT01"},
        {"Tree", "Tree_TT"},
        {"A1", "A1_TT"},
        {"Box_TT01", "Box_TT_TT01"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LinkedChildName(c.parent, "_TT"), c.name) << (c.parent ? c.parent : "(null)");
    ip->ResetScene();
}

// The main window with the default scene, whose box is a target named
// Crate07 (its pivot at (-35, 10, 0), turned by 0.5 about z) and whose sphere
// (at (40, -5, 28)) is a plain mesh, the top viewport active and the
// creation started as the create panel starts it.
class ClickCreation : public ::testing::Test {
protected:
    void SetUp() override {
        theHold.Reset();
        ClearDebugRecords();
        editLog.clear();
        theDesc.refuse = false;
        // From an empty scene: what an earlier test of the process left
        // could lie over the crate.
        ip->ResetScene();
        ASSERT_NE(CreateHostMainWindow(), nullptr);
        DefaultScene scene = BuildDefaultScene(ip);
        crate = scene.meshes[1];
        ball = scene.meshes[2];
        MakeTarget(crate);
        crate->SetName("Crate07");
        SetHostActiveViewport(0);
        vp = GetHostViewportWindow(0);
        BeginHostCreation(&theDesc);
        manager = &theMode.manager;
        manager->created.clear();
    }
    void TearDown() override {
        EndHostCreation();
        ip->SetSnapState(FALSE);
        DestroyHostMainWindow();
        ip->ResetScene();
        theHold.Reset();
        ClearDebugRecords();
    }
    static void MakeTarget(INode *node) {
        auto *mesh = new TargetMesh;
        mesh->GetMesh() = static_cast<TriObject *>(node->GetObjectRef())->GetMesh();
        node->SetObjectRef(mesh);
    }
    IPoint2 ScreenOf(const Point3 &world, HWND w = nullptr) { return ViewportPointOf(w ? w : vp, world); }
    IPoint2 Over(INode *node) { return ScreenOf(node->GetNodeTM(0).GetTrans()); }
    void Move(IPoint2 p, HWND w = nullptr) { SendMouseMove(w ? w : vp, p); }
    void Click(IPoint2 p, HWND w = nullptr) { SendClick(w ? w : vp, p); }
    int Nodes() { return CountNodesBelow(ip->GetRootNode()); }
    static HCURSOR Cursor(int id) { return LoadCursorA(nullptr, MAKEINTRESOURCEA(id)); }
    // Nothing was made: the node count, the undo steps and the hold as they were.
    void ExpectNothingMade(int nodesBefore, int stepsBefore) {
        EXPECT_EQ(Nodes(), nodesBefore);
        EXPECT_EQ(theHold.UndoSteps(), stepsBefore);
        EXPECT_FALSE(theHold.IsOpen());
        EXPECT_TRUE(manager->created.empty());
    }

    Interface *ip = GetCOREInterface();
    INode *crate = nullptr, *ball = nullptr;
    HWND vp = nullptr;
    ThingManager *manager = nullptr;
    // From the top, a point off the ground slab.
    IPoint2 emptySpace{3, 3};
};

TEST_F(ClickCreation, TheModeIsCurrentWithAWaitingObjectInCreateState) {
    CommandMode *mode = ip->GetCommandMode();
    EXPECT_EQ(mode, &theMode);
    EXPECT_EQ(mode->ID(), kModeId);
    EXPECT_EQ(mode->Class(), CREATE_COMMAND);
    int points = 0;
    EXPECT_EQ(mode->MouseProc(&points), manager);
    EXPECT_EQ(points, 1000000);
    EXPECT_EQ(mode->ChangeFGProc(), CHANGE_FG_SELECTED);
    ASSERT_NE(manager->Waiting(), nullptr);
    EXPECT_EQ(editLog, std::vector<std::string>{Edit(manager->Waiting()->serial, "begin", BEGIN_EDIT_CREATE)});
    EXPECT_EQ(manager->attached, 0);
    EXPECT_EQ(manager->node, nullptr);
    EXPECT_EQ(manager->target, nullptr);
    EXPECT_EQ(manager->desc, &theDesc);
}

// What lies under the mouse at a move decides the target and the cursor.
TEST_F(ClickCreation, AMoveFindsTheTargetUnderTheMouseAndShowsItsCursor) {
    struct Case {
        IPoint2 at;
        INode *target;
        int cursor;
    } cases[] = {{Over(crate), crate, kTargetCursor},
                 {Over(ball), nullptr, kOtherCursor},
                 {emptySpace, nullptr, kOtherCursor},
                 {Over(crate), crate, kTargetCursor}};
    ASSERT_NE(Cursor(kTargetCursor), Cursor(kOtherCursor));
    int nodes = Nodes();
    for (const Case &c : cases) {
        Move(c.at);
        EXPECT_EQ(manager->target, c.target) << c.at.x << "," << c.at.y;
        EXPECT_EQ(GetCursor(), Cursor(c.cursor)) << c.at.x << "," << c.at.y;
    }
    ExpectNothingMade(nodes, 0);
}

TEST_F(ClickCreation, AClickOverTheTargetLinksANodeOnItsPivotNamedAfterIt) {
    IPoint2 over = Over(crate);
    Move(over);
    Thing *first = manager->Waiting();
    int redraws = ip->RedrawViewsCalls();
    Click(over);

    INode *made = ip->GetINodeByName("Crate_TT07");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetObjectRef(), first);
    EXPECT_EQ(made->GetParentNode(), crate);
    // On the pivot with its orientation: the crate's whole transform.
    Matrix3 a = made->GetNodeTM(0), b = crate->GetNodeTM(0);
    for (int row = 0; row < 4; ++row)
        EXPECT_LT(Length(a.GetRow(row) - b.GetRow(row)), 1e-4f) << row;
    EXPECT_EQ(ip->GetSelNodeCount(), 1);
    EXPECT_EQ(ip->GetSelNode(0), made);
    EXPECT_EQ(manager->created, std::vector<INode *>{made});
    EXPECT_EQ(manager->attached, 1);
    EXPECT_EQ(manager->node, made);
    EXPECT_EQ(manager->object, first) << "the new object stays edited until the next click";
    EXPECT_EQ(editLog.size(), 1u) << "its rollups stay open";
    EXPECT_GT(ip->RedrawViewsCalls(), redraws);
    EXPECT_EQ(theHold.UndoSteps(), 1);
    EXPECT_STREQ(theHold.UndoName(), "Create Thing");
    EXPECT_FALSE(theHold.IsOpen());

    // The click leaves the target: a second one without a move links the
    // next node to it too, under the same name (two digits: no uniqueness).
    Click(over);
    INode *second = ip->GetSelNode(0);
    ASSERT_NE(second, made);
    EXPECT_EQ(second->GetParentNode(), crate);
    EXPECT_STREQ(second->GetName(), "Crate_TT07");
    Thing *next = manager->Waiting();
    ASSERT_NE(next, first);
    EXPECT_EQ(second->GetObjectRef(), next);
    // The first object's editing ended with its rollups kept for the next.
    std::vector<std::string> edits = {Edit(first->serial, "begin", BEGIN_EDIT_CREATE), Edit(first->serial, "end", 0),
                                      Edit(next->serial, "begin", BEGIN_EDIT_CREATE)};
    EXPECT_EQ(editLog, edits);
    EXPECT_EQ(theHold.UndoSteps(), 2);
}

// Elsewhere, the node lands at the point of the construction plane under the
// mouse, unparented, with the host's name. The plane is the viewport's home
// grid, in plane coordinates: from the top world (x, y), from the front
// world (x, z). With the grid snap on (spacing 10) the point goes to the
// nearest grid point: (32, -18.5) to (30, -20).
TEST_F(ClickCreation, AClickElsewhereLandsOnTheSnappedPointOfTheConstructionPlane) {
    struct Case {
        int viewport;
        BOOL snap;
        Point3 under, expected;
        float tolerance;
    } cases[] = {
        {0, TRUE, Point3(32.0f, -18.5f, 0.0f), Point3(30.0f, -20.0f, 0.0f), 1e-4f},
        {0, FALSE, Point3(32.0f, -18.5f, 0.0f), Point3(32.0f, -18.5f, 0.0f), 1.0f},
        {0, FALSE, Point3(40.0f, -5.0f, 0.0f), Point3(40.0f, -5.0f, 0.0f), 1.0f},  // over the sphere
        {1, TRUE, Point3(32.0f, 0.0f, -18.5f), Point3(30.0f, 0.0f, -20.0f), 1e-4f},
    };
    int made = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "viewport " << c.viewport << ", snap " << c.snap << ", under " << c.under.x
                                        << "," << c.under.y << "," << c.under.z);
        HWND w = GetHostViewportWindow(c.viewport);
        SetHostActiveViewport(c.viewport);
        ip->SetSnapState(c.snap);
        IPoint2 at = ScreenOf(c.under, w);
        Move(at, w);
        EXPECT_EQ(manager->target, nullptr);
        Click(at, w);
        ++made;
        INode *node = ip->GetSelNode(0);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetParentNode(), ip->GetRootNode());
        Point3 p = node->GetNodeTM(0).GetTrans();
        EXPECT_LT(Length(p - c.expected), c.tolerance) << p.x << "," << p.y << "," << p.z;
        EXPECT_EQ(std::string(node->GetName()), (made < 10 ? "Thing0" : "Thing") + std::to_string(made));
    }
    EXPECT_EQ(theHold.UndoSteps(), made);
}

// The target is looked at again at the click: one that changed its object or
// was deleted since the move is no target any more.
TEST_F(ClickCreation, ATargetThatChangedOrWentSinceTheMoveIsNotLinkedTo) {
    IPoint2 over = Over(crate);
    Move(over);
    ASSERT_EQ(manager->target, crate);
    TriObject *plain = CreateNewTriObject();
    plain->GetMesh() = static_cast<TriObject *>(crate->GetObjectRef())->GetMesh();
    crate->SetObjectRef(plain);
    Click(over);
    INode *made = ip->GetSelNode(0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetParentNode(), ip->GetRootNode());
    EXPECT_STREQ(made->GetName(), "Thing01");
    EXPECT_EQ(crate->NumberOfChildren(), 0);

    MakeTarget(crate);
    Move(over);
    ASSERT_EQ(manager->target, crate);
    ip->DeleteNode(crate);
    Click(over);
    made = ip->GetSelNode(0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetParentNode(), ip->GetRootNode());
    EXPECT_STREQ(made->GetName(), "Thing02");
    EXPECT_EQ(theHold.UndoSteps(), 2);
}

// A click that only makes its viewport the active one, or lands where the
// construction plane is seen edge-on, creates nothing.
TEST_F(ClickCreation, AClickThatActivatesAViewportOrMeetsAnEdgeOnPlaneCreatesNothing) {
    Thing *waiting = manager->Waiting();
    int nodes = Nodes();
    Click(emptySpace, GetHostViewportWindow(3));
    EXPECT_EQ(GetHostActiveViewport(), 3);
    ExpectNothingMade(nodes, 0);

    // A camera looking along the ground sees the perspective view's plane edge-on.
    INode *camera = ip->CreateObjectNode(CreateNewTriObject());
    camera->SetNodeTM(0, LookAtMatrix(Point3(0.0f, -200.0f, 0.0f), Point3(0.0f, 0.0f, 0.0f)));
    SetHostViewportCamera(3, camera);
    ASSERT_TRUE(ip->IsCPEdgeOnInView());
    nodes = Nodes();
    Click(emptySpace, GetHostViewportWindow(3));
    SetHostViewportCamera(3, nullptr);
    ExpectNothingMade(nodes, 0);
    EXPECT_EQ(manager->attached, 0);
    EXPECT_EQ(manager->object, waiting);
    EXPECT_EQ(editLog.size(), 1u);
}

TEST_F(ClickCreation, ARightClickSwitchesToTheMoveModeAndCreatesNothing) {
    int nodes = Nodes();
    SendMessageA(vp, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(emptySpace.x, emptySpace.y));
    EXPECT_EQ(ip->GetCommandMode()->ID(), CID_OBJMOVE);
    ExpectNothingMade(nodes, 0);
}

// An abort lets the waiting object, which no node holds, go; a created one
// stays in the scene and the creation lets its node go. Either way a fresh
// object waits with its rollups open, and no undo step is added.
TEST_F(ClickCreation, AnAbortFreesTheWaitingObjectAndKeepsACreatedOne) {
    int first = manager->Waiting()->serial;
    LifeWatch waiting(manager->Waiting());
    EXPECT_FALSE(manager->proc(vp, MOUSE_ABORT, 0, 0, emptySpace));
    EXPECT_EQ(waiting.target, nullptr);
    Thing *second = manager->Waiting();
    ASSERT_NE(second, nullptr);
    std::vector<std::string> edits = {Edit(first, "begin", 1), Edit(first, "end", 0), Edit(second->serial, "begin", 1)};
    EXPECT_EQ(editLog, edits);
    EXPECT_EQ(theHold.UndoSteps(), 0);

    Click(emptySpace);
    INode *made = ip->GetSelNode(0);
    ASSERT_NE(made, nullptr);
    LifeWatch created(second);
    EXPECT_FALSE(manager->proc(vp, MOUSE_ABORT, 0, 0, emptySpace));
    EXPECT_EQ(created.target, second) << "the created object stays";
    EXPECT_EQ(ip->GetINodeByName("Thing01"), made);
    EXPECT_EQ(made->GetObjectRef(), second);
    EXPECT_EQ(manager->node, nullptr);
    EXPECT_EQ(manager->attached, 0);
    ASSERT_NE(manager->Waiting(), nullptr);
    EXPECT_NE(manager->Waiting(), second);
    EXPECT_EQ(editLog.back(), Edit(manager->Waiting()->serial, "begin", 1));
    EXPECT_EQ(theHold.UndoSteps(), 1);
    EXPECT_FALSE(theHold.IsOpen());
}

// The deletion of the created node, by undo or by the user, makes the mode
// prepare a fresh object; the deletion of another node changes nothing.
TEST_F(ClickCreation, TheCreatedNodeGoingPreparesAFreshObject) {
    for (bool undo : {true, false}) {
        SCOPED_TRACE(undo ? "undo" : "deleted");
        IPoint2 over = Over(crate);
        Move(over);
        Click(over);
        INode *made = manager->node;
        ASSERT_NE(made, nullptr);
        Thing *first = manager->Waiting();
        int serial = first->serial;  // the object goes with its node
        if (ball) {
            ip->DeleteNode(ball);
            ball = nullptr;
            EXPECT_EQ(manager->node, made) << "another node went";
            EXPECT_EQ(manager->object, first);
        }

        editLog.clear();
        if (undo)
            ASSERT_TRUE(theHold.Undo());
        else
            ip->DeleteNode(made);
        EXPECT_EQ(ip->GetINodeByName("Crate_TT07"), nullptr);
        EXPECT_EQ(manager->node, nullptr);
        EXPECT_EQ(manager->attached, 0);
        ASSERT_NE(manager->Waiting(), nullptr);
        EXPECT_NE(manager->Waiting()->serial, serial);
        ASSERT_EQ(editLog.size(), 2u);
        EXPECT_EQ(editLog[0], Edit(serial, "end", 0));
        EXPECT_EQ(editLog[1], Edit(manager->Waiting()->serial, "begin", 1));

        // The next click works as before.
        Click(over);
        made = ip->GetINodeByName("Crate_TT07");
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetParentNode(), crate);
        EXPECT_EQ(manager->node, made);
        EXPECT_EQ(manager->attached, 1);
        ip->DeleteNode(made);
    }
}

// The end removes the rollups; a waiting object is deleted and a created
// one's node let go, neither with an undo record, and the mode goes.
TEST_F(ClickCreation, TheEndDeletesTheWaitingObjectAndKeepsACreatedOne) {
    Thing *waiting = manager->Waiting();
    int serial = waiting->serial;
    LifeWatch watch(waiting);
    EndHostCreation();
    EXPECT_EQ(watch.target, nullptr);
    EXPECT_EQ(editLog.back(), Edit(serial, "end", END_EDIT_REMOVEUI));
    EXPECT_NE(ip->GetCommandMode(), &theMode);
    EXPECT_EQ(theHold.UndoSteps(), 0);

    BeginHostCreation(&theDesc);
    Click(emptySpace);
    INode *made = manager->node;
    ASSERT_NE(made, nullptr);
    Thing *created = manager->Waiting();
    LifeWatch kept(created);
    EndHostCreation();
    EXPECT_EQ(kept.target, created);
    EXPECT_EQ(made->GetObjectRef(), created);
    EXPECT_EQ(ip->GetSelNode(0), made);
    EXPECT_EQ(editLog.back(), Edit(created->serial, "end", END_EDIT_REMOVEUI));
    EXPECT_EQ(manager->node, nullptr) << "the node is let go";
    EXPECT_NE(ip->GetCommandMode(), &theMode);
    EXPECT_EQ(theHold.UndoSteps(), 1);
    EXPECT_FALSE(theHold.IsOpen());
}

// A pick of the object's rollups took the creation away; handing the object
// back reopens its rollups in create state, and the next click goes on.
TEST_F(ClickCreation, AnObjectHandedBackIsEditedAgainAndTheNextClickGoesOn) {
    Click(emptySpace);
    Thing *created = manager->Waiting();
    editLog.clear();
    manager->ResumeCreate(static_cast<IObjParam *>(ip), created);
    EXPECT_EQ(manager->object, created);
    EXPECT_EQ(editLog, std::vector<std::string>{Edit(created->serial, "begin", BEGIN_EDIT_CREATE)});
    Click(emptySpace);
    ASSERT_EQ(manager->created.size(), 2u);
    EXPECT_NE(manager->Waiting(), created);
    EXPECT_EQ(editLog[1], Edit(created->serial, "end", 0));
    EXPECT_EQ(theHold.UndoSteps(), 2);
}

// Without a viewport (78), or without an object at a click (84) or an abort
// (203), the host's assertion hears of it and nothing is made.
TEST_F(ClickCreation, AMissingViewportOrObjectIsReportedAndMakesNothing) {
    int nodes = Nodes();
    EXPECT_FALSE(manager->proc(GetHostMainWindow(), MOUSE_POINT, 0, 0, IPoint2(1, 1)));
    Object *waiting = manager->object;
    manager->object = nullptr;
    EXPECT_FALSE(manager->proc(vp, MOUSE_POINT, 0, 0, emptySpace));
    EXPECT_FALSE(manager->proc(vp, MOUSE_ABORT, 0, 0, emptySpace));
    manager->object = waiting;
    std::vector<AssertRecord> seen = RecordedAsserts();
    const int lines[] = {78, 84, 203};
    ASSERT_EQ(seen.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(seen[i].file, "cmdMode");
        EXPECT_EQ(seen[i].line, lines[i]);
    }
    ExpectNothingMade(nodes, 0);
    EXPECT_EQ(manager->attached, 0);
}

// A descriptor that can make no object (memory ran out): the click that
// ends the last object's editing makes no fresh one, and later clicks and
// aborts report the missing object; the end has nothing to do.
TEST_F(ClickCreation, WhenNoObjectCanBeMadeClicksMakeNothing) {
    Click(emptySpace);
    INode *made = manager->node;
    ASSERT_NE(made, nullptr);
    theDesc.refuse = true;
    int nodes = Nodes();
    Click(emptySpace);
    EXPECT_EQ(manager->object, nullptr);
    EXPECT_EQ(manager->attached, 0);
    EXPECT_EQ(manager->node, nullptr);
    EXPECT_NE(ip->GetINodeByName("Thing01"), nullptr) << "the first stays";
    EXPECT_TRUE(RecordedAsserts().empty());
    Click(emptySpace);
    EXPECT_FALSE(manager->proc(vp, MOUSE_ABORT, 0, 0, emptySpace));
    ASSERT_EQ(RecordedAsserts().size(), 2u);
    EXPECT_EQ(RecordedAsserts()[0].line, 84);
    EXPECT_EQ(RecordedAsserts()[1].line, 203);
    EXPECT_EQ(Nodes(), nodes);
    EXPECT_EQ(theHold.UndoSteps(), 1);
    EXPECT_FALSE(theHold.IsOpen());
    size_t edits = editLog.size();
    EndHostCreation();
    EXPECT_EQ(editLog.size(), edits);

    theDesc.refuse = false;
    BeginHostCreation(&theDesc);
    ASSERT_NE(manager->object, nullptr);
    Click(emptySpace);
    EXPECT_EQ(manager->attached, 1);
}

// The host makes no node for the object: the click's undo hold is cancelled,
// nothing is selected and the object keeps waiting.
TEST_F(ClickCreation, WithoutANodeFromTheHostTheHoldIsCancelled) {
    NodelessHost host;
    ip->ClearNodeSelection();
    manager->End();
    manager->Begin(&host, &theDesc);
    Thing *waiting = manager->Waiting();
    ASSERT_NE(waiting, nullptr);
    int nodes = Nodes();
    EXPECT_FALSE(manager->proc(vp, MOUSE_POINT, 0, 0, emptySpace));
    ExpectNothingMade(nodes, 0);
    EXPECT_EQ(ip->GetSelNodeCount(), 0);
    EXPECT_EQ(manager->attached, 0);
    EXPECT_EQ(manager->object, waiting);
    manager->End();
    manager->Begin(ip->GetIObjCreate(), &theDesc);
}

}  // namespace
