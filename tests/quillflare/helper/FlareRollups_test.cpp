// The cluster helper's rollups in the host's command panel: the five pages
// from their templates with the look in their controls, the open mask, the
// rules between controls, the pages pointed at another helper or block, and
// the "Convert" page.
#include <gtest/gtest.h>

#include "host/custcont.h"
#include "quillflare/helper/FlareNoisePreview.h"
#include "quillflare/helper/FlareObjectDlg.h"
#include "quillflare/render/SceneLists.h"
#include "resources/quillflare/resource.h"
#include "support/dialog_answerer.h"
#include "support/param_map_rows.h"
#include "tests/quillflare/FlareRollupFixture.h"
#include "tests/quillflare/NimbrelStandIn.h"
#include "vantor/interface/SelectionRollup.h"

namespace {

class FlareRollupTest : public FlareRollupScene {};

TEST_F(FlareRollupTest, EveryPageBuildsFromItsTemplateAndShowsTheLook) {
    FlareObject *h = SelectedHelper();
    ParameterBlock *look = h->GetLookBlock();
    look->SetValue(PID_PARTICLE_RADIUS, 0, 12.5f);
    look->SetValue(PID_FRACTAL_TYPE, 0, 2);
    h->SetRollupMask(0xFF);
    Open(h);
    const char *titles[] = {"Globals", "Particle Age Effects", "Particle Distance Effects", "Fractal-Tumult",
                            "Illumination"};
    for (int i = 0; i < FLARE_ROLLUP_COUNT; ++i) {
        ASSERT_NE(Page(i), nullptr) << i;
        EXPECT_EQ(Map(i)->getIPBlock(), static_cast<IParamArray *>(look)) << i;
        char title[64] = "";
        GetWindowTextA(Page(i), title, sizeof title);
        EXPECT_STREQ(title, titles[i]);
    }
    ASSERT_NE(SelectionRollup::GetPage(), nullptr);
    // One parameter shows in three pages.
    EXPECT_FLOAT_EQ(SpinnerValue(Page(FLARE_ROLLUP_GLOBALS), 1682), 12.5f);
    EXPECT_FLOAT_EQ(SpinnerValue(Page(FLARE_ROLLUP_AGE), 1742), 12.5f);
    EXPECT_FLOAT_EQ(SpinnerValue(Page(FLARE_ROLLUP_DISTANCE), 1765), 12.5f);
    EXPECT_FLOAT_EQ(SpinnerValue(Page(FLARE_ROLLUP_DISTANCE), 1689), 12.5f);
    EXPECT_EQ(SendDlgItemMessageA(Page(FLARE_ROLLUP_TUMULT), 1307, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(IsDlgButtonChecked(Page(FLARE_ROLLUP_GLOBALS), 1720), BST_CHECKED);
    // A new helper renders through the atmospheric.
    EXPECT_EQ(IsDlgButtonChecked(Page(FLARE_ROLLUP_GLOBALS), 1788), BST_CHECKED);
    EXPECT_EQ(Text(Page(FLARE_ROLLUP_GLOBALS), IDC_FLARE_SETUP), "Setup Atmospheric");
    EXPECT_EQ(Text(Page(FLARE_ROLLUP_GLOBALS), IDC_FLARE_PARENT_LABEL), "<None>");
    // The settings buttons carry their images and the pick button is a check button.
    FlareObjectDlg *dlg = GetFlareObjectDlg();
    ASSERT_NE(dlg, nullptr);
    ASSERT_NE(dlg->images, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(dlg->images), 3);
    ASSERT_NE(dlg->pickButton, nullptr);
    EXPECT_EQ(dlg->pickButton->GetType(), CBT_CHECK);
    EXPECT_EQ(dlg->pickButton->GetHighlightColor(), COLORREF(0xC0FFC0));
    ASSERT_NE(GetFlareTumultPreview(), nullptr);
    EXPECT_EQ(GetFlareTumultPreview()->GetHelper(), h);
}

TEST_F(FlareRollupTest, EveryRowFitsTheControlsOfItsPage) {
    FlareObject *h = SelectedHelper();
    h->SetRollupMask(0xFF);
    Open(h);
    for (int i = 0; i < FLARE_ROLLUP_COUNT; ++i)
        ExpectRowsFitTheirPage(Map(i), GetFlareRollupPage(i).title);
}

// Each page alone at the top of the panel, as a picture.
TEST_F(FlareRollupTest, PicturesOfEveryPage) {
    const char *files[] = {"flare_rollup_globals.png", "flare_rollup_age.png", "flare_rollup_distance.png",
                           "flare_rollup_tumult.png", "flare_rollup_illumination.png"};
    NimbrelStandIn standIn;
    FlareObject *h = SelectedHelper();
    for (int i = 0; i < FLARE_ROLLUP_COUNT; ++i) {
        h->SetRollupMask(1u << GetFlareRollupPage(i).maskBit);
        Open(h);
        ASSERT_NE(Page(i), nullptr);
        EXPECT_TRUE(IsRollupPanelOpen(Page(i)));
        // The noise preview has its own pictures; its thread must not draw
        // while the page is taken.
        if (i == FLARE_ROLLUP_TUMULT)
            GetFlareTumultPreview()->Close();
        EXPECT_TRUE(SaveWindowPng(GetParent(Page(i)), files[i])) << files[i];
        Close(h);
    }
    h->SetRollupMask(0x80);
    Open(h);
    ASSERT_NE(GetFlareConvertPage(), nullptr);
    EXPECT_TRUE(SaveWindowPng(GetParent(GetFlareConvertPage()), "flare_rollup_convert.png"));
}

// The mask opens the pages; closing the rollups stores what is open.
TEST_F(FlareRollupTest, TheMaskOpensThePagesAndTheirStateGoesBackIntoIt) {
    struct Case {
        uint32_t mask;
    } cases[] = {{0x41}, {0x3D}, {0x00}, {0xBF}};
    NimbrelStandIn standIn;
    for (const Case &c : cases) {
        FlareObject *h = SelectedHelper();
        h->SetRollupMask(c.mask);
        Open(h);
        for (int i = 0; i < FLARE_ROLLUP_COUNT; ++i)
            EXPECT_EQ(IsRollupPanelOpen(Page(i)) != FALSE, bool((c.mask >> GetFlareRollupPage(i).maskBit) & 1))
                << std::hex << c.mask << " page " << i;
        ASSERT_NE(GetFlareConvertPage(), nullptr);
        EXPECT_EQ(IsRollupPanelOpen(GetFlareConvertPage()) != FALSE, bool(c.mask & 0x80));
        // Flip "Illumination" and "Convert".
        IRollupWindow *panel = GetCommandPanelRollup();
        int ill = panel->GetPanelIndex(Page(FLARE_ROLLUP_ILLUMINATION));
        int conv = panel->GetPanelIndex(GetFlareConvertPage());
        panel->SetPanelOpen(ill, !panel->IsPanelOpen(ill));
        panel->SetPanelOpen(conv, !panel->IsPanelOpen(conv));
        Close(h);
        EXPECT_EQ(h->GetRollupMask(), c.mask ^ 0xA0) << std::hex << c.mask;
        EXPECT_EQ(Map(0), nullptr);
        EXPECT_EQ(GetFlareConvertPage(), nullptr);
    }
}

TEST_F(FlareRollupTest, AnEditInOnePageShowsInTheOthersAndFollowsTheRules) {
    FlareObject *h = SelectedHelper();
    h->SetRollupMask(0xFF);
    Open(h);
    ParameterBlock *look = h->GetLookBlock();
    Spin(Page(FLARE_ROLLUP_AGE), 1742, 7.0f);
    EXPECT_FLOAT_EQ(look->GetFloat(PID_PARTICLE_RADIUS, 0), 7.0f);
    EXPECT_FLOAT_EQ(SpinnerValue(Page(FLARE_ROLLUP_GLOBALS), 1682), 7.0f);
    EXPECT_FLOAT_EQ(SpinnerValue(Page(FLARE_ROLLUP_DISTANCE), 1689), 7.0f);
    // The near/far pair rule moves the far range, and its spinner shows it.
    Spin(Page(FLARE_ROLLUP_DISTANCE), 1762, 500.0f);
    EXPECT_FLOAT_EQ(look->GetFloat(PID_FAR_DISTANCE, 0), 501.0f);
    EXPECT_FLOAT_EQ(SpinnerValue(Page(FLARE_ROLLUP_DISTANCE), 1763), 501.0f);
    // The distance switches redraw the viewports.
    int redraws = ip->RedrawViewsCalls();
    SendDlgItemMessageA(Page(FLARE_ROLLUP_DISTANCE), 1759, BM_CLICK, 0, 0);
    EXPECT_GT(ip->RedrawViewsCalls(), redraws);
    // "Render Mode" through its radio button: the setup text and the renderers follow.
    EXPECT_EQ(Effects(), 0);
    SendDlgItemMessageA(Page(FLARE_ROLLUP_GLOBALS), 1789, BM_CLICK, 0, 0);
    EXPECT_EQ(look->GetInt(PID_RENDER_MODE, 0), FLARE_MODE_EFFECT);
    EXPECT_EQ(Text(Page(FLARE_ROLLUP_GLOBALS), IDC_FLARE_SETUP), "Setup Effect");
    EXPECT_EQ(Effects(), 1);
    EXPECT_EQ(Atmospherics(), 0);
    // A value set on the block shows in its control.
    look->SetValue(PID_RENDER_MODE, 0, FLARE_MODE_ATMOSPHERIC);
    EXPECT_EQ(Text(Page(FLARE_ROLLUP_GLOBALS), IDC_FLARE_SETUP), "Setup Atmospheric");
    EXPECT_EQ(IsDlgButtonChecked(Page(FLARE_ROLLUP_GLOBALS), 1788), BST_CHECKED);
}

// The setup button makes the renderer of the mode when the scene has none,
// and opens the host's editor on it with the helper's node.
TEST_F(FlareRollupTest, TheSetupButtonOpensTheRenderersEditor) {
    INode *node = nullptr;
    FlareObject *h = SelectedHelper(&node);
    Open(h);
    ip->DeleteAtmosphere(0);
    ASSERT_EQ(Atmospherics(), 0);
    SendMessageA(Page(FLARE_ROLLUP_GLOBALS), WM_COMMAND, MAKEWPARAM(IDC_FLARE_SETUP, BN_CLICKED), 0);
    ASSERT_EQ(Atmospherics(), 1);
    EXPECT_EQ(ip->LastEditedRenderer(), FindAtmosphericByID(FLAREATMOS_CLASS_ID, 0));
    EXPECT_EQ(ip->LastEditedGizmo(), node);
    h->GetLookBlock()->SetValue(PID_RENDER_MODE, 0, FLARE_MODE_EFFECT);
    ip->ClearNodeSelection(FALSE);
    SendMessageA(Page(FLARE_ROLLUP_GLOBALS), WM_COMMAND, MAKEWPARAM(IDC_FLARE_SETUP, BN_CLICKED), 0);
    EXPECT_EQ(Effects(), 1);
    EXPECT_EQ(ip->LastEditedRenderer(), FindEffectByID(FLAREEFFECT_CLASS_ID, 0));
    EXPECT_EQ(ip->LastEditedGizmo(), nullptr);
}

TEST_F(FlareRollupTest, MovingToAnotherHelperPointsTheSameRollupsAtIt) {
    FlareObject *a = SelectedHelper();
    FlareObject *b = SelectedHelper();
    b->GetLookBlock()->SetValue(PID_PARTICLE_RADIUS, 0, 99.0f);
    Open(a);
    ParamMap *globals = Map(FLARE_ROLLUP_GLOBALS);
    HWND page = Page(FLARE_ROLLUP_GLOBALS);
    Close(a, false);
    EXPECT_EQ(Map(FLARE_ROLLUP_GLOBALS), globals);
    Open(b);
    EXPECT_EQ(Map(FLARE_ROLLUP_GLOBALS), globals);
    EXPECT_EQ(Page(FLARE_ROLLUP_GLOBALS), page);
    for (int i = 0; i < FLARE_ROLLUP_COUNT; ++i)
        EXPECT_EQ(Map(i)->getIPBlock(), static_cast<IParamArray *>(b->GetLookBlock())) << i;
    EXPECT_FLOAT_EQ(SpinnerValue(page, 1682), 99.0f);
    EXPECT_EQ(GetFlareObjectDlg()->helper, b);
    EXPECT_EQ(GetFlareTumultPreview()->GetHelper(), b);
}

// Reset asks first; Yes gives a new block at the defaults, which the pages
// show before the old one goes.
TEST_F(FlareRollupTest, ResetAsksAndRebindsThePagesToTheNewBlock) {
    FlareObject *other = AddHelper();
    FlareObject *h = SelectedHelper();
    ParameterBlock *old = h->GetLookBlock();
    old->SetValue(PID_PARTICLE_RADIUS, 0, 77.0f);
    h->SetRollupMask(0xFF);
    Open(h);
    HWND globals = Page(FLARE_ROLLUP_GLOBALS);
    {
        DialogAnswerer answers;
        answers.Answer(IDNO);
        SendMessageA(globals, WM_COMMAND, MAKEWPARAM(IDC_FLARE_RESET, BN_CLICKED), 0);
        ASSERT_EQ(answers.Dialogs().size(), 1u);
        EXPECT_EQ(answers.Dialogs()[0].caption, "Request");
        EXPECT_EQ(answers.Dialogs()[0].text, "Do you really want to reset all Parameters ?");
    }
    EXPECT_EQ(h->GetLookBlock(), old);
    {
        DialogAnswerer answers;
        answers.Answer(IDYES);
        SendMessageA(globals, WM_COMMAND, MAKEWPARAM(IDC_FLARE_RESET, BN_CLICKED), 0);
    }
    ParameterBlock *look = h->GetLookBlock();
    ASSERT_NE(look, nullptr);
    EXPECT_NE(look, old);
    EXPECT_FLOAT_EQ(look->GetFloat(PID_PARTICLE_RADIUS, 0), 10.0f);
    for (int i = 0; i < FLARE_ROLLUP_COUNT; ++i)
        EXPECT_EQ(Map(i)->getIPBlock(), static_cast<IParamArray *>(look)) << i;
    EXPECT_FLOAT_EQ(SpinnerValue(globals, 1682), 10.0f);
    // "Shadow Color Filter" is still one value for every helper.
    EXPECT_TRUE(look->IsStatic(PID_SHADOW_COLOR_FILTER));
    other->GetLookBlock()->SetValue(PID_SHADOW_COLOR_FILTER, 0, 0);
    EXPECT_EQ(look->GetInt(PID_SHADOW_COLOR_FILTER, 0), 0);
    other->GetLookBlock()->SetValue(PID_SHADOW_COLOR_FILTER, 0, 1);
    EXPECT_EQ(look->GetInt(PID_SHADOW_COLOR_FILTER, 0), 1);
    // The value is the module's, not the scene's: later helpers of this
    // process would start with it.
    look->SetValue(PID_SHADOW_COLOR_FILTER, 0, 0);
}

TEST_F(FlareRollupTest, QuietModeGivesNoRollupsAndBeginEditUpdatesTheRenderers) {
    FlareObject *h = SelectedHelper();
    h->GetLookBlock()->SetValue(PID_RENDER_MODE, 0, FLARE_MODE_EFFECT);
    ip->DeleteEffect(0);
    ip->SetQuietMode(TRUE);
    Open(h);
    EXPECT_EQ(Map(FLARE_ROLLUP_GLOBALS), nullptr);
    EXPECT_EQ(SelectionRollup::GetPage(), nullptr);
    EXPECT_EQ(GetFlareRollupInterface(), ip);
    Close(h);
    ip->SetQuietMode(FALSE);
    EXPECT_EQ(Effects(), 0);
    Open(h);
    EXPECT_NE(Map(FLARE_ROLLUP_GLOBALS), nullptr);
    EXPECT_EQ(Effects(), 1);
    EXPECT_EQ(Atmospherics(), 0);
}

// "Convert" only when the other product's helper class is installed and the
// helper is not being created; the create state also disables the selection
// page, the setup and the pick buttons.
TEST_F(FlareRollupTest, TheConvertPageNeedsTheTargetClassAndAHelperNotBeingCreated) {
    struct Case {
        bool plugged;
        ULONG flags;
        bool convert;
    } cases[] = {{false, 0, false}, {true, 0, true}, {true, BEGIN_EDIT_CREATE, false}};
    for (const Case &c : cases) {
        std::unique_ptr<NimbrelStandIn> standIn(c.plugged ? new NimbrelStandIn : nullptr);
        FlareObject *h = SelectedHelper();
        Open(h, c.flags);
        EXPECT_EQ(GetFlareConvertPage() != nullptr, c.convert) << c.plugged << c.flags;
        if (c.convert) {
            EXPECT_EQ(Text(GetFlareConvertPage(), IDC_FLARE_CONVERT), "Convert to Nimbrel V1.6");
            EXPECT_EQ(HWND(GetWindowLongPtrA(GetFlareConvertPage(), GWLP_USERDATA)), HWND(h));
        }
        bool creating = c.flags & BEGIN_EDIT_CREATE;
        EXPECT_EQ(h->IsCreating(), creating ? 1 : 0);
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(Page(FLARE_ROLLUP_GLOBALS), IDC_FLARE_SETUP)) != FALSE, !creating);
        // The pick stays open to a selected helper node: a helper being
        // created may pick its particle system too.
        EXPECT_TRUE(GetFlareObjectDlg()->pickButton->IsEnabled());
        Close(h);
        EXPECT_EQ(h->IsCreating(), 0);
    }
}

// The parent label, the node filter of the pick and the unlink by right click.
TEST_F(FlareRollupTest, TheParentLinkFollowsThePickAndTheRightClick) {
    FlareScene::AddHelper();
    INode *other = nullptr;
    FlareObject *notParticles = AddHelper(&other);
    (void)notParticles;
    INode *system = MakeParticleNode("Storm");
    INode *node = nullptr;
    FlareObject *h = SelectedHelper(&node);
    Open(h);
    FlareObjectDlg *dlg = GetFlareObjectDlg();
    ASSERT_EQ(dlg->helperNode, node);
    EXPECT_FALSE(dlg->Filter(other));
    EXPECT_TRUE(dlg->Filter(system));
    Matrix3 pivot(1);
    pivot.SetTrans(Point3(5.0f, 6.0f, 7.0f));
    system->SetNodeTM(0, pivot);
    EXPECT_TRUE(dlg->Pick(system));
    EXPECT_EQ(node->GetParentNode(), system);
    EXPECT_EQ(node->GetNodeTM(0).GetTrans(), Point3(5.0f, 6.0f, 7.0f));
    EXPECT_EQ(Text(Page(FLARE_ROLLUP_GLOBALS), IDC_FLARE_PARENT_LABEL), "Storm");
    // The current parent is no candidate any more.
    EXPECT_FALSE(dlg->Filter(system));
    {
        DialogAnswerer answers;
        answers.Answer(IDYES);
        SendMessageA(Page(FLARE_ROLLUP_GLOBALS), WM_COMMAND, MAKEWPARAM(IDC_FLARE_PICK, BN_RIGHTCLICK), 0);
        ASSERT_EQ(answers.Dialogs().size(), 1u);
        EXPECT_EQ(answers.Dialogs()[0].text, "Do you really want to reset the Parent ParticleSystem ?");
    }
    EXPECT_TRUE(node->GetParentNode()->IsRootNode());
    EXPECT_EQ(Text(Page(FLARE_ROLLUP_GLOBALS), IDC_FLARE_PARENT_LABEL), "<None>");
    EXPECT_EQ(node->GetNodeTM(0).GetTrans(), Point3(5.0f, 6.0f, 7.0f));
    // Without a parent a right click asks nothing.
    DialogAnswerer none;
    SendMessageA(Page(FLARE_ROLLUP_GLOBALS), WM_COMMAND, MAKEWPARAM(IDC_FLARE_PICK, BN_RIGHTCLICK), 0);
    EXPECT_TRUE(none.Dialogs().empty());
}

}  // namespace
