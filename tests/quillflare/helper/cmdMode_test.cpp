// Creating cluster helpers in the viewports: the creation mode through the
// host's real viewport messages (the cursor and target of a mouse move, a
// click over a particle system or elsewhere, a click in an inactive viewport,
// a right click, an abort, undo, the end), and the names of linked helpers.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <string>

#include "host/cmdmode.h"
#include "host/debug.h"
#include "host/defaultscene.h"
#include "host/geomobject.h"
#include "host/hold.h"
#include "host/particle.h"
#include "host/viewexp.h"
#include "quillflare/helper/cmdMode.h"
#include "quillflare/helper/FlareObjectDlg.h"
#include "resources/quillflare/resource.h"
#include "tests/quillflare/FlareViewportScene.h"
#include "tests/support/scene_watch.h"

namespace {

TEST(ClusterNaming, TwoTrailingDigitsKeepTheirPlaceOtherNamesGetTheSuffix) {
    struct Case {
        const char *system, *name;
    } cases[] = {{"Sys07", "Sys_QF07"}, {"Sys", "Sys_QF"},          {"7", "7_QF"}, {"07", "_QF07"}, {"", "_QF"},
                 {"A1", "A1_QF"},       {"Sys_QF07", "Sys_QF_QF07"}};
    GetCOREInterface()->ResetScene();
    for (const Case &c : cases)
        EXPECT_EQ(ClusterChildName(c.system), c.name) << c.system;
    // A taken name is made unique; two digits are kept as they stand.
    INode *taken = GetCOREInterface()->CreateObjectNode(new TriObject);
    taken->SetName("Sys_QF");
    std::string unique = ClusterChildName("Sys");
    EXPECT_NE(unique, "Sys_QF");
    EXPECT_EQ(unique.compare(0, 6, "Sys_QF"), 0) << unique;
    taken->SetName("Sys_QF07");
    EXPECT_EQ(ClusterChildName("Sys07"), "Sys_QF07");
    GetCOREInterface()->ResetScene();
}

// The main window with the default scene, whose sphere is a particle system
// named Sys07, the top viewport active and the creation mode started as the
// create panel starts it.
class FlareCreation : public FlareViewportScene {
protected:
    void SetUp() override {
        FlareRollupScene::SetUp();
        SetUpViewports("Sys07");
        BeginHostCreation(GetFlareObjectDesc());
        manager = &GetFlareCreateMode()->manager;
    }
    void TearDown() override {
        EndHostCreation();
        FlareRollupScene::TearDown();
        theHold.Reset();
    }
    int Nodes() { return CountNodesBelow(ip->GetRootNode()); }
    static HCURSOR Cursor(int id) { return LoadCursorA(GetFlareInstance(), MAKEINTRESOURCEA(id)); }

    FlareCreationManager *manager = nullptr;
};

TEST_F(FlareCreation, TheModeIsCurrentWithAWaitingHelperInCreateState) {
    CommandMode *mode = ip->GetCommandMode();
    EXPECT_EQ(mode, GetFlareCreateMode());
    EXPECT_EQ(mode->ID(), 0x11546);
    EXPECT_EQ(mode->Class(), CREATE_COMMAND);
    int points = 0;
    EXPECT_EQ(mode->MouseProc(&points), manager);
    EXPECT_EQ(points, 1000000);
    ASSERT_NE(manager->object, nullptr);
    EXPECT_EQ(GetFlareRollupHelper(), manager->object) << "its rollups are open";
    EXPECT_EQ(manager->Helper()->IsCreating(), 1);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Page(FLARE_ROLLUP_GLOBALS), IDC_FLARE_SETUP)));
    EXPECT_EQ(manager->attached, 0);
    EXPECT_EQ(manager->node, nullptr);
}

// What lies under the mouse at a move decides the target and the cursor.
TEST_F(FlareCreation, AMouseMoveFindsTheParticleSystemUnderIt) {
    struct Case {
        IPoint2 at;
        INode *target;
        int cursor;
    } cases[] = {{Over(system), system, IDC_FLARE_CURSOR_SYSTEM},
                 {Over(box), nullptr, IDC_FLARE_CURSOR_NO_SYSTEM},
                 {emptySpace, nullptr, IDC_FLARE_CURSOR_NO_SYSTEM},
                 {Over(system), system, IDC_FLARE_CURSOR_SYSTEM}};
    ASSERT_NE(Cursor(IDC_FLARE_CURSOR_SYSTEM), Cursor(IDC_FLARE_CURSOR_NO_SYSTEM));
    for (const Case &c : cases) {
        Move(c.at);
        EXPECT_EQ(manager->target, c.target) << c.at.x << "," << c.at.y;
        EXPECT_EQ(GetCursor(), Cursor(c.cursor)) << c.at.x << "," << c.at.y;
    }
}

TEST_F(FlareCreation, AClickOverAParticleSystemLinksAHelperNamedAfterIt) {
    IPoint2 over = Over(system);
    Move(over);
    FlareObject *first = manager->Helper();
    Click(over);
    INode *made = ip->GetINodeByName("Sys_QF07");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetObjectRef(), first);
    EXPECT_EQ(made->GetParentNode(), system);
    EXPECT_LT(Length(made->GetNodeTM(0).GetTrans() - system->GetNodeTM(0).GetTrans()), 1e-4f);
    EXPECT_EQ(ip->GetSelNodeCount(), 1);
    EXPECT_EQ(ip->GetSelNode(0), made);
    EXPECT_EQ(manager->attached, 1);
    EXPECT_EQ(manager->node, made);
    EXPECT_EQ(manager->object, first) << "the new helper stays edited until the next click";
    EXPECT_EQ(theHold.UndoSteps(), 1);
    EXPECT_STREQ(theHold.UndoName(), "Create Quillflare");
    EXPECT_FALSE(theHold.IsOpen());
    // Its rollup shows the parent, and its pick button may choose another.
    FlareObjectDlg *dlg = GetFlareObjectDlg();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(Text(Page(FLARE_ROLLUP_GLOBALS), IDC_FLARE_PARENT_LABEL), "Sys07");
    ASSERT_NE(dlg->pickButton, nullptr);
    EXPECT_TRUE(dlg->pickButton->IsEnabled());

    // The target stays for a second click without a move; the name is not made unique.
    Click(over);
    INode *second = ip->GetSelNode(0);
    ASSERT_NE(second, made);
    EXPECT_EQ(second->GetParentNode(), system);
    EXPECT_STREQ(second->GetName(), "Sys_QF07");
    EXPECT_NE(manager->object, first);
    EXPECT_EQ(theHold.UndoSteps(), 2);
}

// A click over a mesh is a click over empty space: the helper lands on the
// construction plane, unparented, with the host's name.
TEST_F(FlareCreation, AClickElsewhereLandsOnTheConstructionPlane) {
    for (IPoint2 at : {emptySpace, Over(box)}) {
        Move(at);
        EXPECT_EQ(manager->target, nullptr);
        int before = Nodes();
        Click(at);
        ASSERT_EQ(Nodes(), before + 1);
        INode *made = ip->GetSelNode(0);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetParentNode(), ip->GetRootNode());
        ViewExp *v = ip->GetViewport(vp);
        IPoint2 out;
        Point3 expected = v->SnapPoint(at, out, nullptr, SNAP_IN_PLANE_ONLY);
        ip->ReleaseViewport(v);
        EXPECT_LT(Length(made->GetNodeTM(0).GetTrans() - expected), 1e-3f);
        EXPECT_EQ(std::string(made->GetName()).compare(0, 10, "Quillflare"), 0) << made->GetName();
    }
    EXPECT_EQ(theHold.UndoSteps(), 2);
}

TEST_F(FlareCreation, AClickInAnInactiveViewportOnlyActivatesIt) {
    int before = Nodes();
    Click(emptySpace, GetHostViewportWindow(3));
    EXPECT_EQ(GetHostActiveViewport(), 3);
    EXPECT_EQ(Nodes(), before);
    EXPECT_EQ(manager->attached, 0);
    EXPECT_EQ(theHold.UndoSteps(), 0);
}

TEST_F(FlareCreation, ARightClickSwitchesToTheMoveModeAndCreatesNothing) {
    int before = Nodes();
    SendMessageA(vp, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(emptySpace.x, emptySpace.y));
    EXPECT_EQ(ip->GetCommandMode()->ID(), CID_OBJMOVE);
    EXPECT_EQ(Nodes(), before);
}

// The waiting helper, which no node holds, goes with an abort; a created one stays.
TEST_F(FlareCreation, AnAbortFreesTheWaitingHelperAndKeepsACreatedOne) {
    IPoint2 m{10, 10};
    LifeWatch waiting(manager->object);
    EXPECT_FALSE(manager->proc(vp, MOUSE_ABORT, 0, 0, m));
    EXPECT_EQ(waiting.target, nullptr);
    ASSERT_NE(manager->object, nullptr) << "a fresh helper waits";
    EXPECT_EQ(GetFlareRollupHelper(), manager->object);

    Click(emptySpace);
    INode *made = ip->GetSelNode(0);
    LifeWatch created(made->GetObjectRef());
    manager->proc(vp, MOUSE_ABORT, 0, 0, m);
    EXPECT_EQ(created.target, made->GetObjectRef()) << "the created helper stays";
    EXPECT_EQ(manager->node, nullptr);
    EXPECT_EQ(manager->attached, 0);
    EXPECT_FALSE(theHold.IsOpen());
    EXPECT_EQ(theHold.UndoSteps(), 1);
}

TEST_F(FlareCreation, UndoingACreationPreparesAFreshHelper) {
    Move(Over(system));
    Click(Over(system));
    FlareObject *first = manager->Helper();
    ASSERT_TRUE(theHold.Undo());
    EXPECT_EQ(ip->GetINodeByName("Sys_QF07"), nullptr);
    EXPECT_EQ(manager->node, nullptr);
    EXPECT_EQ(manager->attached, 0);
    ASSERT_NE(manager->object, nullptr);
    EXPECT_NE(manager->object, first);
    EXPECT_EQ(GetFlareRollupHelper(), manager->object);

    Click(Over(system));
    EXPECT_NE(ip->GetINodeByName("Sys_QF07"), nullptr);
    EXPECT_EQ(manager->attached, 1);
}

TEST_F(FlareCreation, EndingDeletesTheWaitingHelperAndKeepsCreatedOnes) {
    Click(emptySpace);
    LifeWatch created(ip->GetSelNode(0)->GetObjectRef());
    Click(emptySpace);
    LifeWatch last(manager->object);
    EndHostCreation();
    EXPECT_NE(created.target, nullptr);
    EXPECT_NE(last.target, nullptr) << "the last click's helper has a node";
    EXPECT_EQ(manager->node, nullptr) << "the node is let go";
    EXPECT_EQ(GetFlareRollupHelper(), nullptr) << "the rollups are gone";
    EXPECT_NE(ip->GetCommandMode(), GetFlareCreateMode());

    BeginHostCreation(GetFlareObjectDesc());
    LifeWatch waiting(manager->object);
    EndHostCreation();
    EXPECT_EQ(waiting.target, nullptr);
    EXPECT_EQ(theHold.UndoSteps(), 2) << "no undo record of the deletion";
}

TEST_F(FlareCreation, AMissingViewportOrHelperIsReported) {
    ClearDebugRecords();
    EXPECT_FALSE(manager->proc(GetHostMainWindow(), MOUSE_POINT, 0, 0, IPoint2(1, 1)));
    Object *waiting = manager->object;
    manager->object = nullptr;
    EXPECT_FALSE(manager->proc(vp, MOUSE_POINT, 0, 0, emptySpace));
    EXPECT_FALSE(manager->proc(vp, MOUSE_ABORT, 0, 0, emptySpace));
    manager->object = waiting;
    std::vector<AssertRecord> seen = RecordedAsserts();
    ASSERT_EQ(seen.size(), 3u);
    const int lines[] = {78, 84, 203};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(seen[i].file, "cmdMode");
        EXPECT_EQ(seen[i].line, lines[i]);
    }
    ClearDebugRecords();
    EXPECT_EQ(manager->attached, 0);
}

}  // namespace
