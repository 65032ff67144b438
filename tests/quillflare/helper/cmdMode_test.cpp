// Creating cluster helpers in the viewports: what the helper's creation mode
// adds to the library's click creation, through the host's real viewport
// messages (particle systems as targets and their cursors, the names of linked
// helpers, what the helper's rollups show of a creation).
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <string>

#include "host/cmdmode.h"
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

// The helper's tag in the library's naming of linked nodes.
TEST(ClusterNaming, TheTagIsQF) {
    struct Case {
        const char *system, *name;
    } cases[] = {{"Sys07", "Sys_QF07"}, {"Sys", "Sys_QF"}, {"7", "7_QF"}};
    GetCOREInterface()->ResetScene();
    for (const Case &c : cases)
        EXPECT_EQ(ClusterChildName(c.system), c.name) << c.system;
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
}

// A click over a mesh is a click over empty space: the helper lands on the
// construction plane, unparented, with the host's name.
TEST_F(FlareCreation, AClickOverAMeshLandsOnTheConstructionPlane) {
    IPoint2 at = Over(box);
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

TEST_F(FlareCreation, TheEndClosesTheHelpersRollupsAndRemovesTheMode) {
    Click(emptySpace);
    EndHostCreation();
    EXPECT_EQ(GetFlareRollupHelper(), nullptr) << "the rollups are gone";
    EXPECT_NE(ip->GetCommandMode(), GetFlareCreateMode());
}

}  // namespace
