// The fire renderers' dialog in the host's environment and effects editors:
// the list of helpers by mode, the five pages of the chosen helper, the list
// kept in step with additions, deletions and mode changes, the setup button
// of the helper's rollup, reset and load in the dialog, and a picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/effectspanel.h"
#include "quillflare/render/FlareAtmos.h"
#include "quillflare/helper/FlareConvert.h"
#include "quillflare/render/FlareEffect.h"
#include "quillflare/helper/FlareNoisePreview.h"
#include "quillflare/render/FlareRendClusterDlg.h"
#include "quillflare/render/FlareRenderDlg.h"
#include "quillflare/render/FlareRenderGlobals.h"
#include "quillflare/helper/FlareSettings.h"
#include "quillflare/render/SceneLists.h"
#include "resources/quillflare/resource.h"
#include "support/temp_path.h"
#include "support/dialog_answerer.h"
#include "tests/quillflare/FlareRollupFixture.h"
#include "tests/quillflare/NimbrelStandIn.h"

namespace {

// Counts the change messages of one parameter that reach it from its target.
class ChangeWatcher : public ReferenceMaker {
public:
    ChangeWatcher(ReferenceTarget *t, int pid) : pid(pid) { MakeRefByID(FOREVER, 0, t); }
    ~ChangeWatcher() override { DeleteAllRefsFromMe(); }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return held; }
    void SetReference(int, RefTargetHandle t) override { held = t; }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID &part, RefMessage message) override {
        changes += message == REFMSG_CHANGE && int(part) == pid;
        return REF_SUCCEED;
    }
    RefTargetHandle held = nullptr;
    int pid;
    int changes = 0;
};

class FlareRenderDlgTest : public FlareRollupScene {
protected:
    void TearDown() override {
        CloseHostEffectsPanel();
        FlareRollupScene::TearDown();
    }

    // A helper node named name whose look renders through mode.
    INode *Helper(const char *name, int mode, FlareObject **out = nullptr) {
        INode *node = nullptr;
        FlareObject *h = AddHelper(&node);
        node->SetName(name);
        h->GetLookBlock()->SetValue(PID_RENDER_MODE, 0, mode);
        if (out)
            *out = h;
        return node;
    }
    static FlareAtmos *Atmos() { return static_cast<FlareAtmos *>(FindAtmosphericByID(FLAREATMOS_CLASS_ID, 0)); }
    static FlareEffect *Effect() { return static_cast<FlareEffect *>(FindEffectByID(FLAREEFFECT_CLASS_ID, 0)); }

    // The renderer's dialog as its editor shows it.
    FlareRendParamDlg *OpenDialog(SpecialFX *fx) {
        if (!fx)
            return nullptr;
        bool atmos = fx->SuperClassID() == ATMOSPHERIC_CLASS_ID;
        if (atmos)
            ip->EditAtmosphere(static_cast<Atmospheric *>(fx), nullptr);
        else
            ip->EditEffect(static_cast<::Effect *>(fx), nullptr);
        Pump();
        return dynamic_cast<FlareRendParamDlg *>(
            GetHostEffectsPanelDialog(atmos ? HOST_PANEL_ENVIRONMENT : HOST_PANEL_EFFECTS));
    }
    static HWND List(FlareRendParamDlg *d) {
        return GetDlgItem(d->Page(FLARE_RPAGE_GLOBALS)->getHWnd(), IDC_FLARE_CLUSTER_LIST);
    }
    // The list box's entries in their order, each with the name of the node
    // its item data points at.
    static std::vector<std::string> Entries(FlareRendParamDlg *d) {
        HWND list = List(d);
        std::vector<std::string> out;
        int n = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int k = 0; k < n; ++k) {
            char text[64] = "";
            SendMessageA(list, LB_GETTEXT, k, LPARAM(text));
            int i = int(SendMessageA(list, LB_GETITEMDATA, k, 0));
            std::string target = i >= 0 && i < d->Count() ? d->Node(i)->GetName() : "?";
            out.push_back(std::string(text) + "=" + target);
        }
        return out;
    }
    // A click on the list's entry named name.
    static void Choose(FlareRendParamDlg *d, const char *name) {
        HWND list = List(d);
        LRESULT k = SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name));
        ASSERT_NE(k, LB_ERR) << name;
        SendMessageA(list, LB_SETCURSEL, k, 0);
        SendMessageA(d->Page(FLARE_RPAGE_GLOBALS)->getHWnd(), WM_COMMAND,
                     MAKEWPARAM(IDC_FLARE_CLUSTER_LIST, LBN_SELCHANGE), LPARAM(list));
    }
    static void ExpectHelperPages(FlareRendParamDlg *d, ParameterBlock *block) {
        for (int i = FLARE_RPAGE_CLUSTER; i < FLARE_RPAGE_COUNT; ++i) {
            ASSERT_NE(d->Page(i), nullptr) << i;
            EXPECT_EQ(d->Page(i)->getIPBlock(), static_cast<IParamArray *>(block)) << i;
        }
    }
};

TEST_F(FlareRenderDlgTest, EachRendererListsTheHelpersOfItsModeInSceneOrder) {
    Helper("A", FLARE_MODE_ATMOSPHERIC);
    Helper("B", FLARE_MODE_EFFECT);
    Helper("C", FLARE_MODE_ATMOSPHERIC);
    FlareRendParamDlg *atmos = OpenDialog(Atmos());
    FlareRendParamDlg *effect = OpenDialog(Effect());
    ASSERT_NE(atmos, nullptr);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(Entries(atmos), (std::vector<std::string>{"A=A", "C=C"}));
    EXPECT_EQ(Entries(effect), (std::vector<std::string>{"B=B"}));
    EXPECT_EQ(atmos->ClassID(), FLAREATMOS_CLASS_ID);
    EXPECT_EQ(effect->ClassID(), FLAREEFFECT_CLASS_ID);
    EXPECT_EQ(Atmos()->GetDialog(), atmos);
    EXPECT_EQ(Effect()->GetDialog(), effect);
    // References: the nodes, then their helpers.
    ASSERT_EQ(atmos->NumRefs(), 4);
    EXPECT_STREQ(static_cast<INode *>(atmos->GetReference(1))->GetName(), "C");
    EXPECT_EQ(atmos->GetReference(3), atmos->Helper(1));
    EXPECT_EQ(atmos->GetReference(4), nullptr);

    // The six pages in order, the first two open; nothing chosen yet.
    IRollupWindow *rollup = GetHostEffectsPanelRollup(HOST_PANEL_ENVIRONMENT);
    ASSERT_NE(rollup, nullptr);
    const char *titles[] = {"Nimbrel Globals",           "Nimbrel",        "Particle Age Effects",
                            "Particle Distance Effects", "Fractal-Tumult", "Illumination"};
    ASSERT_EQ(rollup->GetNumPanels(), FLARE_RPAGE_COUNT);
    for (int i = 0; i < FLARE_RPAGE_COUNT; ++i) {
        char title[64] = "";
        GetWindowTextA(rollup->GetPanelDlg(i), title, sizeof title);
        EXPECT_STREQ(title, titles[i]);
        EXPECT_EQ(rollup->GetPanelDlg(i), atmos->Page(i)->getHWnd());
        EXPECT_EQ(rollup->IsPanelOpen(i), i < 2) << i;
    }
    EXPECT_EQ(atmos->Page(FLARE_RPAGE_GLOBALS)->getIPBlock(), static_cast<IParamArray *>(Atmos()->GetRenderGlobals()));
    HWND globals = atmos->Page(FLARE_RPAGE_GLOBALS)->getHWnd();
    const int checks[4][2] = {{1146, BST_CHECKED}, {1147, BST_UNCHECKED}, {1148, BST_CHECKED}, {1149, BST_UNCHECKED}};
    for (const auto &c : checks)
        EXPECT_EQ(IsDlgButtonChecked(globals, c[0]), UINT(c[1])) << c[0];
    // The cluster page has the helper's globals without "Render Mode".
    HWND cluster = atmos->Page(FLARE_RPAGE_CLUSTER)->getHWnd();
    EXPECT_NE(GetDlgItem(cluster, IDC_FLARE_PICK), nullptr);
    EXPECT_EQ(GetDlgItem(cluster, 1788), nullptr);
    EXPECT_EQ(GetDlgItem(cluster, IDC_FLARE_SETUP), nullptr);
    EXPECT_EQ(atmos->Selected(), -1);
    ExpectHelperPages(atmos, nullptr);
}

TEST_F(FlareRenderDlgTest, AChosenHelperShowsOnThePagesAndItsEditsReachTheRollupsAndTheEffect) {
    FlareObject *b = nullptr;
    INode *node = Helper("B", FLARE_MODE_EFFECT, &b);
    ip->SelectNode(node, 1);
    b->GetLookBlock()->SetValue(PID_PARTICLE_RADIUS, 0, 12.5f);
    Open(b);
    FlareRendParamDlg *d = OpenDialog(Effect());
    ASSERT_NE(d, nullptr);
    Choose(d, "B");
    EXPECT_EQ(d->Selected(), 0);
    EXPECT_EQ(d->SelectedHelper(), b);
    ExpectHelperPages(d, b->GetLookBlock());
    EXPECT_EQ(d->ClusterDlg()->helper, b);
    EXPECT_EQ(d->Preview()->GetHelper(), b);
    HWND cluster = d->Page(FLARE_RPAGE_CLUSTER)->getHWnd();
    EXPECT_FLOAT_EQ(SpinnerValue(cluster, 1682), 12.5f);
    EXPECT_EQ(Text(cluster, IDC_FLARE_PARENT_LABEL), "<None>");

    ChangeWatcher watch(Effect(), PID_PARTICLE_RADIUS);
    Spin(cluster, 1682, 33.0f);
    EXPECT_FLOAT_EQ(b->GetLookBlock()->GetFloat(PID_PARTICLE_RADIUS, 0), 33.0f);
    EXPECT_FLOAT_EQ(SpinnerValue(Page(FLARE_ROLLUP_GLOBALS), 1682), 33.0f);
    EXPECT_FLOAT_EQ(SpinnerValue(d->Page(FLARE_RPAGE_DISTANCE)->getHWnd(), 1689), 33.0f);
    EXPECT_GE(watch.changes, 1);
    // An edit in the command panel shows on the dialog's pages.
    Spin(Page(FLARE_ROLLUP_AGE), 1742, 7.0f);
    EXPECT_FLOAT_EQ(SpinnerValue(cluster, 1682), 7.0f);
    EXPECT_FLOAT_EQ(SpinnerValue(d->Page(FLARE_RPAGE_AGE)->getHWnd(), 1742), 7.0f);
}

TEST_F(FlareRenderDlgTest, DeletedHelpersLeaveTheListAndThePagesKeepToTheRightHelper) {
    INode *a = Helper("A", FLARE_MODE_ATMOSPHERIC);
    FlareObject *c = nullptr, *d = nullptr;
    INode *cNode = Helper("C", FLARE_MODE_ATMOSPHERIC, &c);
    Helper("D", FLARE_MODE_ATMOSPHERIC, &d);
    FlareRendParamDlg *dlg = OpenDialog(Atmos());
    ASSERT_NE(dlg, nullptr);
    Choose(dlg, "C");
    ip->DeleteNode(a);
    EXPECT_EQ(Entries(dlg), (std::vector<std::string>{"C=C", "D=D"}));
    EXPECT_EQ(dlg->Selected(), 0);
    EXPECT_EQ(dlg->SelectedHelper(), c);
    ExpectHelperPages(dlg, c->GetLookBlock());
    Choose(dlg, "D");
    EXPECT_EQ(dlg->SelectedHelper(), d);
    Choose(dlg, "C");
    ip->DeleteNode(cNode);
    EXPECT_EQ(Entries(dlg), (std::vector<std::string>{"D=D"}));
    EXPECT_EQ(dlg->Selected(), -1);
    EXPECT_EQ(dlg->SelectedHelper(), nullptr);
    EXPECT_EQ(dlg->ClusterDlg()->helper, nullptr);
    EXPECT_EQ(dlg->Preview()->GetHelper(), nullptr);
    ExpectHelperPages(dlg, nullptr);
    EXPECT_EQ(dlg->NumRefs(), 2);
}

// The conversion frees the helper while its node stays (the node gets the
// other product's helper): the dialog keeps no entry and no page on it.
TEST_F(FlareRenderDlgTest, AHelperFreedWhileItsPageIsOpenLeavesNoPageOnIt) {
    NimbrelStandIn standIn;
    FlareObject *h = nullptr;
    INode *node = Helper("H", FLARE_MODE_ATMOSPHERIC, &h);
    Helper("K", FLARE_MODE_ATMOSPHERIC);
    FlareRendParamDlg *dlg = OpenDialog(Atmos());
    ASSERT_NE(dlg, nullptr);
    Choose(dlg, "H");
    ExpectHelperPages(dlg, h->GetLookBlock());
    {
        DialogAnswerer answers;
        answers.Answer(IDYES);
        ConvertToNimbrel(h);
    }
    ASSERT_EQ(standIn.made.size(), 1u);
    EXPECT_EQ(node->GetObjectRef(), standIn.made[0]);
    EXPECT_EQ(Entries(dlg), (std::vector<std::string>{"K=K"}));
    EXPECT_EQ(dlg->SelectedHelper(), nullptr);
    EXPECT_EQ(dlg->Preview()->GetHelper(), nullptr);
    EXPECT_EQ(dlg->ClusterDlg()->helper, nullptr);
    ExpectHelperPages(dlg, nullptr);
    Choose(dlg, "K");
    EXPECT_NE(dlg->SelectedHelper(), nullptr);
}

TEST_F(FlareRenderDlgTest, AModeChangeMovesTheHelperBetweenTheDialogs) {
    FlareObject *a = nullptr;
    Helper("A", FLARE_MODE_ATMOSPHERIC, &a);
    Helper("B", FLARE_MODE_EFFECT);
    Helper("E", FLARE_MODE_ATMOSPHERIC);
    FlareRendParamDlg *atmos = OpenDialog(Atmos());
    FlareRendParamDlg *effect = OpenDialog(Effect());
    ASSERT_NE(atmos, nullptr);
    ASSERT_NE(effect, nullptr);
    Choose(atmos, "E");
    a->GetLookBlock()->SetValue(PID_RENDER_MODE, 0, FLARE_MODE_EFFECT);
    EXPECT_EQ(Entries(atmos), (std::vector<std::string>{"E=E"}));
    EXPECT_EQ(Entries(effect), (std::vector<std::string>{"B=B", "A=A"}));
    EXPECT_EQ(effect->NumRefs(), 4);
    EXPECT_EQ(effect->Helper(1), a);
    EXPECT_STREQ(atmos->Node(atmos->Selected())->GetName(), "E");
    a->GetLookBlock()->SetValue(PID_RENDER_MODE, 0, FLARE_MODE_ATMOSPHERIC);
    EXPECT_EQ(Entries(atmos), (std::vector<std::string>{"E=E", "A=A"}));
    EXPECT_EQ(Entries(effect), (std::vector<std::string>{"B=B"}));
}

// The setup button of the helper's rollup opens the renderer's editor on
// that helper; a renderer the scene drops takes its dialog with it.
TEST_F(FlareRenderDlgTest, TheSetupButtonOpensTheEditorOnTheHelper) {
    FlareObject *h = nullptr;
    INode *node = Helper("H", FLARE_MODE_ATMOSPHERIC, &h);
    ip->SelectNode(node, 1);
    Open(h);
    SendMessageA(Page(FLARE_ROLLUP_GLOBALS), WM_COMMAND, MAKEWPARAM(IDC_FLARE_SETUP, BN_CLICKED), 0);
    auto *dlg = dynamic_cast<FlareRendParamDlg *>(GetHostEffectsPanelDialog(HOST_PANEL_ENVIRONMENT));
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(GetHostEffectsPanelThing(HOST_PANEL_ENVIRONMENT), Atmos());
    EXPECT_EQ(dlg->SelectedHelper(), h);
    ExpectHelperPages(dlg, h->GetLookBlock());
    HWND list = List(dlg);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);

    // To the render effect: the atmospheric leaves the scene with its dialog.
    SendMessageA(Page(FLARE_ROLLUP_GLOBALS), WM_COMMAND, MAKEWPARAM(1789, BN_CLICKED), 0);
    Pump();
    ASSERT_EQ(h->GetLookBlock()->GetInt(PID_RENDER_MODE, 0), FLARE_MODE_EFFECT);
    EXPECT_EQ(Atmospherics(), 0);
    EXPECT_EQ(GetHostEffectsPanelDialog(HOST_PANEL_ENVIRONMENT), nullptr);
    EXPECT_EQ(GetHostEffectsPanelThing(HOST_PANEL_ENVIRONMENT), nullptr);
    SendMessageA(Page(FLARE_ROLLUP_GLOBALS), WM_COMMAND, MAKEWPARAM(IDC_FLARE_SETUP, BN_CLICKED), 0);
    dlg = dynamic_cast<FlareRendParamDlg *>(GetHostEffectsPanelDialog(HOST_PANEL_EFFECTS));
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->SelectedHelper(), h);
}

// Reset and load, in the dialog or in the rollup, leave the pages on the
// helper's new block.
TEST_F(FlareRenderDlgTest, ResetAndLoadLeaveThePagesOnTheNewBlock) {
    FlareObject *h = nullptr;
    INode *node = Helper("H", FLARE_MODE_ATMOSPHERIC, &h);
    ip->SelectNode(node, 1);
    h->GetLookBlock()->SetValue(PID_PARTICLE_RADIUS, 0, 55.0f);
    std::string path = ProcessTempPath("flareui_look.nbl");
    ASSERT_EQ(SaveFlareSettings(h, path.c_str()), 1);
    FlareRendParamDlg *d = OpenDialog(Atmos());
    ASSERT_NE(d, nullptr);
    Choose(d, "H");
    HWND cluster = d->Page(FLARE_RPAGE_CLUSTER)->getHWnd();
    {
        DialogAnswerer answers;
        answers.Answer(IDYES);
        SendMessageA(cluster, WM_COMMAND, MAKEWPARAM(IDC_FLARE_RESET, BN_CLICKED), 0);
        ASSERT_EQ(answers.Dialogs().size(), 1u);
        EXPECT_EQ(answers.Dialogs()[0].text, "Do you really want to reset all Parameters ?");
    }
    ParameterBlock *reset = h->GetLookBlock();
    EXPECT_FLOAT_EQ(reset->GetFloat(PID_PARTICLE_RADIUS, 0), 10.0f);
    ExpectHelperPages(d, reset);
    EXPECT_FLOAT_EQ(SpinnerValue(cluster, 1682), 10.0f);

    // A load into the helper (as the rollup's load does) reaches the dialog.
    Open(h);
    ASSERT_EQ(LoadFlareSettings(h, path.c_str()), 1);
    ParameterBlock *loaded = h->GetLookBlock();
    EXPECT_NE(loaded, reset);
    ExpectHelperPages(d, loaded);
    EXPECT_FLOAT_EQ(SpinnerValue(cluster, 1682), 55.0f);
    EXPECT_FLOAT_EQ(SpinnerValue(Page(FLARE_ROLLUP_GLOBALS), 1682), 55.0f);
    DeleteFileA(path.c_str());
}

TEST_F(FlareRenderDlgTest, TheDialogFollowsItsOwner) {
    Helper("A", FLARE_MODE_ATMOSPHERIC);
    FlareAtmos *first = Atmos();
    FlareRendParamDlg *d = OpenDialog(first);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetThing(), first);
    // Another class changes nothing; another atmospheric becomes the owner.
    FlareObject *stranger = AddHelper();
    d->SetThing(stranger);
    EXPECT_EQ(d->GetThing(), first);
    auto *second = static_cast<FlareAtmos *>(CreateInstance(ATMOSPHERIC_CLASS_ID, FLAREATMOS_CLASS_ID));
    ip->AddAtmosphere(second);
    d->SetThing(second);
    EXPECT_EQ(d->GetThing(), second);
    EXPECT_EQ(second->GetDialog(), d);
    EXPECT_EQ(first->GetDialog(), nullptr);
    EXPECT_EQ(d->Page(FLARE_RPAGE_GLOBALS)->getIPBlock(), static_cast<IParamArray *>(second->GetRenderGlobals()));
    // Without a user interface there is no dialog.
    ip->SetQuietMode(TRUE);
    EXPECT_EQ(first->CreateParamDialog(GetHostEffectsPanel(HOST_PANEL_ENVIRONMENT)), nullptr);
    ip->SetQuietMode(FALSE);
    // The dialog tells its owner when the editor closes it; without one the link does nothing.
    CloseHostEffectsPanel();
    EXPECT_EQ(second->GetDialog(), nullptr);
    second->EditGizmo(nullptr);
    second->AddClusterNode(nullptr);
}

// A renderer that goes while its dialog stays open leaves the dialog without
// an owner but with the owner's mode: it still lists the helpers of "Render
// Mode" 1 alone.
TEST_F(FlareRenderDlgTest, TheDialogKeepsItsModeWhenItsOwnerGoes) {
    Helper("B", FLARE_MODE_EFFECT);
    Helper("A", FLARE_MODE_ATMOSPHERIC);
    auto *fx = static_cast<FlareEffect *>(CreateInstance(RENDER_EFFECT_CLASS_ID, FLAREEFFECT_CLASS_ID));
    ASSERT_NE(fx, nullptr);
    FlareRendParamDlg *d = MakeFlareRendParamDlg(fx, GetHostEffectsPanel(HOST_PANEL_EFFECTS));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(fx->GetDialog(), d);
    EXPECT_EQ(d->ClassID(), FLAREEFFECT_CLASS_ID);
    fx->DeleteThis();
    EXPECT_EQ(d->GetThing(), nullptr);
    EXPECT_EQ(d->ClassID(), Class_ID(0, 0));
    EXPECT_EQ(d->Mode(), FLARE_MODE_EFFECT);
    d->AddClusterNode(Helper("C", FLARE_MODE_EFFECT));
    d->AddClusterNode(Helper("D", FLARE_MODE_ATMOSPHERIC));
    ASSERT_EQ(d->Count(), 2);
    EXPECT_STREQ(d->Node(0)->GetName(), "B");
    EXPECT_STREQ(d->Node(1)->GetName(), "C");
    d->DeleteThis();
}

// Its own folder value, apart from the rollup's.
TEST_F(FlareRenderDlgTest, TheDialogsSettingsFolderIsKeptAsSettingPath) {
    char before[256] = "";
    int had = ReadRenderSettingPath(before);
    ASSERT_EQ(StoreRenderSettingPath("C:\\looks\\"), 1);
    char folder[256] = "unchanged";
    ASSERT_EQ(ReadRenderSettingPath(folder), 1);
    EXPECT_STREQ(folder, "C:\\looks\\");
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, FLARE_REGISTRY_KEY, 0, KEY_READ, &key), ERROR_SUCCESS);
    char value[256] = "";
    DWORD size = sizeof value, type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "SettingPath", nullptr, &type, reinterpret_cast<BYTE *>(value), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(size, 10u);  // with its terminating NUL
    if (had && before[0])
        StoreRenderSettingPath(before);
}

TEST_F(FlareRenderDlgTest, PictureOfTheDialog) {
    INode *system = MakeParticleNode("Sys07");
    FlareObject *h = nullptr;
    INode *node = Helper("Sys_QF07", FLARE_MODE_EFFECT, &h);
    system->AttachChild(node, 1);
    Helper("Smoke", FLARE_MODE_EFFECT);
    FlareRendParamDlg *d = OpenDialog(Effect());
    ASSERT_NE(d, nullptr);
    Choose(d, "Sys_QF07");
    // Its preview thread must not draw while the page is taken.
    d->Preview()->Close();
    Pump();
    EXPECT_TRUE(SaveWindowPng(GetHostEffectsPanelWindow(HOST_PANEL_EFFECTS), "flare_render_dialog.png"));
}

}  // namespace
