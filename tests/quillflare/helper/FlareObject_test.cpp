// The cluster helper: the order it keeps in its two distance pairs, the
// renderers it keeps in the scene for its "Render Mode", its render flag,
// its scene-file chunk and the conversion of an older look block after a
// scene load, and its copy.
#include <cstdio>
#include <vector>

#include "support/temp_path.h"
#include "tests/quillflare/FlareFixture.h"
#include "host/control.h"
#include "host/debug.h"
#include "host/geomobject.h"
#include "quillflare/render/FlareAtmos.h"
#include "quillflare/render/FlareDialogLink.h"
#include "quillflare/render/FlareEffect.h"
#include "quillflare/render/FlareRenderGlobals.h"
#include "quillflare/render/GBufferCapture.h"
#include "quillflare/render/SceneLists.h"
#include "vantor/core/Bits.h"
#include "vantor/core/LegacyParamBlock.h"
#include "vantor/interface/FilterManager.h"

namespace {

// A render dialog that records what the renderers ask of it.
class RecordingDialog : public FlareClusterDialog {
public:
    Class_ID ClassID() override { return Class_ID(0x7E30, 1); }
    void SetThing(ReferenceTarget *) override {}
    ReferenceTarget *GetThing() override { return nullptr; }
    // Does nothing, because the tests keep their dialogs as local variables, which must not be
    // deleted through this call.
    void DeleteThis() override {}
    // The three lists take every call as it comes, without filtering, so a notice sent twice shows
    // up as a second entry and fails the comparison.
    void AddClusterNode(INode *node) override { added.push_back(node); }
    void RemoveClusterNode(INode *node, int update) override { removed.push_back(node); }
    void ShowClusterNode(INode *node) override { shown.push_back(node); }
    std::vector<INode *> added, removed, shown;
};

class FlareObjectTest : public FlareScene {};

// The value written is kept as it is, and its partner gives way, by one unit past it: near 250
// pushes far to 251, far 10 pulls near to 9. Equal values count as out of order.
TEST_F(FlareObjectTest, TheDistancePairsStayOrdered) {
    struct Case {
        const char *what;
        int changed, other;
        float nearValue, farValue;  // before the change
        float value;                // written to changed
        float expectOther;
    } cases[] = {
        {"near above far moves far", PID_NEAR_DISTANCE, PID_FAR_DISTANCE, 20, 200, 250, 251},
        {"far below near moves near", PID_FAR_DISTANCE, PID_NEAR_DISTANCE, 20, 200, 10, 9},
        {"equal counts as out of order (near)", PID_NEAR_DISTANCE, PID_FAR_DISTANCE, 20, 200, 200, 201},
        {"equal counts as out of order (far)", PID_FAR_DISTANCE, PID_NEAR_DISTANCE, 20, 200, 20, 19},
        {"in order leaves the other", PID_NEAR_DISTANCE, PID_FAR_DISTANCE, 20, 200, 50, 200},
        {"radial near above far", PID_NEAR_RADIAL, PID_FAR_RADIAL, 30, 60, 80, 81},
        {"radial far below near", PID_FAR_RADIAL, PID_NEAR_RADIAL, 30, 60, 5, 4},
    };
    for (const Case &c : cases) {
        // A new helper for each case, so the pair starts at its defaults. The two asserts below
        // confirm that nearValue and farValue describe them.
        ParameterBlock *look = AddHelper()->GetLookBlock();
        bool radial = c.changed == PID_NEAR_RADIAL || c.changed == PID_FAR_RADIAL;
        int nearPid = radial ? PID_NEAR_RADIAL : PID_NEAR_DISTANCE, farPid = radial ? PID_FAR_RADIAL : PID_FAR_DISTANCE;
        ASSERT_FLOAT_EQ(look->GetFloat(nearPid, 0), c.nearValue) << c.what;
        ASSERT_FLOAT_EQ(look->GetFloat(farPid, 0), c.farValue) << c.what;
        // The correction takes place within this call; no update or redraw is needed before the
        // partner is read.
        look->SetValue(c.changed, 0, c.value);
        EXPECT_FLOAT_EQ(look->GetFloat(c.changed, 0), c.value) << c.what;
        EXPECT_FLOAT_EQ(look->GetFloat(c.other, 0), c.expectOther) << c.what;
        // The other pair is not touched.
        EXPECT_FLOAT_EQ(look->GetFloat(radial ? PID_FAR_DISTANCE : PID_FAR_RADIAL, 0), radial ? 200.0f : 60.0f);
    }
}

// A scene file may give the helper any class as its reference: the helper
// keeps the look it has (a loaded one saves the same look again), and the
// refused object is not held. A block of an older kind is held (the load
// converts it into the look) and a clone copies it as it is.
TEST_F(FlareObjectTest, AReferenceThatIsNoBlockIsRefusedAndTheLookStays) {
    INode *node = nullptr;
    FlareObject *helper = AddHelper(&node);
    ParameterBlock *look = helper->GetLookBlock();
    ASSERT_NE(look, nullptr);
    look->SetValue(PID_INTENSITY, 0, 3.5f);
    // A controller is not a parameter block of any kind. The call still reports success, so a
    // caller that checks the result sees no error, although nothing was replaced.
    Control *ctrl = NewDefaultFloatController();
    ASSERT_EQ(helper->ReplaceReference(0, ctrl), REF_SUCCEED);
    EXPECT_EQ(helper->GetReference(0), look);
    EXPECT_EQ(helper->GetLookBlock(), look);
    // The dependency is checked from both sides: the look still knows the helper, and the
    // controller never came to.
    EXPECT_TRUE(look->HasDependent(helper));
    EXPECT_FALSE(ctrl->HasDependent(helper));
    EXPECT_FLOAT_EQ(helper->GetLookBlock()->GetFloat(PID_INTENSITY, 0), 3.5f);
    // The helper did not take the controller, so the test has to dispose of it.
    ctrl->DeleteThis();

    // The older block is visible through GetReference but not through GetLookBlock, which yields
    // null for it. Code that reads the look must therefore cope with null even while a reference
    // is held.
    ParamBlock *older = new ParamBlock;
    ASSERT_EQ(helper->ReplaceReference(0, older), REF_SUCCEED);
    EXPECT_EQ(helper->GetReference(0), older);
    EXPECT_EQ(helper->GetLookBlock(), nullptr);
    // Without a look there is no shadow switch to read, and the basic channels are the answer.
    EXPECT_EQ(helper->GBufferChannels(), DWORD(FLARE_GBUFFER_BASIC));
    DefaultRemapDir remap;
    auto *copy = static_cast<FlareObject *>(helper->Clone(remap));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->GetReference(0), nullptr);
    // A block of its own but of the same old class: cloning copies it and does not convert it.
    EXPECT_NE(copy->GetReference(0), older);
    EXPECT_EQ(copy->GetReference(0)->ClassID(), OLDPARAMBLOCK_CLASS_ID);
    EXPECT_EQ(copy->GetLookBlock(), nullptr);
    copy->DeleteThis();
    helper->ReplaceReference(0, nullptr);
    EXPECT_EQ(helper->GetLookBlock(), nullptr) << "no block is taken as no block";
}

// Creating a helper, with or without the extra argument of 1, puts no renderer in the scene. That
// is left to UpdateRenderers, a change of mode and RenderBegin.
TEST_F(FlareObjectTest, MakingAHelperChangesNothingInTheScene) {
    AddHelper();
    auto *loaded = static_cast<FlareObject *>(CreateInstance(HELPER_CLASS_ID, FLAREOBJECT_CLASS_ID, 1));
    EXPECT_EQ(GetCOREInterface()->NumEffects(), 0);
    EXPECT_EQ(GetCOREInterface()->NumAtmospheric(), 0);
    loaded->DeleteThis();
}

TEST_F(FlareObjectTest, TheRenderModeKeepsExactlyTheRenderersTheHelpersAskFor) {
    INode *nodeA = nullptr, *nodeB = nullptr;
    FlareObject *a = AddHelper(&nodeA);
    // Creation added nothing, so the first renderer needs this explicit call. A new helper is in
    // atmospheric mode.
    a->UpdateRenderers(0);
    EXPECT_EQ(Atmospherics(), 1);
    EXPECT_EQ(Effects(), 0);

    // The only helper changes to the render effect: the atmospheric goes.
    a->GetLookBlock()->SetValue(PID_RENDER_MODE, 0, FLARE_MODE_EFFECT);
    EXPECT_EQ(Effects(), 1);
    EXPECT_EQ(Atmospherics(), 0);

    // A second helper in the other mode: both stay, and again after an update.
    FlareObject *b = AddHelper(&nodeB);
    b->UpdateRenderers(0);
    EXPECT_EQ(Effects(), 1);
    EXPECT_EQ(Atmospherics(), 1);
    // A repeated update adds no second renderer of a kind that is present, and it keeps the
    // atmospheric that only the other helper needs.
    a->UpdateRenderers(0);
    EXPECT_EQ(Effects(), 1);
    EXPECT_EQ(Atmospherics(), 1);

    // Both in atmospheric mode: the effect goes.
    a->GetLookBlock()->SetValue(PID_RENDER_MODE, 0, FLARE_MODE_ATMOSPHERIC);
    EXPECT_EQ(Effects(), 0);
    EXPECT_EQ(Atmospherics(), 1);
}

TEST_F(FlareObjectTest, AChangeOfModeMovesTheHelperBetweenTheRenderersDialogs) {
    INode *node = nullptr;
    FlareObject *a = AddHelper(&node);
    INode *otherNode = nullptr;
    // This helper puts the effect in the scene now and keeps it there when the first one leaves,
    // so the dialog set on it below stays attached throughout.
    AddHelper(&otherNode)->GetLookBlock()->SetValue(PID_RENDER_MODE, 0, FLARE_MODE_EFFECT);
    // A third helper keeps the atmospheric in the scene.
    AddHelper();
    auto *effect = static_cast<FlareEffect *>(FindEffectByID(FLAREEFFECT_CLASS_ID, 0));
    // Setting a mode on the second helper was not done for the atmospheric kind, so this call
    // makes sure that renderer exists before it is looked up.
    a->UpdateRenderers(0);
    auto *atmos = static_cast<FlareAtmos *>(FindAtmosphericByID(FLAREATMOS_CLASS_ID, 0));
    ASSERT_TRUE(effect && atmos);
    RecordingDialog effectDialog, atmosDialog;
    effect->SetDlgThing(&effectDialog);
    atmos->SetDlgThing(&atmosDialog);

    a->GetLookBlock()->SetValue(PID_RENDER_MODE, 0, FLARE_MODE_EFFECT);
    // One change of mode sends exactly one notice to each side, naming the helper's node: added at
    // the renderer it joins, removed at the one it leaves.
    EXPECT_EQ(effectDialog.added, std::vector<INode *>{node});
    EXPECT_EQ(atmosDialog.removed, std::vector<INode *>{node});
    a->GetLookBlock()->SetValue(PID_RENDER_MODE, 0, FLARE_MODE_ATMOSPHERIC);
    EXPECT_EQ(effectDialog.removed, std::vector<INode *>{node});
    EXPECT_EQ(atmosDialog.added, std::vector<INode *>{node});
    // A request to edit a helper's node reaches the dialog as ShowClusterNode.
    effect->EditGizmo(node);
    EXPECT_EQ(effectDialog.shown, std::vector<INode *>{node});

    // A closed dialog is told nothing.
    effect->SetDlgThing(nullptr);
    atmos->SetDlgThing(nullptr);
    // The same change as the first one above, but with no dialog attached: the counts stay at the
    // one entry each already had.
    a->GetLookBlock()->SetValue(PID_RENDER_MODE, 0, FLARE_MODE_EFFECT);
    effect->EditGizmo(node);
    EXPECT_EQ(effectDialog.added.size(), 1u);
    EXPECT_EQ(atmosDialog.removed.size(), 1u);
    EXPECT_EQ(effectDialog.shown.size(), 1u);
}

TEST_F(FlareObjectTest, RenderBeginMarksTheHelperAndAddsItsRendererOnly) {
    FlareObject *a = AddHelper();
    // The request is state outside the scene, so it is cleared first; otherwise the check below
    // could pass on one left from before.
    ClearGBufferCaptureRequest();
    // A new helper: mode 0 and on, so the atmospheric is put in.
    EXPECT_EQ(a->GetLookBlock()->GetInt(PID_USE_NIMBREL, 0), 1);
    EXPECT_EQ(a->RenderBegin(0), 1);
    // The flag lasts from RenderBegin to RenderEnd, so the two calls have to be paired.
    EXPECT_TRUE(a->TestAFlag(A_RENDER));
    EXPECT_TRUE(IsGBufferCaptureRequested());
    EXPECT_EQ(Atmospherics(), 1);
    EXPECT_EQ(a->RenderEnd(0), 1);
    EXPECT_FALSE(a->TestAFlag(A_RENDER));
    // Renderers of the other kind stay.
    AddEffectByID(FLAREEFFECT_CLASS_ID);
    // No helper asks for the effect, yet it stays. RenderBegin adds what is missing and removes
    // nothing, unlike UpdateRenderers.
    a->RenderBegin(0);
    EXPECT_EQ(Effects(), 1);
    EXPECT_EQ(Atmospherics(), 1);
    a->RenderEnd(0);
}

TEST_F(FlareObjectTest, TheGBufferChannelsFollowCastShadows) {
    FlareObject *a = AddHelper();
    // Casting shadows adds the bits 0x110 to the basic set: 0xC1 | 0x110 = 0x1D1.
    EXPECT_EQ(a->GBufferChannels(), DWORD(0xC1));
    a->GetLookBlock()->SetValue(PID_CAST_SHADOWS, 0, 1);
    EXPECT_EQ(a->GBufferChannels(), DWORD(0x1D1));
    // The render effect asks every helper of the scene, when it renders clusters at all.
    FlareEffect effect;
    // The second helper casts no shadows and needs 0xC1 only. The effect must still answer with
    // the larger set, whichever helper it asks last.
    AddHelper();
    EXPECT_EQ(effect.GBufferChannelsRequired(0), DWORD(0x1D1));
    // With rendering of objects off and hidden ones off by default, no cluster is rendered and no
    // channel is needed. Turning on either switch brings the full set back.
    effect.GetRenderGlobals()->SetValue(PID_RENDER_OBJECTS, 0, 0);
    EXPECT_EQ(effect.GBufferChannelsRequired(0), DWORD(0));
    effect.GetRenderGlobals()->SetValue(PID_RENDER_HIDDEN, 0, 1);
    EXPECT_EQ(effect.GBufferChannelsRequired(0), DWORD(0x1D1));
}

TEST_F(FlareObjectTest, TheRenderersBlockStartsAtItsDefaultsAndAReplacementGetsThemFirst) {
    FlareAtmos atmos;
    ParameterBlock *g = atmos.GetRenderGlobals();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetVersion(), DWORD(FLARE_GLOBALS_VERSION));
    // Pairs of parameter and default value, in a block nobody has written to.
    const int expected[][2] = {
        {PID_RENDER_OBJECTS, 1}, {PID_RENDER_HIDDEN, 0}, {PID_AFFECT_ALPHA, 1}, {PID_AFFECT_Z, 0}};
    for (auto &e : expected)
        EXPECT_EQ(g->GetInt(e[0], 0), e[1]) << "pid " << e[0];
    // The notice carries the replacement block as its part ID. The renderer fills that block with
    // defaults and answers REF_STOP, so values copied from the old block afterwards can overwrite
    // them.
    ParameterBlock *fresh = CreateParameterBlock(0, GetFlareGlobalsTable(), FLARE_GLOBALS_VERSION);
    PartID part = reinterpret_cast<PartID>(fresh);
    EXPECT_EQ(atmos.NotifyRefChanged(FOREVER, g, part, REFMSG_BLOCK_REPLACED), REF_STOP);
    EXPECT_EQ(fresh->GetInt(PID_RENDER_OBJECTS, 0), 1);
    EXPECT_EQ(fresh->GetInt(PID_AFFECT_ALPHA, 0), 1);
    // Only the notice was sent and no reference was changed, so the test still owns this block.
    DestroyParameterBlock(fresh);
}

TEST_F(FlareObjectTest, TheRollupMaskComesBackFromASceneFile) {
    INode *node = nullptr;
    FlareObject *a = AddHelper(&node);
    EXPECT_EQ(a->GetRollupMask(), 0x41u);
    // Differs from the default 0x41 and has the top bit set, so all 32 bits must survive the file.
    a->SetRollupMask(0x8000002Cu);
    a->GetLookBlock()->SetValue(PID_PARTICLE_RADIUS, 0, 33.0f);
    node->SetName("Cluster");
    std::string path = ProcessTempPath("flare_helper.qsc");
    ASSERT_TRUE(GetCOREInterface()->SaveToFile(path.c_str()));
    // Empties the scene, after which the old node and helper pointers must not be used. The loaded
    // node is found by its name instead.
    GetCOREInterface()->ResetScene();
    ASSERT_TRUE(GetCOREInterface()->LoadFromFile(path.c_str()));
    // Removed straight after loading, before the remaining checks, so a failure among them leaves
    // no file behind.
    std::remove(path.c_str());
    INode *back = GetCOREInterface()->GetINodeByName("Cluster");
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetObjectRef()->ClassID(), FLAREOBJECT_CLASS_ID);
    auto *loaded = static_cast<FlareObject *>(back->GetObjectRef());
    EXPECT_EQ(loaded->GetRollupMask(), 0x8000002Cu);
    ASSERT_NE(loaded->GetLookBlock(), nullptr);
    EXPECT_FLOAT_EQ(loaded->GetLookBlock()->GetFloat(PID_PARTICLE_RADIUS, 0), 33.0f);
    EXPECT_EQ(loaded->GetLookBlock()->GetVersion(), DWORD(FLARE_BLOCK_VERSION));
}

// An older look: version 18, whose globals held only the radius and the mode.
ParameterDesc oldGlobals[] = {
    ParameterDesc(0, PID_PARTICLE_RADIUS, 1, "Particle Radius", ftoi(0.0f), ftoi(1e30f)),
    ParameterDesc(1, PID_RENDER_MODE, 0, "Render Mode", 0, 1),
    ParameterDesc(-1, 0, 0, nullptr, 0, 0),
};
// The old block has this one group, and both tables end at the entry with index -1. Everything
// else the current look holds can therefore come from the defaults only.
ParameterDesc oldGroups[] = {
    ParameterDesc(7, PID_GLOBALS, 0, "Globals", 0, 18, oldGlobals),
    ParameterDesc(-1, 0, 0, nullptr, 0, 0),
};

TEST_F(FlareObjectTest, AnOlderLookIsConvertedAfterASceneLoadKeepingItsValuesOverTheDefaults) {
    INode *node = nullptr;
    FlareObject *a = AddHelper(&node);
    node->SetName("Old");
    ParameterBlock *old = CreateParameterBlock(0, oldGroups, 18);
    old->SetValue(PID_PARTICLE_RADIUS, 0, 42.0f);
    old->SetValue(PID_RENDER_MODE, 0, FLARE_MODE_EFFECT);
    // The helper now holds a version 18 block, and saving writes it out as such. Loading that file
    // is what leads to the conversion.
    a->ReplaceReference(0, old);
    std::string path = ProcessTempPath("flare_old.qsc");
    ASSERT_TRUE(GetCOREInterface()->SaveToFile(path.c_str()));
    GetCOREInterface()->ResetScene();
    ASSERT_TRUE(GetCOREInterface()->LoadFromFile(path.c_str()));
    std::remove(path.c_str());
    INode *back = GetCOREInterface()->GetINodeByName("Old");
    ASSERT_NE(back, nullptr);
    ParameterBlock *look = static_cast<FlareObject *>(back->GetObjectRef())->GetLookBlock();
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->GetVersion(), DWORD(FLARE_BLOCK_VERSION));
    EXPECT_FLOAT_EQ(look->GetFloat(PID_PARTICLE_RADIUS, 0), 42.0f);
    // The effect mode is not the default, so it can only have come from the old block. The same
    // holds for the radius of 42 written above.
    EXPECT_EQ(look->GetInt(PID_RENDER_MODE, 0), FLARE_MODE_EFFECT);
    // What the old block lacked is at its default.
    EXPECT_FLOAT_EQ(look->GetFloat(PID_DETAIL, 0), 4.0f);
    EXPECT_EQ(look->GetInt(PID_RECEIVE_SHADOWS, 0), 1);
    EXPECT_EQ(look->GetInt(PID_USE_NIMBREL, 0), 1);
    EXPECT_FLOAT_EQ(look->GetFloat(PID_FAR_DISTANCE, 0), 200.0f);
}

TEST_F(FlareObjectTest, ACloneCopiesTheLookButNotTheMask) {
    FlareObject *a = AddHelper();
    a->SetRollupMask(0x7);
    a->GetLookBlock()->SetValue(PID_INTENSITY, 0, 3.5f);
    DefaultRemapDir remap;
    auto *copy = static_cast<FlareObject *>(a->Clone(remap));
    ASSERT_NE(copy, nullptr);
    // The mask belongs to the helper and not to its look, so the copy starts at 0x41 like any new
    // helper.
    EXPECT_EQ(copy->GetRollupMask(), 0x41u);
    ASSERT_NE(copy->GetLookBlock(), nullptr);
    EXPECT_NE(copy->GetLookBlock(), a->GetLookBlock());
    EXPECT_FLOAT_EQ(copy->GetLookBlock()->GetFloat(PID_INTENSITY, 0), 3.5f);
    // The copy's look is its own.
    copy->GetLookBlock()->SetValue(PID_INTENSITY, 0, 1.0f);
    EXPECT_FLOAT_EQ(a->GetLookBlock()->GetFloat(PID_INTENSITY, 0), 3.5f);
    // Neither the copying nor the writes to the look have put a renderer in the scene.
    EXPECT_EQ(GetCOREInterface()->NumEffects() + GetCOREInterface()->NumAtmospheric(), 0);
    // No node refers to the copy, so the test disposes of it itself.
    copy->DeleteThis();
}

TEST_F(FlareObjectTest, IdentityAndHousekeeping) {
    FlareObject *a = AddHelper();
    EXPECT_EQ(a->GetClassName(), "Quillflare");
    EXPECT_STREQ(a->GetObjectName(), "Nimbrel");
    EXPECT_EQ(a->SuperClassID(), SClass_ID(HELPER_CLASS_ID));
    EXPECT_EQ(a->IsRenderable(), 0);
    std::string name;
    a->InitNodeName(name);
    EXPECT_EQ(name, "Quillflare");
    EXPECT_EQ(a->NumSubs(), 1);
    // The index is ignored: 7 is beyond the single sub-animation reported above and still yields
    // the look.
    for (int i : {0, 1, 7})
        EXPECT_EQ(a->SubAnim(i), a->GetLookBlock()) << i;
    EXPECT_EQ(a->SubAnimName(0), "ParameterBlock");
    EXPECT_EQ(a->GetReference(1), nullptr);
    EXPECT_EQ(a->Eval(0).obj, a);

    // Empties the record of asserts, so the single one found below must come from the conversion.
    ClearDebugRecords();
    EXPECT_EQ(a->ConvertToType(0, TRIOBJ_CLASS_ID), nullptr);
    std::vector<AssertRecord> asserts = RecordedAsserts();
    ASSERT_EQ(asserts.size(), 1u);
    // Line and file are compared as literal values, so the helper has to report exactly these
    // whatever its source looks like.
    EXPECT_EQ(asserts[0].line, 301);
    EXPECT_EQ(asserts[0].file, "FlareObject");
    EXPECT_EQ(a->CanConvertToType(TRIOBJ_CLASS_ID), 0);

    // The image filter is registered once, however many helpers there are.
    FilterParameterManager *fm = GetFilterParameterManager();
    // Counted while a helper already exists, so the filter is in the list. One more helper must
    // leave the count alone, and registering by hand returns 0.
    int registered = fm->NumRegisteredFilter();
    AddHelper();
    EXPECT_EQ(fm->NumRegisteredFilter(), registered);
    EXPECT_EQ(fm->RegisterFilter(FLAREFILTER_CLASS_ID), 0);

    // While kept alive, DeleteThis leaves the helper.
    auto *kept = static_cast<FlareObject *>(CreateInstance(HELPER_CLASS_ID, FLAREOBJECT_CLASS_ID));
    kept->SetKeepAlive(1);
    kept->DeleteThis();
    // A call on the object after DeleteThis shows that it is still alive. The keep-alive mark is
    // then taken off so that the second DeleteThis can free it.
    EXPECT_EQ(kept->GetClassName(), "Quillflare");
    kept->SetKeepAlive(0);
    kept->DeleteThis();
}

TEST_F(FlareObjectTest, TheImageFilterTheManagerMakesPassesTheImageThrough) {
    FilterParameterManager *fm = GetFilterParameterManager();
    // Creating a helper is what registers the filter, so one must exist before the manager is
    // searched.
    AddHelper();
    int index = -1;
    // The manager hands out filters by index, so each one is made, asked for its name and deleted
    // again. A null result is passed over, and deleting null does nothing.
    for (int i = 0; i < fm->NumRegisteredFilter(); ++i) {
        NewImageFilter *f = fm->CreateFilter(i);
        if (f && std::string(f->GetName()) == "Quillflare")
            index = i;
        delete f;
    }
    ASSERT_GE(index, 0);
    NewImageFilter *filter = fm->CreateFilter(index);
    ASSERT_NE(filter, nullptr);
    filter->BeginRender(0, 0);
    // A null image is enough here: the filter reports that it is done without needing one.
    EXPECT_EQ(filter->Execute(0, nullptr), FILTER_DONE);
    filter->EndRender(0);
    // The manager gives the filter to its caller, who has to delete it once EndRender has closed
    // the render.
    delete filter;
}

}  // namespace
