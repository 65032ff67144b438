// Buttons and previews of the rollup pages pressed and shown through the real
// pages in the command panel: "Update Material" on the Type & Mapping page,
// the three buttons of the "Load & Save" page, and the swatches of the
// "Masks Control" page.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/capture.h"
#include "host/multimtl.h"
#include "host/patternmaps.h"
#include "host/shade.h"
#include "host/stdmat.h"
#include "quillstorms/ui/LoadSaveRollupDlg.h"
#include "resources/quillstorms/LoadSaveResources.h"
#include "support/dialog_answerer.h"
#include "support/temp_path.h"
#include "tests/support/current_folder.h"
#include "tests/quillstorms/RollupFixture.h"
#include "tests/quillstorms/SettingsRegistryLock.h"
#include "tests/support/window_pixels.h"

namespace {

class RollupPages : public RollupScene {};

const int kCountSpinner = 3061;  // "Count" on the first page

MultiMtl *Multi(int subs) {
    MultiMtl *m = NewDefaultMultiMtl();
    m->SetNumSubMtls(subs);
    for (int k = 0; k < subs; ++k)
        m->SetSubMtl(k, NewDefaultStdMat());
    return m;
}

// A map of one colour everywhere.
class SolidMap : public Texmap {
public:
    explicit SolidMap(Color c) : colour(c) {}
    Class_ID ClassID() override { return Class_ID(0x7E5C0231, 1); }
    AColor EvalColor(ShadeContext &) override { return AColor(colour.r, colour.g, colour.b, 1.0f); }
    Color colour;
};

}  // namespace

// The press gives the particle node its generated material: the instance
// objects' materials, then the node's own; a second press rebuilds the
// generated slots in the same material and keeps the node's own after them.
TEST_F(RollupPages, UpdateMaterialGivesTheNodeItsGeneratedMaterial) {
    INode *stormNode = nullptr;
    QuillstormsObject *o = System("Storm", &stormNode);
    MultiMtl *boxMaterial = Multi(2);
    box->SetMtl(boxMaterial);
    StdMat *columnMaterial = NewDefaultStdMat();
    column->SetMtl(columnMaterial);
    StdMat *own = NewDefaultStdMat();
    own->SetName("Own");
    stormNode->SetMtl(own);
    o->instances.AddObject(box);
    o->instances.AddObject(column);
    o->GetBlock()->SetValue(PID_PARTICLE_TYPES, 0, 0);  // the button serves every type
    o->GetBlock()->SetValue(PID_MATERIAL_SOURCE, 0, 1);
    o->GetBlock()->SetValue(PID_ROLLUP_FLAGS, 0, 1 << ROLLUP_TYPE_MAPPING);
    Open(o);
    HWND page = Page(ROLLUP_TYPE_MAPPING);
    ASSERT_TRUE(Enabled(page, IDC_UPDATE_MATERIAL));
    EXPECT_EQ(Text(page, IDC_UPDATE_MATERIAL), "Update Material");

    QuillstormsViewportSetup::MeshAt(o, 0);
    int redraws = ip->RedrawViewsCalls();
    Press(page, IDC_UPDATE_MATERIAL);
    Mtl *m = stormNode->GetMtl();
    ASSERT_TRUE(m && m->IsMultiMtl());
    EXPECT_EQ(m->GetName(), "MULTI_Storm");
    ASSERT_EQ(m->NumSubMtls(), 4);
    EXPECT_EQ(m->GetSubMtl(0), boxMaterial->GetSubMtl(0));
    EXPECT_EQ(m->GetSubMtl(1), boxMaterial->GetSubMtl(1));
    EXPECT_EQ(m->GetSubMtl(2), columnMaterial);
    EXPECT_EQ(m->GetSubMtl(3), own) << "the node's own material after the generated slots";
    EXPECT_EQ(o->viewport.DisplayMesh(), nullptr) << "the display mesh is built again";
    EXPECT_EQ(o->viewport.DisplayMeshTime(), TIME_NegInfinity);
    EXPECT_GT(ip->RedrawViewsCalls(), redraws) << "the answer 2 redraws the viewports";

    StdMat *newer = NewDefaultStdMat();
    column->SetMtl(newer);
    Press(page, IDC_UPDATE_MATERIAL);
    ASSERT_EQ(stormNode->GetMtl(), m) << "the same material";
    ASSERT_EQ(m->NumSubMtls(), 4) << "the generated slots replaced in place";
    EXPECT_EQ(m->GetSubMtl(0), boxMaterial->GetSubMtl(0));
    EXPECT_EQ(m->GetSubMtl(2), newer);
    EXPECT_EQ(m->GetSubMtl(3), own);

    // The lower end of the page, with the button (looked at).
    SendMessageA(GetParent(page), WM_VSCROLL, SB_BOTTOM, 0);
    Pump();
    EXPECT_TRUE(SaveWindowPng(GetParent(page), "storms_rollup_type_bottom.png"));
}

// The page's buttons act on the system being edited (the page was made for
// another one and kept): save writes its block, load brings the file back
// into it and into the open pages, default asks and puts the defaults in
// place; after a load or a reset the pages open as the new block says, and
// the viewports redraw.
TEST_F(RollupPages, TheLoadAndSavePageWorksOnTheEditedSystem) {
    SettingsRegistryLock registry;  // saving and loading store the folder
    CurrentFolder cwd;
    ExtraClasses classes;
    ASSERT_TRUE(classes.AddLibrary());
    std::string path = ProcessTempPath("page.qsa");
    std::remove(path.c_str());
    QuillstormsObject *a = System("StormA");
    QuillstormsObject *b = System("StormB");
    Open(a);
    a->EndEditParams(static_cast<IObjParam *>(ip), 0, b);
    Open(b);
    HWND page = Page(ROLLUP_LOAD_SAVE), main = Page(ROLLUP_MAIN);
    ASSERT_NE(page, nullptr);
    int countA = a->GetBlock()->GetInt(PID_COUNT);
    ASSERT_NE(countA, 1234);

    b->GetBlock()->SetValue(PID_COUNT, 0, 1234);
    b->GetBlock()->SetValue(PID_ROLLUP_FLAGS, 0, (1 << ROLLUP_MAIN) | (1 << ROLLUP_DYNAMICS));
    b->GetBlock()->SetValue(PID_USE_MATERIAL, 0, 1);
    auto *tiles = new Checker;
    tiles->SetName("Tiles");
    b->GetBlock()->SetValue(PID_EMITTER_MAP, 0, static_cast<Texmap *>(tiles));
    b->GetBlock()->SetValue(PID_EMITTER_MAP, 0, 1);  // and on
    {
        DialogAnswerer answers;
        answers.Answer(IDOK, path);
        Press(page, IDC_QSA_SAVE);
        ASSERT_EQ(answers.Dialogs().size(), 1u);
        EXPECT_EQ(answers.Dialogs()[0].caption, "Save Quillstorm-File");
    }
    ASSERT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);

    b->GetBlock()->SetValue(PID_COUNT, 0, 5);
    b->GetBlock()->SetValue(PID_EMITTER_MAP, 0, static_cast<Texmap *>(nullptr));
    HWND emitter = Page(ROLLUP_EMITTER);
    ASSERT_EQ(Text(emitter, IDC_EMITTER_MATERIAL), "None");
    ParameterBlock *before = b->GetBlock();
    int redraws = ip->RedrawViewsCalls();
    {
        DialogAnswerer answers;
        answers.Answer(IDOK, path);
        Press(page, IDC_QSA_LOAD);
        ASSERT_EQ(answers.Dialogs().size(), 1u);
        EXPECT_EQ(answers.Dialogs()[0].caption, "Load Quillstorm-File");
    }
    EXPECT_NE(b->GetBlock(), before) << "the file's block is the system's now";
    EXPECT_EQ(b->GetBlock()->GetInt(PID_COUNT), 1234);
    EXPECT_EQ(a->GetBlock()->GetInt(PID_COUNT), countA) << "the other system is untouched";
    for (int i = 0; i < ROLLUP_COUNT; ++i)
        EXPECT_EQ(Map(i)->getIPBlock(), static_cast<IParamArray *>(b->GetBlock())) << i;
    EXPECT_FLOAT_EQ(SpinnerValue(main, kCountSpinner), 1234.0f);
    Texmap *loadedMap = b->GetBlock()->GetTexmap(PID_EMITTER_MAP);
    ASSERT_NE(loadedMap, nullptr);
    EXPECT_EQ(Text(emitter, IDC_EMITTER_MATERIAL), loadedMap->GetFullName()) << "the loaded block's map";
    for (int i = 0; i < ROLLUP_COUNT; ++i)
        EXPECT_EQ(IsRollupPanelOpen(Page(i)) != FALSE, i == ROLLUP_MAIN || i == ROLLUP_DYNAMICS) << i;
    EXPECT_GT(ip->RedrawViewsCalls(), redraws);

    ParameterBlock *loaded = b->GetBlock();
    {
        DialogAnswerer answers;
        answers.Answer(IDNO);
        Press(page, IDC_QSA_DEFAULT);
        ASSERT_EQ(answers.Dialogs().size(), 1u);
        EXPECT_EQ(answers.Dialogs()[0].text, "Do you really want to reset all Parameters ?");
    }
    EXPECT_EQ(b->GetBlock(), loaded) << "No changes nothing";
    EXPECT_EQ(b->GetBlock()->GetInt(PID_COUNT), 1234);

    // Yes: the defaults everywhere, and the pages open as the fresh block says
    // (only the first).
    GetCommandPanelRollup()->SetPanelOpen(1 + ROLLUP_EMITTER, TRUE);
    redraws = ip->RedrawViewsCalls();
    {
        DialogAnswerer answers;
        answers.Answer(IDYES);
        Press(page, IDC_QSA_DEFAULT);
    }
    ASSERT_NE(b->GetBlock(), loaded);
    EXPECT_EQ(b->GetBlock()->GetInt(PID_COUNT), a->GetBlock()->GetInt(PID_COUNT)) << "the default count";
    EXPECT_FLOAT_EQ(SpinnerValue(main, kCountSpinner), float(countA));
    EXPECT_GT(ip->RedrawViewsCalls(), redraws);
    for (int i = 0; i < ROLLUP_COUNT; ++i)
        EXPECT_EQ(IsRollupPanelOpen(Page(i)) != FALSE, i == ROLLUP_MAIN) << i;
    std::remove(path.c_str());
}

// A map put on a mask shows in its swatch beside the mask's button, and the
// page keeps showing it when it paints again; a mask without a map, and every
// mask while "Use Mask Previews" is off, is black.
TEST_F(RollupPages, TheMaskSwatchesShowTheMasksMaps) {
    const COLORREF kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);
    const int kLifeSwatch = 1165, kSpeedSwatch = 1166, kFragmentSwatch = 1172;
    QuillstormsObject *o = System("Storm");
    ParameterBlock *block = o->GetBlock();
    block->SetValue(PID_ROLLUP_FLAGS, 0, 1 << ROLLUP_MASKS_CONTROL);  // the page at the top of the panel
    block->SetValue(PID_USE_MASK_PREVIEWS, 0, 1);
    Open(o);
    HWND page = Page(ROLLUP_MASKS_CONTROL);
    ASSERT_TRUE(page && IsRollupPanelOpen(page));
    // The inside of a swatch: 2 pixels in at the left and top, 3 at the right and bottom.
    auto inside = [&](int control, COLORREF c) {
        WindowPicture pic = GrabClientArea(GetDlgItem(page, control));
        return Filled(pic, 2, 2, pic.w - 3, pic.h - 3, c);
    };
    EXPECT_TRUE(inside(kLifeSwatch, kBlack)) << "no map yet";

    block->SetValue(PID_LIFE_MASK, 0, new SolidMap(Color(1.0f, 0.0f, 0.0f)));
    block->SetValue(PID_FRAGMENT_MASK, 0, new SolidMap(Color(0.0f, 0.0f, 1.0f)));
    Pump();
    EXPECT_TRUE(inside(kLifeSwatch, kRed));
    EXPECT_TRUE(inside(kFragmentSwatch, kBlue));
    EXPECT_TRUE(inside(kSpeedSwatch, kBlack));
    RedrawWindow(page, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
    EXPECT_TRUE(inside(kLifeSwatch, kRed)) << "painted again from the kept picture";
    EXPECT_TRUE(inside(kFragmentSwatch, kBlue));
    EXPECT_TRUE(SaveWindowPng(GetParent(page), "storms_rollup_masks_swatches.png"));

    block->SetValue(PID_LIFE_MASK, 0, static_cast<Texmap *>(nullptr));
    Pump();
    EXPECT_TRUE(inside(kLifeSwatch, kBlack)) << "the map cleared";
    EXPECT_TRUE(inside(kFragmentSwatch, kBlue));

    block->SetValue(PID_USE_MASK_PREVIEWS, 0, 0);
    Pump();
    EXPECT_TRUE(inside(kFragmentSwatch, kBlack)) << "previews off";
    block->SetValue(PID_USE_MASK_PREVIEWS, 0, 1);
    Pump();
    EXPECT_TRUE(inside(kFragmentSwatch, kBlue)) << "previews on again";
    EXPECT_TRUE(inside(kLifeSwatch, kBlack));

    // The page kept for a second system shows that system's masks.
    QuillstormsObject *second = System("Second");
    second->GetBlock()->SetValue(PID_USE_MASK_PREVIEWS, 0, 1);
    second->GetBlock()->SetValue(PID_LIFE_MASK, 0, new SolidMap(Color(0.0f, 0.0f, 1.0f)));
    o->EndEditParams(static_cast<IObjParam *>(ip), 0, second);
    Open(second);
    ASSERT_EQ(Page(ROLLUP_MASKS_CONTROL), page);
    EXPECT_TRUE(inside(kLifeSwatch, kBlue));
    EXPECT_TRUE(inside(kFragmentSwatch, kBlack));
}
