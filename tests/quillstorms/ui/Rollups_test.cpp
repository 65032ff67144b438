// The particle object's edit sessions in the host's command panel: the
// "Selection" page and the eleven pages in order with their open states, the
// pages kept and re-pointed at a second system, and a picture of each page.
#include <gtest/gtest.h>

#include "host/capture.h"
#include "host/light.h"
#include "tests/quillstorms/RollupFixture.h"
#include "vantor/interface/SelectionRollup.h"

namespace {

class Rollups : public RollupScene {};

const char *kTitles[ROLLUP_COUNT] = {
    "Quillstorms",   "Emitter",  "Emitter Distance", "Type & Mapping", "Size",       "Rotation & Birth Alignment",
    "Fragmentation", "Dynamics", "Master System",    "Masks Control",  "Load & Save"};

std::string Title(HWND page) {
    char text[64] = "";
    GetWindowTextA(page, text, sizeof text);
    return text;
}

}  // namespace

TEST_F(Rollups, TheSelectionPageAndTheElevenPagesComeInOrderWithTheirOpenStates) {
    QuillstormsObject *o = System("Storm");
    Open(o);
    IRollupWindow *panel = GetCommandPanelRollup();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->GetNumPanels(), 1 + ROLLUP_COUNT);
    EXPECT_EQ(panel->GetPanelDlg(0), SelectionRollup::GetPage()) << "the Selection page comes first";
    for (int i = 0; i < ROLLUP_COUNT; ++i) {
        ASSERT_NE(Page(i), nullptr) << i;
        EXPECT_EQ(panel->GetPanelIndex(Page(i)), 1 + i) << i;
        EXPECT_EQ(Title(Page(i)), kTitles[i]) << i;
        EXPECT_EQ(Map(i)->getIPBlock(), static_cast<IParamArray *>(o->GetBlock())) << i;
        EXPECT_EQ(IsRollupPanelOpen(Page(i)) != FALSE, i == 0) << "a new system opens only the first page: " << i;
    }
    EXPECT_EQ(Map(ROLLUP_DYNAMICS)->getUserDlgClass(), nullptr) << "Dynamics has no handler";
    EXPECT_NE(QuillstormsRollups::mainDlg, nullptr);
    EXPECT_NE(QuillstormsRollups::masksControlDlg, nullptr);

    // Opening and closing pages goes into "RollupFlags" when the pages go.
    panel->SetPanelOpen(1 + ROLLUP_MAIN, FALSE);
    panel->SetPanelOpen(1 + ROLLUP_EMITTER, TRUE);
    panel->SetPanelOpen(1 + ROLLUP_LOAD_SAVE, TRUE);
    Close(o);
    EXPECT_EQ(o->GetBlock()->GetInt(PID_ROLLUP_FLAGS, 0), (1 << ROLLUP_EMITTER) | (1 << ROLLUP_LOAD_SAVE));
    for (int i = 0; i < ROLLUP_COUNT; ++i)
        EXPECT_EQ(Map(i), nullptr) << i;
    EXPECT_EQ(QuillstormsRollups::mainDlg, nullptr);
    EXPECT_EQ(SelectionRollup::GetPage(), nullptr);
    // The next session opens them as stored.
    Open(o);
    for (int i = 0; i < ROLLUP_COUNT; ++i)
        EXPECT_EQ(IsRollupPanelOpen(Page(i)) != FALSE, i == ROLLUP_EMITTER || i == ROLLUP_LOAD_SAVE) << i;
}

// Moving the editing to a second system keeps the pages and their kept
// handlers; everything shown is the second system's: values, lists, names.
TEST_F(Rollups, ASecondSystemShowsItsOwnValuesListsAndNames) {
    QuillstormsObject *a = System("StormA");
    QuillstormsObject *b = System("StormB");
    a->emitterHolder.SetEmitter(sphere);
    b->emitterHolder.SetEmitter(box);
    INode *lamp = ip->CreateObjectNode(new OmniLight);
    lamp->SetName("Lamp");
    a->lights.AddLight(lamp);
    b->instances.AddObject(ground);
    b->instances.AddObject(column);
    b->referenceHolder.SetNode(column);
    a->GetBlock()->SetValue(PID_LIFE_TIME, 0, 2.0f);
    b->GetBlock()->SetValue(PID_LIFE_TIME, 0, 7.5f);
    b->GetBlock()->SetValue(PID_BIRTH_TYPE, 0, 1);

    Open(a);
    ParamMap *maps[ROLLUP_COUNT];
    for (int i = 0; i < ROLLUP_COUNT; ++i)
        maps[i] = Map(i);
    MainRollupDlg *main = QuillstormsRollups::mainDlg;
    EXPECT_EQ(Text(Page(ROLLUP_MAIN), IDC_MAIN_EMITTER_LABEL), "Sphere");
    EXPECT_EQ(Lines(Page(ROLLUP_EMITTER), IDC_LIGHT_LIST), (std::vector<std::string>{"Lamp"}));
    EXPECT_FLOAT_EQ(SpinnerValue(Page(ROLLUP_MAIN), 3043), 2.0f);

    a->EndEditParams(static_cast<IObjParam *>(ip), 0, b);
    Open(b);
    for (int i = 0; i < ROLLUP_COUNT; ++i) {
        EXPECT_EQ(Map(i), maps[i]) << "the page stays: " << i;
        EXPECT_EQ(Map(i)->getIPBlock(), static_cast<IParamArray *>(b->GetBlock())) << i;
    }
    EXPECT_EQ(QuillstormsRollups::mainDlg, main) << "the kept handler stays";
    EXPECT_EQ(main->object, b);
    EXPECT_EQ(QuillstormsRollups::emitterDlg->object, b);
    EXPECT_EQ(QuillstormsRollups::typeMappingDlg->object, b);
    EXPECT_FLOAT_EQ(SpinnerValue(Page(ROLLUP_MAIN), 3043), 7.5f);
    EXPECT_EQ(Text(Page(ROLLUP_MAIN), IDC_MAIN_EMITTER_LABEL), "Box");
    EXPECT_EQ(Text(Page(ROLLUP_EMITTER), IDC_EMITTER_NAME), "Box");
    EXPECT_EQ(Text(Page(ROLLUP_EMITTER), IDC_REFOBJECT_PICK), "Column");
    EXPECT_TRUE(Lines(Page(ROLLUP_EMITTER), IDC_LIGHT_LIST).empty());
    EXPECT_FALSE(Enabled(Page(ROLLUP_EMITTER), IDC_LIGHT_REMOVE));
    EXPECT_EQ(Lines(Page(ROLLUP_TYPE_MAPPING), IDC_INSTANCE_LIST),
              (std::vector<std::string>{"  0 Ground", "255 Column"}));
    // The rules follow the second system's values ("Count" births).
    EXPECT_TRUE(Editable(ROLLUP_MAIN, PID_COUNT));
    EXPECT_FALSE(Editable(ROLLUP_MAIN, PID_RATE));
    // The first system's changes no longer reach the pages.
    a->emitterHolder.SetEmitter(column);
    EXPECT_EQ(Text(Page(ROLLUP_MAIN), IDC_MAIN_EMITTER_LABEL), "Box");
}

TEST_F(Rollups, WithoutAUserInterfaceNoPageIsMade) {
    QuillstormsObject *o = System("Storm");
    ip->SetQuietMode(TRUE);
    Open(o);
    ip->SetQuietMode(FALSE);
    for (int i = 0; i < ROLLUP_COUNT; ++i)
        EXPECT_EQ(Map(i), nullptr) << i;
    EXPECT_EQ(SimpleParticle::editOb, o) << "the host base still knows what it edits";
}

// Each page alone open at the top of the panel, as a picture (looked at); one
// case a page, as each takes a few seconds.
class RollupPictures : public Rollups, public ::testing::WithParamInterface<int> {};

TEST_P(RollupPictures, OfEachPage) {
    const char *files[ROLLUP_COUNT] = {
        "storms_rollup_main.png",     "storms_rollup_emitter.png",  "storms_rollup_distance.png",
        "storms_rollup_type.png",     "storms_rollup_size.png",     "storms_rollup_rotation.png",
        "storms_rollup_fragment.png", "storms_rollup_dynamics.png", "storms_rollup_master.png",
        "storms_rollup_masks.png",    "storms_rollup_loadsave.png"};
    const int i = GetParam();
    QuillstormsObject *o = System("Storm");
    o->emitterHolder.SetEmitter(sphere);
    o->instances.AddObject(box);
    o->instances.AddObject(column);
    o->instances.AddObject(ground);
    o->GetBlock()->SetValue(PID_PARTICLE_TYPES, 0, 2);
    o->GetBlock()->SetValue(PID_ROLLUP_FLAGS, 0, 1 << i);
    Open(o);
    ASSERT_NE(Page(i), nullptr);
    EXPECT_TRUE(IsRollupPanelOpen(Page(i)));
    // Scroll the page to the top of the panel: the pages above it are closed.
    EXPECT_TRUE(SaveWindowPng(GetParent(Page(i)), files[i])) << files[i];
    Close(o);
}

INSTANTIATE_TEST_SUITE_P(Pages, RollupPictures, ::testing::Range(0, int(ROLLUP_COUNT)));
