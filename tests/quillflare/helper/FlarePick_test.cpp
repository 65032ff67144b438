// The pick buttons of the helper's rollup and of the render dialog's cluster
// page: the host's pick mode through the viewports' real messages, the pick of
// a parent particle system, the button's check state, the second press, the
// hand-back to the creation mode, and the end of the pick with the rollups.
#include <gtest/gtest.h>

#include "host/cmdmode.h"
#include "host/effectspanel.h"
#include "quillflare/render/FlareAtmos.h"
#include "quillflare/helper/cmdMode.h"
#include "quillflare/helper/FlareObjectDlg.h"
#include "quillflare/render/FlareRendClusterDlg.h"
#include "quillflare/render/FlareRenderDlg.h"
#include "quillflare/render/SceneLists.h"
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

// An interface of the open rollups other than the core interface, with a
// pick mode of its own.
class RollupInterface : public IObjCreate {
public:
    void SetPickMode(PickModeCallback *pc) override { pick = pc; }
    void ClearPickMode() override { pick = nullptr; }
    PickModeCallback *GetPickMode() override { return pick; }
    PickModeCallback *pick = nullptr;
};

// The render dialog's pick runs on the interface of the open rollups, and
// its page ends it there, not on the core interface.
TEST_F(FlarePick, TheRenderDialogsPickEndsOnTheInterfaceItBeganOn) {
    INode *node = nullptr;
    FlareObject *h = SelectedHelper(&node);
    RollupInterface rollups;
    h->BeginEditParams(&rollups, 0, nullptr);
    Pump();
    ip->EditAtmosphere(static_cast<FlareAtmos *>(FindAtmosphericByID(FLAREATMOS_CLASS_ID, 0)), node);
    auto *d = dynamic_cast<FlareRendParamDlg *>(GetHostEffectsPanelDialog(HOST_PANEL_ENVIRONMENT));
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->SelectedHelper(), h);
    Press(d->Page(FLARE_RPAGE_CLUSTER)->getHWnd());
    EXPECT_EQ(rollups.pick, static_cast<PickModeCallback *>(d->ClusterDlg()));
    EXPECT_EQ(ip->GetPickMode(), nullptr);
    CloseHostEffectsPanel();
    Pump();
    EXPECT_EQ(rollups.pick, nullptr) << "the pick ends with the page";
    h->EndEditParams(&rollups, END_EDIT_REMOVEUI, nullptr);
    Pump();
}

// A mode of the viewports that does nothing, to lie above a pick.
class IdleViewMode : public CommandMode {
public:
    int Class() override { return VIEWPORT_COMMAND; }
    int ID() override { return 0x7A11; }
    MouseCallBack *MouseProc(int *numPoints) override {
        *numPoints = 1;
        return &mouse;
    }
    ChangeForegroundCallback *ChangeFGProc() override { return nullptr; }
    BOOL ChangeFG(CommandMode *) override { return FALSE; }
    void EnterMode() override {}
    void ExitMode() override {}

private:
    class Idle : public MouseCallBack {
    public:
        int proc(HWND, int, int, int, IPoint2) override { return TRUE; }
    } mouse;
};

// The render dialog's pick goes with the dialog's page: when the editor
// closes the dialog, when the renderer leaves the scene (which closes it),
// also while another mode lies above the pick, and when the renderer ends
// under a dialog that stays. Afterwards the viewport's moves and clicks and a
// change of mode reach no pick.
TEST_F(FlarePick, TheRenderDialogsPickEndsWithItsDialogOrRenderer) {
    enum How { CLOSE_EDITOR, DELETE_RENDERER, RENDERER_GONE };
    struct {
        const char *what;
        How how;
        bool modeAbove;
    } cases[] = {
        {"editor closed", CLOSE_EDITOR, false},
        {"editor closed below another mode", CLOSE_EDITOR, true},
        {"renderer gone, dialog stays", RENDERER_GONE, false},
        {"renderer deleted below another mode", DELETE_RENDERER, true},
    };
    for (auto &c : cases) {
        INode *node = nullptr;
        FlareObject *h = SelectedHelper(&node);
        Open(h);
        auto *atmos = static_cast<FlareAtmos *>(FindAtmosphericByID(FLAREATMOS_CLASS_ID, 0));
        ASSERT_NE(atmos, nullptr) << c.what;
        ip->EditAtmosphere(atmos, node);
        auto *d = dynamic_cast<FlareRendParamDlg *>(GetHostEffectsPanelDialog(HOST_PANEL_ENVIRONMENT));
        ASSERT_NE(d, nullptr) << c.what;
        ASSERT_EQ(d->SelectedHelper(), h) << c.what;
        Press(d->Page(FLARE_RPAGE_CLUSTER)->getHWnd());
        ASSERT_TRUE(Picking()) << c.what;
        IdleViewMode above;
        if (c.modeAbove)
            ip->PushCommandMode(&above);

        switch (c.how) {
            case CLOSE_EDITOR:
                CloseHostEffectsPanel();
                break;
            case DELETE_RENDERER:
                for (int i = 0; i < ip->NumAtmospheric(); ++i)
                    if (ip->GetAtmospheric(i) == atmos)
                        ip->DeleteAtmosphere(i);
                EXPECT_EQ(GetHostEffectsPanelDialog(HOST_PANEL_ENVIRONMENT), nullptr) << c.what;
                break;
            case RENDERER_GONE:
                // What the renderer's end tells its dialog; the renderer,
                // which lives on here, then forgets the dialog as it would.
                d->OwnerGone(atmos);
                atmos->SetDlgThing(nullptr);
                break;
        }
        Pump();
        ASSERT_EQ(ip->GetPickMode(), nullptr) << c.what;
        EXPECT_FALSE(Picking()) << c.what;
        Move(Over(system));
        Click(Over(system));
        if (c.modeAbove)
            ip->DeleteMode(&above);
        else
            ip->SetStdCommandMode(CID_OBJROTATE);
        EXPECT_FALSE(Picking()) << c.what;
        EXPECT_EQ(ip->GetPickMode(), nullptr) << c.what;
        EXPECT_TRUE(node->GetParentNode()->IsRootNode()) << c.what;
        ip->DeleteMode(&above);
        CloseHostEffectsPanel();
        Close(h);
        ip->SetStdCommandMode(CID_OBJMOVE);
    }
}

}  // namespace
