// Command modes and the viewports' mouse: the mode stack, mouse cycles from
// real window messages of a viewport, picking, the construction plane and
// snapping, the hold's suspension, the undo of a node's creation and the
// host's own creation mode.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/classdesc.h"
#include "host/cmdmode.h"
#include "host/defaultscene.h"
#include "host/geomobject.h"
#include "host/hold.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/mainwnd.h"
#include "host/viewexp.h"

namespace {

// One mouse message as a callback heard it, without position or flags. The comparison lets whole
// vectors of calls be checked at once.
struct Call {
    int msg, point;
    bool operator==(const Call &c) const { return msg == c.msg && point == c.point; }
};

// Lets a failed comparison print the calls as readable pairs instead of raw bytes.
std::ostream &operator<<(std::ostream &os, const Call &c) {
    return os << "{" << c.msg << ", " << c.point << "}";
}

class RecordingCallBack : public MouseCallBack {
public:
    // Notes the call before answering, so a call that is answered with FALSE and ends the cycle is
    // still on record.
    int proc(HWND hwnd, int msg, int point, int flags, IPoint2 m) override {
        calls.push_back({msg, point});
        lastWindow = hwnd;
        return answer;
    }
    std::vector<Call> calls;
    HWND lastWindow = nullptr;
    int answer = TRUE;
};

// A mode that writes its entries and exits to a log shared with other modes, which shows their
// order across modes. The log belongs to the test and must outlive the mode. The stack hands back
// the very pointer it was given, so a test takes the mode off before it goes out of scope.
class RecordingMode : public CommandMode {
public:
    RecordingMode(int id, std::vector<std::string> *log, int points = 2) : id(id), log(log), points(points) {}
    int Class() override { return PICK_COMMAND; }
    int ID() override { return id; }
    MouseCallBack *MouseProc(int *numPoints) override {
        *numPoints = points;
        return &callback;
    }
    ChangeForegroundCallback *ChangeFGProc() override { return fg; }
    // Compares the two callbacks by address, so modes sharing one foreground callback ask for no
    // change. The value of fg is read at the moment of the switch, and a test may change it while
    // the mode is on the stack.
    BOOL ChangeFG(CommandMode *oldMode) override { return oldMode->ChangeFGProc() != fg; }
    void EnterMode() override { log->push_back("enter " + std::to_string(id)); }
    void ExitMode() override { log->push_back("exit " + std::to_string(id)); }

    RecordingCallBack callback;
    ChangeForegroundCallback *fg = nullptr;

private:
    int id;
    std::vector<std::string> *log;
    int points;
};

class CommandModes : public ::testing::Test {
protected:
    // The interface is shared by all tests, so whatever a test left on the stack is taken off
    // here. The loop ends because deleting the last mode brings the select mode back, even when
    // that last mode was another one.
    void TearDown() override {
        while (ip->GetCommandStackSize() > 1 || ip->GetCommandMode()->ID() != CID_OBJSELECT) {
            CommandMode *top = ip->GetCommandMode();
            if (top->ID() == CID_OBJSELECT && ip->GetCommandStackSize() == 1)
                break;
            if (top->ID() < 0x100 || top->ID() == CID_OBJSELECT)
                ip->DeleteMode(top);
            else
                ip->DeleteMode(top);
        }
    }
    Interface *ip = GetCOREInterface();
    std::vector<std::string> log;
};

TEST_F(CommandModes, TheStackEntersAndExitsItsTopAndIsNeverEmpty) {
    EXPECT_EQ(ip->GetCommandMode()->ID(), CID_OBJSELECT);
    RecordingMode a(1001, &log), b(1002, &log);
    ip->PushCommandMode(&a);
    ip->PushCommandMode(&b);
    ip->PushCommandMode(&b);  // already on top: stays once
    // The select mode lies at the bottom with a and b above it. Entries count from the top, so 0
    // is b and 2 is the last valid index; 3 gives null.
    EXPECT_EQ(ip->GetCommandStackSize(), 3);
    EXPECT_EQ(ip->GetCommandStackEntry(0), &b);
    EXPECT_EQ(ip->GetCommandStackEntry(1), &a);
    EXPECT_EQ(ip->GetCommandStackEntry(3), nullptr);

    // The stack keeps its height: the move mode takes the place of b, which logs its exit, and a
    // stays beneath without being entered.
    ip->SetStdCommandMode(CID_OBJMOVE);  // replaces b
    EXPECT_EQ(ip->GetCommandMode()->ID(), CID_OBJMOVE);
    EXPECT_EQ(ip->GetCommandMode()->Class(), MOVE_COMMAND);
    EXPECT_EQ(ip->GetCommandStackEntry(1), &a);

    ip->PushCommandMode(&b);
    // Four modes are on the stack here: select, a, move and b. Taking a out from the middle leaves
    // three and logs nothing.
    ip->DeleteMode(&a);  // not on top: no enter or exit
    EXPECT_EQ(ip->GetCommandStackSize(), 3);
    ip->DeleteMode(&b);
    EXPECT_EQ(ip->GetCommandMode()->ID(), CID_OBJMOVE);
    // The first call removes the move mode and leaves select alone. The second deletes that last
    // mode, after which the stack still has one entry.
    ip->DeleteMode(ip->GetCommandMode());
    ip->DeleteMode(ip->GetCommandMode());
    EXPECT_EQ(ip->GetCommandStackSize(), 1);
    EXPECT_EQ(ip->GetCommandMode()->ID(), CID_OBJSELECT) << "the select mode comes back";
    // Mode a leaves when b covers it and is never entered again, as it is removed while covered.
    // Mode b enters twice, once for each push that puts it on top; the repeated push adds no line.
    std::vector<std::string> expected = {"enter 1001", "exit 1001",  "enter 1002",
                                         "exit 1002",  "enter 1002", "exit 1002"};
    EXPECT_EQ(log, expected);
}

TEST_F(CommandModes, TheForegroundChangesOnlyBetweenModesOfDifferentForegrounds) {
    RecordingMode a(1001, &log), b(1002, &log);
    a.fg = CHANGE_FG_SELECTED;
    b.fg = CHANGE_FG_SELECTED;
    // The counter runs on for the life of the interface, so only its growth is compared.
    int before = ip->ForegroundChanges();
    ip->PushCommandMode(&a);  // after the select mode, whose foreground is the selection too
    ip->PushCommandMode(&b);
    EXPECT_EQ(ip->ForegroundChanges(), before);
    // Changed while b is on top, so that a, coming back, finds a null callback in the mode it
    // follows. Its ChangeFG then answers TRUE and the counter grows by one.
    b.fg = nullptr;
    ip->DeleteMode(&b);  // a follows b, whose foreground differs
    EXPECT_EQ(ip->ForegroundChanges(), before + 1);
    ip->DeleteMode(&a);
}

// Ending a pick mode takes a pick mode off the top and nothing else.
TEST_F(CommandModes, ClearPickModeEndsOnlyAPickModeOnTop) {
    RecordingMode pick(1001, &log);
    EXPECT_EQ(ClearPickMode(ip), 0) << "the select mode is no pick mode";
    EXPECT_EQ(ClearPickMode(nullptr), 0);
    ip->PushCommandMode(&pick);
    // The standard mode replaces the pick mode instead of covering it, so nothing is left for
    // ClearPickMode to end.
    ip->SetStdCommandMode(CID_OBJMOVE);
    EXPECT_EQ(ClearPickMode(ip), 0);
    EXPECT_EQ(ip->GetCommandMode()->ID(), CID_OBJMOVE);
    ip->DeleteMode(ip->GetCommandMode());
    ip->PushCommandMode(&pick);
    EXPECT_EQ(ClearPickMode(ip), 1);
    EXPECT_NE(ip->GetCommandMode(), &pick);
    EXPECT_EQ(ip->GetCommandStackSize(), 1);
}

// The viewports of a main window, and a mode whose callback records what it gets.
class ViewportMouse : public CommandModes {
protected:
    // Viewport 0 is made active up front, so a test's first press is not spent on activating it.
    void SetUp() override {
        ASSERT_NE(CreateHostMainWindow(), nullptr);
        vp = GetHostViewportWindow(0);
        ASSERT_NE(vp, nullptr);
        SetHostActiveViewport(0);
    }
    // The base class empties the mode stack first, while the viewport windows still exist. Then
    // the window goes, and last the scene's nodes.
    void TearDown() override {
        CommandModes::TearDown();
        DestroyHostMainWindow();
        ip->ResetScene();
    }
    // SendMessageA returns only after the window has handled the message, so a test can check the
    // recorded calls on the next line without pumping messages.
    void Send(UINT msg, int x = 50, int y = 40, WPARAM w = 0) { SendMessageA(vp, msg, w, MAKELPARAM(x, y)); }
    HWND vp = nullptr;
};

TEST_F(ViewportMouse, MessagesBecomeTheCyclesOfTheCurrentMode) {
    // A press is point 0 and its release point 1. With two points that completes the cycle and the
    // next move is free. With four it runs on: the move carries the number of the coming point, 2,
    // and the next press delivers that point.
    struct Case {
        const char *name;
        int points;
        int answer;
        std::vector<UINT> messages;
        std::vector<Call> expected;
    } cases[] = {
        {"free moves", 2, TRUE, {WM_MOUSEMOVE, WM_MOUSEMOVE}, {{MOUSE_FREEMOVE, 0}, {MOUSE_FREEMOVE, 0}}},
        {"a two-point drag ends at the release",
         2,
         TRUE,
         {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_MOUSEMOVE},
         {{MOUSE_POINT, 0}, {MOUSE_MOVE, 1}, {MOUSE_POINT, 1}, {MOUSE_FREEMOVE, 0}}},
        {"a longer cycle takes the next press as its next point",
         4,
         TRUE,
         {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEMOVE, WM_LBUTTONDOWN},
         {{MOUSE_POINT, 0}, {MOUSE_POINT, 1}, {MOUSE_MOVE, 2}, {MOUSE_POINT, 2}}},
        {"an answer of FALSE ends the cycle at once",
         1000000,
         FALSE,
         {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEMOVE},
         {{MOUSE_POINT, 0}, {MOUSE_FREEMOVE, 0}}},
        {"a right click aborts a running cycle",
         3,
         TRUE,
         {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MOUSEMOVE},
         {{MOUSE_POINT, 0}, {MOUSE_ABORT, 1}, {MOUSE_FREEMOVE, 0}}},
        {"a right click outside a cycle", 3, TRUE, {WM_RBUTTONDOWN}, {{MOUSE_PROPCLICK, 0}}},
    };
    for (const Case &c : cases) {
        // Each case gets its own mode with an empty record. Some cases stop in the middle of a
        // cycle; deleting the mode at the end of the round keeps that cycle out of the next case.
        RecordingMode mode(1001, &log, c.points);
        mode.callback.answer = c.answer;
        ip->PushCommandMode(&mode);
        // Moves carry the left button flag once a call has been recorded, so the second free move
        // has it although nothing was pressed. It must still arrive as a free move: a press starts
        // a cycle, the flag alone doesn't.
        for (UINT m : c.messages)
            Send(m, 50, 40,
                 m == WM_LBUTTONDOWN || (m == WM_MOUSEMOVE && !mode.callback.calls.empty()) ? MK_LBUTTON : 0);
        EXPECT_EQ(mode.callback.calls, c.expected) << c.name;
        EXPECT_EQ(mode.callback.lastWindow, vp) << c.name;
        ip->DeleteMode(&mode);
    }
}

TEST_F(ViewportMouse, EscapeAbortsACycleAndAModeChangeEndsIt) {
    RecordingMode mode(1001, &log, 3), other(1002, &log, 3);
    ip->PushCommandMode(&mode);
    Send(WM_LBUTTONDOWN);
    // One point has been given, so the abort carries the number of the coming one, 1.
    SendMessageA(vp, WM_KEYDOWN, VK_ESCAPE, 0);
    Send(WM_LBUTTONDOWN);
    ip->PushCommandMode(&other);  // the running cycle of mode ends without a message
    ip->DeleteMode(&other);
    // The cycle begun by the second press is gone after the change of modes, so this move arrives
    // as a free move with point 0 and not as a move towards point 1.
    Send(WM_MOUSEMOVE);
    std::vector<Call> expected = {{MOUSE_POINT, 0}, {MOUSE_ABORT, 1}, {MOUSE_POINT, 0}, {MOUSE_FREEMOVE, 0}};
    EXPECT_EQ(mode.callback.calls, expected);
    ip->DeleteMode(&mode);
}

TEST_F(ViewportMouse, ViewportsOfWindowsAndTheirActivation) {
    ViewExp *v = ip->GetViewport(vp);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetHWnd(), vp);
    ip->ReleaseViewport(v);
    EXPECT_EQ(ip->GetViewport(GetHostMainWindow()), nullptr);
    EXPECT_EQ(ip->GetViewport(nullptr), nullptr);

    // Viewport 0 is active from SetUp, so the first call changes something and answers TRUE; the
    // same call again changes nothing and answers FALSE.
    HWND persp = GetHostViewportWindow(3);
    EXPECT_TRUE(ip->SetActiveViewport(persp));
    EXPECT_EQ(GetHostActiveViewport(), 3);
    EXPECT_FALSE(ip->SetActiveViewport(persp)) << "already active";
    EXPECT_FALSE(ip->SetActiveViewport(GetHostMainWindow()));

    // The standard mode's click in an inactive viewport only activates it.
    BuildDefaultScene(ip);
    // Viewport 3 is active by now and vp is viewport 0, so this click moves the activation back.
    Send(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    Send(WM_LBUTTONUP, 5, 5);
    EXPECT_EQ(GetHostActiveViewport(), 0);
}

// Where a world point lands in a viewport.
IPoint2 ScreenOf(HWND vp, const Point3 &world) {
    ViewExp *v = GetCOREInterface()->GetViewport(vp);
    Point3 s;
    v->getGW()->wTransPoint(&world, &s);
    GetCOREInterface()->ReleaseViewport(v);
    // Rounds to the nearest pixel, which moves the point by up to half a pixel each way. Tests
    // going back to world space have to allow for that.
    return IPoint2(int(std::lround(s.x)), int(std::lround(s.y)));
}

// Takes nodes by exact name. The name is held as a string, so the characters are compared and not
// the addresses.
class OnlyNamed : public PickNodeCallback {
public:
    explicit OnlyNamed(const char *name) : name(name) {}
    BOOL Filter(INode *node) override { return name == node->GetName(); }
    std::string name;
};

TEST_F(ViewportMouse, PickNodeFindsTheNearestMeshUnderThePoint) {
    DefaultScene scene = BuildDefaultScene(ip);
    INode *sphere = scene.meshes[2];
    INode *ground = scene.meshes[0];
    sphere->SetName("Sphere");
    ground->SetName("Ground");
    // From the top the sphere lies over the ground: the sphere is nearer.
    IPoint2 centre = ScreenOf(vp, Point3(40.0f, -5.0f, 28.0f));
    EXPECT_EQ(ip->PickNode(vp, centre), sphere);
    OnlyNamed groundOnly("Ground");
    // The filter turns the sphere down, and the search goes on to the mesh behind it instead of
    // ending with nothing.
    EXPECT_EQ(ip->PickNode(vp, centre, &groundOnly), ground);
    EXPECT_EQ(ip->PickNode(vp, IPoint2(2, 2)), nullptr) << "outside the ground";
    sphere->Hide(TRUE);
    EXPECT_EQ(ip->PickNode(vp, centre), ground) << "hidden nodes are not picked";
    EXPECT_EQ(ip->PickNode(GetHostMainWindow(), centre), nullptr);
}

TEST_F(ViewportMouse, SnapPointLandsOnTheConstructionPlaneUnderTheCursor) {
    // Each point has a zero on the axis that its viewport's plane is square to: z for viewports 0
    // and 3, y for 1, x for 2. Only a point on the plane can come back from its pixel unchanged.
    struct Case {
        int viewport;
        Point3 world;  // a point of that viewport's plane
    } cases[] = {{0, Point3(30.0f, -20.0f, 0.0f)},
                 {1, Point3(30.0f, 0.0f, 25.0f)},
                 {2, Point3(0.0f, -30.0f, 25.0f)},
                 {3, Point3(12.0f, 7.0f, 0.0f)}};
    for (const Case &c : cases) {
        HWND w = GetHostViewportWindow(c.viewport);
        IPoint2 m = ScreenOf(w, c.world), out;
        ViewExp *v = ip->GetViewport(w);
        Point3 p = v->SnapPoint(m, out, nullptr, SNAP_IN_PLANE_ONLY);
        // SnapPoint answers in the plane's own coordinates, where z is the height above the plane
        // and has to be 0. The construction matrix takes the point back to world space for the
        // comparison.
        Point3 back = p * v->GetConstructionTM();
        ip->ReleaseViewport(v);
        EXPECT_NEAR(p.z, 0.0f, 1e-4f) << c.viewport;
        EXPECT_LT(Length(back - c.world), 1.5f) << c.viewport << ": within a pixel";
        EXPECT_TRUE(out == m) << "no snapping";
    }
    // With snapping on, the point goes to the nearest grid point and out follows it.
    ip->SetSnapState(TRUE);
    // The cursor lies 2 units in x and 1.5 in y from the expected grid point, so an answer that
    // was not snapped would fail the checks below.
    IPoint2 m = ScreenOf(vp, Point3(32.0f, -18.5f, 0.0f)), out;
    ViewExp *v = ip->GetViewport(vp);
    Point3 p = v->SnapPoint(m, out, nullptr, SNAP_IN_PLANE_ONLY);
    ip->ReleaseViewport(v);
    // Snapping is a state of the shared interface, so it is switched off again before later tests
    // can meet it.
    ip->SetSnapState(FALSE);
    EXPECT_FLOAT_EQ(p.x, 30.0f);
    EXPECT_FLOAT_EQ(p.y, -20.0f);
    EXPECT_TRUE(out == ScreenOf(vp, Point3(30.0f, -20.0f, 0.0f)));
}

TEST_F(ViewportMouse, TheConstructionPlaneOfTheActiveViewport) {
    SetHostActiveViewport(1);
    // The offset is in the plane's coordinates: 5 along its x and 6 along its y. In the front view
    // the plane's y runs along world z, so the node lands at x 5 and z 6.
    Matrix3 mat = TransMatrix(Point3(5.0f, 6.0f, 0.0f));
    INode *node = ip->CreateObjectNode(CreateNewTriObject());
    ip->SetNodeTMRelConstPlane(node, mat);
    Point3 at = node->GetNodeTM(0).GetTrans();
    EXPECT_FLOAT_EQ(at.x, 5.0f);
    EXPECT_FLOAT_EQ(at.z, 6.0f) << "the front view's plane is XZ";
    EXPECT_FALSE(ip->IsCPEdgeOnInView());

    // A camera looking along the ground sees the perspective view's plane edge-on.
    INode *camera = ip->CreateObjectNode(CreateNewTriObject());
    // Eye and target both have z 0, so the line of sight lies within the ground plane and the
    // plane shrinks to a line. Raising the eye to 100 at a distance of 200 tilts the view by about
    // 27 degrees, and the plane shows again.
    camera->SetNodeTM(0, LookAtMatrix(Point3(0.0f, -200.0f, 0.0f), Point3(0.0f, 0.0f, 0.0f)));
    SetHostViewportCamera(3, camera);
    SetHostActiveViewport(3);
    EXPECT_TRUE(ip->IsCPEdgeOnInView());
    camera->SetNodeTM(0, LookAtMatrix(Point3(0.0f, -200.0f, 100.0f), Point3(0.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(ip->IsCPEdgeOnInView());
    // The viewport lets go of the camera before TearDown resets the scene that holds its node.
    SetHostViewportCamera(3, nullptr);
}

// Counts its living instances through a counter of the test, which shows when the hold deletes
// what it was given.
class CountingRestore : public RestoreObj {
public:
    explicit CountingRestore(int *alive) : alive(alive) { ++*alive; }
    ~CountingRestore() override { --*alive; }
    void Restore(int) override {}
    void Redo() override {}
    int *alive;
};

TEST(HoldSuspension, NothingIsRecordedWhileSuspendedAndSuspensionsNest) {
    int alive = 0;
    theHold.Begin();
    theHold.Suspend();
    theHold.Suspend();
    // Holding and IsOpen part ways here: the hold is still open, but nothing put into it would be
    // recorded.
    EXPECT_FALSE(theHold.Holding());
    EXPECT_TRUE(theHold.IsOpen());
    // Put takes over the object even when it records nothing, so the caller must not use or delete
    // it afterwards.
    theHold.Put(new CountingRestore(&alive));
    EXPECT_EQ(alive, 0) << "deleted at once";
    // Two suspensions need two calls of Resume; after the first one the hold is still suspended.
    theHold.Resume();
    EXPECT_TRUE(theHold.IsSuspended());
    theHold.Resume();
    theHold.Resume();  // one too many changes nothing
    EXPECT_TRUE(theHold.Holding());
    theHold.Put(new CountingRestore(&alive));
    EXPECT_EQ(alive, 1);
    theHold.Accept("step");
    EXPECT_STREQ(theHold.UndoName(), "step");
    // The accepted step keeps its restore object for a later undo, and clearing the hold is what
    // deletes it.
    theHold.Reset();
    EXPECT_EQ(alive, 0);
}

// Hears a node's messages.
class NodeWatcher : public ReferenceMaker {
public:
    explicit NodeWatcher(INode *n) { MakeRefByID(FOREVER, 0, n); }
    // The reference is dropped in this destructor, while GetReference and SetReference still reach
    // this class; in the base destructor they no longer would.
    ~NodeWatcher() override { DeleteAllRefsFromMe(); }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return node; }
    // Also called with null when the reference is taken away, which is how the undo test sees that
    // the watcher has lost its node.
    void SetReference(int, RefTargetHandle t) override { node = static_cast<INode *>(t); }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID &, RefMessage message) override {
        messages.push_back(message);
        return REF_SUCCEED;
    }
    INode *node = nullptr;
    std::vector<RefMessage> messages;
};

TEST(NodeCreationUndo, UndoDeletesTheNodeAsTheUserWouldAndRedoMakesItAgain) {
    Interface *ip = GetCOREInterface();
    theHold.Reset();
    // Made before the hold begins, so the parent is no part of the step and is still there for the
    // redo to attach to.
    INode *parent = ip->CreateObjectNode(CreateNewTriObject());
    parent->SetNodeTM(0, TransMatrix(Point3(10.0f, 0.0f, 0.0f)));
    TriObject *obj = CreateNewTriObject();
    MakeBoxMesh(obj->mesh, 4.0f, 4.0f, 4.0f);
    theHold.Begin();
    INode *node = ip->CreateObjectNode(obj);
    // Name, parent and position are set after the creation but within the same step. Redo
    // therefore has to bring back the node as it stood at the end of the step, not as it was first
    // created.
    node->SetName("Made");
    parent->AttachChild(node, 1);
    node->SetNodeTM(0, TransMatrix(Point3(3.0f, 4.0f, 5.0f)));
    theHold.Accept("Create");
    NodeWatcher watcher(node);

    ASSERT_TRUE(theHold.Undo());
    EXPECT_EQ(ip->GetINodeByName("Made"), nullptr);
    // Stops the test when there are too few messages, since the next two lines index into the
    // vector.
    ASSERT_GE(watcher.messages.size(), 2u);
    EXPECT_EQ(watcher.messages[0], REFMSG_NODE_DELETED);
    EXPECT_EQ(watcher.messages[1], REFMSG_TARGET_DELETED);
    EXPECT_EQ(watcher.node, nullptr);

    ASSERT_TRUE(theHold.Redo());
    INode *again = ip->GetINodeByName("Made");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetObjectRef(), obj) << "the object was kept alive";
    EXPECT_EQ(again->GetParentNode(), parent);
    // The position is in world space: x is 3 although the parent stands at 10. Had the redo taken
    // the matrix as relative to the parent, x would be 13.
    Point3 at = again->GetNodeTM(0).GetTrans();
    EXPECT_FLOAT_EQ(at.x, 3.0f);
    EXPECT_FLOAT_EQ(at.z, 5.0f);
    theHold.Reset();
    ip->ResetScene();
}

TEST(NodeCreationUndo, ACancelledHoldTakesTheNodeBack) {
    Interface *ip = GetCOREInterface();
    theHold.Begin();
    INode *node = ip->CreateObjectNode(CreateNewTriObject());
    node->SetName("Cancelled");
    // Cancel takes back what was recorded and leaves no undo step, where Accept would have kept
    // one.
    theHold.Cancel();
    EXPECT_EQ(ip->GetINodeByName("Cancelled"), nullptr);
    EXPECT_EQ(theHold.UndoSteps(), 0);
    ip->ResetScene();
}

// An object whose creation callback records its calls and answers from a script.
class ScriptedObject : public GeomObject {
public:
    class CallBack : public CreateMouseCallBack {
    public:
        int proc(ViewExp *vpt, int msg, int point, int flags, IPoint2 m, Matrix3 &mat) override {
            calls->push_back({msg, point});
            // The point number goes into x, so the finished node's position tells which call set
            // its matrix last.
            mat.SetTrans(Point3(float(point), 2.0f, 0.0f));
            // Only a MOUSE_POINT call with the number stopAt stops the creation. With stopAt 1 a
            // move towards point 1 goes on, and the release that delivers point 1 ends it.
            return stopAt == point && msg == MOUSE_POINT ? CREATE_STOP : (msg == MOUSE_ABORT ? CREATE_ABORT : 1);
        }
        std::vector<Call> *calls = nullptr;
        int stopAt = 1;
    };
    Class_ID ClassID() override { return Class_ID(0x7E5B0001, 1); }
    std::string GetClassName() override { return "Scripted"; }
    CreateMouseCallBack *GetCreateMouseCallBack() override { return &callback; }
    void BeginEditParams(IObjParam *ip, ULONG flags, Animatable *prev) override {
        // The flags are logged as a plain number, so begin and end show the state they were called
        // with.
        editLog->push_back("begin " + std::to_string(flags));
    }
    void EndEditParams(IObjParam *ip, ULONG flags, Animatable *next) override {
        editLog->push_back("end " + std::to_string(flags));
    }
    CallBack callback;
    // Null until ScriptedDesc::Create sets it, as is the callback's list of calls. An object made
    // in another way has to get both before it is edited or clicked.
    std::vector<std::string> *editLog = nullptr;
};

// Kept outside the objects, because the test reads the records after an aborted creation has
// deleted the object that wrote them.
std::vector<Call> scriptedCalls;
std::vector<std::string> scriptedEdits;

class ScriptedDesc : public ClassDesc {
public:
    int IsPublic() override { return 1; }
    void *Create(int) override {
        auto *o = new ScriptedObject;
        o->callback.calls = &scriptedCalls;
        o->editLog = &scriptedEdits;
        // A void pointer forgets its type, so the cast settles which base the address belongs to.
        // Whoever takes it must turn it back into a ReferenceTarget before casting further.
        return static_cast<ReferenceTarget *>(o);
    }
    const char *ClassName() override { return "Scripted"; }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x7E5B0001, 1); }
    const char *Category() override { return "Test"; }
};

TEST_F(ViewportMouse, TheHostsCreationFeedsTheObjectsCallbackAndAcceptsOrCancels) {
    ScriptedDesc desc;
    // The undo steps and both records are global, and the checks below count them from empty.
    theHold.Reset();
    scriptedCalls.clear();
    scriptedEdits.clear();
    BeginHostCreation(&desc);
    EXPECT_EQ(GetHostCreationClass(), &desc);
    EXPECT_EQ(ip->GetCommandMode()->Class(), CREATE_COMMAND);

    // The press creates the node and gives point 0, the move aims at point 1, and the release
    // delivers point 1, where the callback answers CREATE_STOP.
    Send(WM_LBUTTONDOWN, 50, 40, MK_LBUTTON);
    Send(WM_MOUSEMOVE, 60, 40, MK_LBUTTON);
    Send(WM_LBUTTONUP, 60, 40);
    std::vector<Call> expected = {{MOUSE_POINT, 0}, {MOUSE_MOVE, 1}, {MOUSE_POINT, 1}};
    EXPECT_EQ(scriptedCalls, expected);
    INode *made = ip->GetINodeByName("Scripted01");
    ASSERT_NE(made, nullptr);
    // The press set x to 0 and the release set it to 1, so 1 shows that the matrix was applied
    // after the final point as well.
    EXPECT_FLOAT_EQ(made->GetNodeTM(0).GetTrans().x, 1.0f) << "mat of the last point";
    EXPECT_EQ(ip->GetSelNode(0), made);
    EXPECT_EQ(theHold.UndoSteps(), 1);
    // The rollups showed in their creation state while the mouse built it.
    EXPECT_EQ(scriptedEdits, (std::vector<std::string>{"begin 1", "end 1"}));

    // An abort in the middle discards the node and its object, rollups first.
    scriptedEdits.clear();
    Send(WM_LBUTTONDOWN, 50, 40, MK_LBUTTON);
    EXPECT_NE(ip->GetINodeByName("Scripted02"), nullptr);
    EXPECT_EQ(scriptedEdits, (std::vector<std::string>{"begin 1"}));
    // Reaches the callback as MOUSE_ABORT, which it answers with CREATE_ABORT. The one undo step
    // counted below is still that of Scripted01.
    Send(WM_RBUTTONDOWN);
    EXPECT_EQ(ip->GetINodeByName("Scripted02"), nullptr);
    EXPECT_EQ(scriptedEdits, (std::vector<std::string>{"begin 1", "end 1"}));
    EXPECT_EQ(theHold.UndoSteps(), 1);
    EXPECT_FALSE(theHold.IsOpen());

    // Leaving the mode in the middle of a drag discards the half-made object too.
    scriptedEdits.clear();
    Send(WM_LBUTTONDOWN, 50, 40, MK_LBUTTON);
    Send(WM_MOUSEMOVE, 60, 40, MK_LBUTTON);
    // The aborted node gave its name back, so this third attempt is Scripted02 again and not
    // Scripted03.
    EXPECT_NE(ip->GetINodeByName("Scripted02"), nullptr);
    // No abort is sent with the mouse here: ending the mode has to close the rollups, cancel the
    // open hold and bring the select mode back by itself.
    EndHostCreation();
    EXPECT_EQ(ip->GetINodeByName("Scripted02"), nullptr);
    EXPECT_EQ(scriptedEdits, (std::vector<std::string>{"begin 1", "end 1"}));
    EXPECT_EQ(theHold.UndoSteps(), 1);
    EXPECT_FALSE(theHold.IsOpen());
    EXPECT_EQ(GetHostCreationClass(), nullptr);
    EXPECT_EQ(ip->GetCommandMode()->ID(), CID_OBJSELECT);
    theHold.Reset();
}

}  // namespace

namespace {

// A pick callback that records what the host asks of it; its hit test asks
// the host for a node its filter takes, as a plug-in's does.
class RecordingPick : public PickModeCallback {
public:
    // Without a name the filter's string stays empty, which GetFilter turns into a null filter
    // that lets every node through.
    explicit RecordingPick(std::vector<std::string> *log, const char *only = nullptr)
        : log(log), filter(only ? only : "") {}
    BOOL HitTest(IObjParam *ip, HWND hWnd, ViewExp *vpt, IPoint2 m, int flags) override {
        // Answers only whether something was hit. The nodes themselves are read later, in Pick,
        // from the viewport's list of hits.
        return ip->PickNode(hWnd, m, GetFilter()) != nullptr;
    }
    BOOL Pick(IObjParam *ip, ViewExp *vpt) override {
        // Writes the names in the order of the hits, so two hits A and B give the line "pick A B".
        std::string line = "pick";
        for (int i = 0; i < vpt->HitCount(); ++i)
            line += std::string(" ") + vpt->GetHit(i)->GetName();
        log->push_back(line);
        return pickEnds;
    }
    BOOL RightClick(IObjParam *ip, ViewExp *vpt) override {
        log->push_back("right");
        return rightEnds;
    }
    void EnterMode(IObjParam *ip) override { log->push_back("enter"); }
    void ExitMode(IObjParam *ip) override { log->push_back("exit"); }
    PickNodeCallback *GetFilter() override { return filter.name.empty() ? nullptr : &filter; }
    BOOL AllowMultiSelect() override { return multi; }

    std::vector<std::string> *log;
    OnlyNamed filter;
    BOOL pickEnds = TRUE, rightEnds = TRUE, multi = FALSE;
};

}  // namespace

// Clicks in a viewport go to the pick callback: a click that hits hands it the
// node its filter takes; the mode ends when the pick, a right click or
// another mode says so, and the callback hears each entry and exit.
TEST_F(ViewportMouse, ThePickModeHandsTheHitsToItsCallbackUntilItEnds) {
    DefaultScene scene = BuildDefaultScene(ip);
    scene.meshes[2]->SetName("Sphere");
    scene.meshes[0]->SetName("Ground");
    IPoint2 centre = ScreenOf(vp, Point3(40.0f, -5.0f, 28.0f));
    RecordingPick pick(&log, "Ground");
    // The first pick must leave the mode running, so that the right click and the second pick can
    // be tried in the same run.
    pick.pickEnds = FALSE;
    ip->SetPickMode(&pick);
    EXPECT_EQ(ip->GetCommandMode()->ID(), CID_STDPICK);
    EXPECT_EQ(ip->GetCommandMode()->Class(), PICK_COMMAND);
    EXPECT_EQ(ip->GetPickMode(), &pick);

    Send(WM_LBUTTONDOWN, 2, 2);  // outside every mesh: no pick
    Send(WM_LBUTTONUP, 2, 2);
    Send(WM_LBUTTONDOWN, centre.x, centre.y);  // the filter passes the ground under the sphere
    Send(WM_LBUTTONUP, centre.x, centre.y);
    EXPECT_EQ(ip->GetPickMode(), &pick) << "a pick answering FALSE keeps the mode";
    pick.rightEnds = FALSE;
    Send(WM_RBUTTONDOWN, centre.x, centre.y);
    EXPECT_EQ(ip->GetPickMode(), &pick);
    pick.pickEnds = TRUE;
    Send(WM_LBUTTONDOWN, centre.x, centre.y);
    Send(WM_LBUTTONUP, centre.x, centre.y);
    EXPECT_EQ(ip->GetPickMode(), nullptr);
    EXPECT_EQ(ip->GetCommandMode()->ID(), CID_OBJSELECT);
    // The click that missed left no line, and one enter and one exit frame all the clicks: a pick
    // or right click answered with FALSE doesn't restart the mode.
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "pick Ground", "right", "pick Ground", "exit"}));

    // A right click that ends it; a standard mode in its place; a second pick
    // mode in place of the first; clearing with none running.
    pick.rightEnds = TRUE;
    // The order counts. The move round replaces the pick mode with the move mode, which stays on
    // the stack; the clear round then runs above it, and the last check of the test expects it to
    // come back.
    const char *ends[] = {"right click", "move mode", "clear"};
    for (const char *end : ends) {
        log.clear();
        ip->SetPickMode(&pick);
        if (std::string(end) == "right click")
            Send(WM_RBUTTONDOWN);
        else if (std::string(end) == "move mode")
            ip->SetStdCommandMode(CID_OBJMOVE);
        else
            ip->ClearPickMode();
        EXPECT_EQ(ip->GetPickMode(), nullptr) << end;
        EXPECT_EQ(log.back(), "exit") << end;
        ip->ClearPickMode();  // nothing runs: nothing happens
        EXPECT_EQ(log.back(), "exit") << end;
    }
    std::vector<std::string> other;
    // The second callback writes to a log of its own, so the first one's exit and the second one's
    // entry can be told apart.
    RecordingPick second(&other);
    log.clear();
    ip->SetPickMode(&pick);
    ip->SetPickMode(&second);
    // Setting another pick mode ends the first, whose callback hears its exit, and doesn't leave
    // it waiting beneath.
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "exit"}));
    EXPECT_EQ(other, (std::vector<std::string>{"enter"}));
    EXPECT_EQ(ip->GetPickMode(), &second);
    ip->ClearPickMode();
    EXPECT_EQ(ip->GetCommandMode()->ID(), CID_OBJMOVE) << "the mode below comes back";
}

// The host's pick dialog: the listed nodes the filter takes become the hits,
// each once, all of them only when the callback allows several.
TEST_F(ViewportMouse, ThePickDialogDeliversTheListedNodesTheFilterTakes) {
    DefaultScene scene = BuildDefaultScene(ip);
    INode *a = scene.meshes[0], *b = scene.meshes[1], *c = scene.meshes[2];
    a->SetName("A"), b->SetName("B"), c->SetName("C");
    EXPECT_FALSE(ip->PickListedNodes({a})) << "no pick mode runs";
    // The repeated A in the first case counts once, giving A B C. Without multiple selection only
    // the first listed node is taken. A filter for B over A and C leaves no hits, so there is no
    // pick and the mode keeps running.
    struct Case {
        BOOL multi;
        const char *only;
        std::vector<INode *> listed;
        std::vector<std::string> expected;
    } cases[] = {
        {TRUE, nullptr, {a, b, a, c}, {"enter", "pick A B C", "exit"}},
        {FALSE, nullptr, {a, b}, {"enter", "pick A", "exit"}},
        {TRUE, "B", {a, b, c}, {"enter", "pick B", "exit"}},
        {TRUE, "B", {a, c}, {"enter"}},
    };
    for (const Case &k : cases) {
        log.clear();
        RecordingPick pick(&log, k.only);
        pick.multi = k.multi;
        ip->SetPickMode(&pick);
        // An expected log longer than the single "enter" means that a pick took place, and just
        // then the call has to answer TRUE.
        EXPECT_EQ(ip->PickListedNodes(k.listed), k.expected.size() > 1);
        EXPECT_EQ(log, k.expected);
        // In the last case the mode is still running, and it has to end before its callback goes
        // out of scope. The log was compared before this, so the exit it adds does no harm.
        ip->ClearPickMode();
    }
}

TEST(GroupHead, TheFlagIsKeptAndGoesThroughSceneFiles) {
    Interface *ip = GetCOREInterface();
    ip->ResetScene();
    INode *head = ip->CreateObjectNode(new TriObject);
    head->SetName("Group01");
    // Each node gets flags that the other lacks: one is a group head, the other hidden and a group
    // member. A flag that came back on the wrong node or as its neighbour would show.
    head->SetGroupHead(TRUE);
    INode *plain = ip->CreateObjectNode(new TriObject);
    plain->SetName("Box01");
    plain->Hide(TRUE);
    plain->SetGroupMember(TRUE);
    std::vector<BYTE> bytes;
    ASSERT_TRUE(ip->SaveToMemory(bytes, "group.max"));
    ASSERT_TRUE(ip->LoadFromMemory(bytes, "group.max"));
    // The nodes are looked up again by name, so that the flags are read from the loaded scene and
    // not through the pointers from before the load.
    INode *h = ip->GetINodeByName("Group01"), *p = ip->GetINodeByName("Box01");
    ASSERT_TRUE(h && p);
    EXPECT_TRUE(h->IsGroupHead());
    EXPECT_FALSE(h->IsHidden());
    EXPECT_FALSE(p->IsGroupHead());
    EXPECT_TRUE(p->IsHidden());
    EXPECT_TRUE(p->IsGroupMember());
    EXPECT_FALSE(h->IsGroupMember());
    ip->ResetScene();
}
