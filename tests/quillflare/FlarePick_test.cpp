// The pick buttons of the helper's rollup and of the render dialog's cluster
// page: the host's pick mode through the viewports' real messages, the pick of
// a parent particle system, the button's check state, the second press, the
// hand-back to the creation mode, and the end of the pick with the rollups.
#include <gtest/gtest.h>

#include "host/cmdmode.h"
#include "host/effectspanel.h"
#include "quillflare/FlareAtmos.h"
#include "quillflare/FlareCreate.h"
#include "quillflare/FlareObjectDlg.h"
#include "quillflare/FlareRendClusterDlg.h"
#include "quillflare/FlareRenderDlg.h"
#include "quillflare/SceneLists.h"
#include "resources/quillflare/resource.h"
#include "tests/quillflare/FlareViewportScene.h"

namespace {

class FlarePick : public FlareViewportScene {
protected:
    void SetUp() override {
        FlareRollupScene::SetUp();
        SetUpViewports("Storm");
    }
    void TearDown() override {
        CloseHostEffectsPanel();
        FlareRollupScene::TearDown();
        theHold.Reset();
    }
    static void Press(HWND page) { SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_FLARE_PICK, BN_CLICKED), 0); }
    bool Picking() { return ip->GetCommandMode() && ip->GetCommandMode()->ID() == CID_STDPICK; }
};

TEST_F(FlarePick, TheRollupsPickButtonLinksTheHelperBelowAPickedParticleSystem) {
    INode *node = nullptr;
    FlareObject *h = SelectedHelper(&node);
    Open(h);
    FlareObjectDlg *dlg = GetFlareObjectDlg();
    ASSERT_NE(dlg, nullptr);
    HWND globals = Page(FLARE_ROLLUP_GLOBALS);
    Press(globals);
    ASSERT_TRUE(Picking());
    EXPECT_EQ(ip->GetPickMode(), static_cast<PickModeCallback *>(dlg));
    EXPECT_TRUE(dlg->pickButton->IsChecked());
    // A click over a mesh that is no particle system picks nothing.
    Click(Over(box));
    EXPECT_TRUE(Picking());
    EXPECT_TRUE(node->GetParentNode()->IsRootNode());
    Click(Over(system));
    EXPECT_FALSE(Picking());
    EXPECT_FALSE(dlg->pickButton->IsChecked());
    EXPECT_EQ(node->GetParentNode(), system);
    EXPECT_LT(Length(node->GetNodeTM(0).GetTrans() - system->GetNodeTM(0).GetTrans()), 1e-4f);
    EXPECT_EQ(Text(globals, IDC_FLARE_PARENT_LABEL), "Storm");

    // A second press while picking goes to the move mode; closing the rollups ends a pick.
    Press(globals);
    ASSERT_TRUE(Picking());
    Press(globals);
    EXPECT_EQ(ip->GetCommandMode()->ID(), CID_OBJMOVE);
    EXPECT_EQ(ip->GetPickMode(), nullptr);
    Press(globals);
    ASSERT_TRUE(Picking());
    Close(h);
    EXPECT_EQ(ip->GetPickMode(), nullptr);
}

// A helper being created picks its parent and goes back to the creation mode.
TEST_F(FlarePick, APickDuringCreationHandsTheHelperBackToTheCreationMode) {
    BeginHostCreation(GetFlareObjectDesc());
    FlareCreationManager *manager = &GetFlareCreateMode()->manager;
    Click(emptySpace);
    ASSERT_EQ(manager->attached, 1);
    FlareObject *h = manager->Helper();
    INode *node = manager->node;
    HWND globals = Page(FLARE_ROLLUP_GLOBALS);
    Press(globals);
    ASSERT_TRUE(Picking());
    Click(Over(system));
    EXPECT_EQ(node->GetParentNode(), system);
    EXPECT_EQ(ip->GetCommandMode(), GetFlareCreateMode());
    EXPECT_EQ(manager->object, h);
    EXPECT_EQ(GetFlareRollupHelper(), h);
    EXPECT_EQ(h->IsCreating(), 1);
    // Pressing again while picking also hands it back.
    Press(globals);
    ASSERT_TRUE(Picking());
    Press(globals);
    EXPECT_EQ(ip->GetCommandMode(), GetFlareCreateMode());
    EndHostCreation();
}

// The render dialog's pick button works while a helper's rollups are open.
TEST_F(FlarePick, TheRenderDialogsPickButtonLinksItsChosenHelper) {
    INode *node = nullptr;
    FlareObject *h = SelectedHelper(&node);
    node->SetName("Cloud");
    Open(h);
    ip->EditAtmosphere(static_cast<FlareAtmos *>(FindAtmosphericByID(FLAREATMOS_CLASS_ID, 0)), node);
    auto *d = dynamic_cast<FlareRendParamDlg *>(GetHostEffectsPanelDialog(HOST_PANEL_ENVIRONMENT));
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->SelectedHelper(), h);
    HWND cluster = d->Page(FLARE_RPAGE_CLUSTER)->getHWnd();
    Press(cluster);
    ASSERT_TRUE(Picking());
    EXPECT_EQ(ip->GetPickMode(), static_cast<PickModeCallback *>(d->ClusterDlg()));
    Click(Over(system));
    EXPECT_FALSE(Picking());
    EXPECT_EQ(node->GetParentNode(), system);
    EXPECT_EQ(Text(cluster, IDC_FLARE_PARENT_LABEL), "Storm");
    // Without open rollups the button does nothing.
    Close(h);
    Press(cluster);
    EXPECT_FALSE(Picking());
}

}  // namespace
