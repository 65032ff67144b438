// How the particle object reacts to a change of each parameter: which caches
// it drops, whether the simulation restarts, whether it tells the scene and
// redraws, and which values it writes itself.
#include <set>
#include <string>
#include <vector>

#include "support/dialog_controls.h"
#include "tests/quillstorms/ParticleFixture.h"

namespace {

// One bit for each stage, so that several emptied stages fit in one int and compare at once with
// what EmptyStages() returns.
#define S(stage) (1 << (stage))
// Samples and geometry are expected to empty together wherever the sampling itself changes.
const int kSamples = S(STAGE_SAMPLES) | S(STAGE_GEOMETRY);

// What the object was set up with before the change.
struct Before {
    // In the cases below 3 shows ticks, 4 meshes and 5 boxes. Ticks are the starting point because
    // a type or mapping change then has no display mesh to drop.
    int displayType = 3;
    // The mask the preview shows. A change of one mask's input drops the preview only while that
    // mask is the one shown: pid 93 does so with 6 here but not with 0.
    int previewMask = 0;
    bool masksPresent = false;
    // Direction mask changes matter only when this is 8, the mask mode.
    int emitDirection = 0;
};
Before Display(int type) {
    Before s;
    s.displayType = type;
    return s;
}
Before Preview(int mask) {
    Before s;
    s.previewMask = mask;
    return s;
}
// Marks a map as present in the five masks that have a flag, with the given one previewed. The
// gradient cases need this, since a gradient without a map is expected to change nothing.
Before MasksPresent(int mask) {
    Before s;
    s.previewMask = mask;
    s.masksPresent = true;
    return s;
}
Before EmitDirection(int mode) {
    Before s;
    s.emitDirection = mode;
    return s;
}

// What a change did.
struct Reaction {
    int stages;    // emptied stages
    bool restart;  // the simulation valid flag cleared
    bool display;  // the display mesh dropped
    bool preview;  // the mask preview dropped
    bool rest;     // the rest mesh's validity emptied
    int notices;   // change notifications of the object
    bool redraw;
};
bool operator==(const Reaction &a, const Reaction &b) {
    return a.stages == b.stages && a.restart == b.restart && a.display == b.display && a.preview == b.preview &&
           a.rest == b.rest && a.notices == b.notices && a.redraw == b.redraw;
}
// Lets a failed comparison print both reactions in readable form. The stages are in hex to show
// their bits, and the stream goes back to decimal because the setting would otherwise last for the
// numbers after it.
std::ostream &operator<<(std::ostream &o, const Reaction &r) {
    return o << "{stages 0x" << std::hex << r.stages << std::dec << ", restart " << r.restart << ", display "
             << r.display << ", preview " << r.preview << ", rest " << r.rest << ", notices " << r.notices
             << ", redraw " << r.redraw << "}";
}

// Positions are stages, restart, display, preview, rest, notices, redraw. This one differs from
// kNothing in the last alone: the views are redrawn but the scene is not told.
const Reaction kRedrawOnly = {0, false, false, false, false, 0, true};
const Reaction kNothing = {0, false, false, false, false, 0, false};
const Reaction kRestart = {0, true, false, false, false, 1, true};
const Reaction kDisplay = {0, false, true, false, false, 1, true};
const Reaction kNotice = {0, false, false, false, false, 1, true};
const Reaction kPreviewNotice = {0, false, false, true, false, 1, true};
// Emptying a sampling stage goes with a restart, one notice and a redraw, and leaves the display
// mesh and the rest mesh alone. What varies is the stages and whether the preview goes too.
Reaction Drop(int stages, bool preview) {
    return {stages, true, false, preview, false, 1, true};
}

struct Case {
    std::vector<int> pids;
    Before setup;
    Reaction expected;
    const char *what;
};

// Appends lo to hi, both included, to its own copy of the list and returns it, so calls can be
// chained: 61 to 68 adds eight pids.
std::vector<int> Range(std::vector<int> pids, int lo, int hi) {
    for (int p = lo; p <= hi; ++p)
        pids.push_back(p);
    return pids;
}

// Pids that restart the simulation and empty no cache. The 18 listed singly and the 49 from the
// ranges make 67, each run through React by the first case.
std::vector<int> RestartPids() {
    std::vector<int> p = {51, 53, 54, 57, 59, 71, 96, 110, 111, 120, 121, 143, 149, 151, 152, 169, 172, 173};
    p = Range(p, 61, 68);
    p = Range(p, 76, 79);
    p = Range(p, 102, 104);
    p = Range(p, 132, 140);
    p = Range(p, 144, 146);
    p = Range(p, 154, 164);
    p = Range(p, 175, 180);
    return Range(p, 187, 191);
}

// These drop the display mesh for meshes and boxes alike. Pid 131 is kept apart because it does so
// for meshes but not for boxes.
const std::vector<int> kTypePids = {60, 118, 123, 125, 126, 127, 128, 129, 130, 165};

}  // namespace

class Changes : public ParticleTest {
protected:
    // Measures one change message on its own. The block's value is not written, so the result
    // shows what the object does on the message, not what a new value would cause. The object is
    // shared by the cases of a test, so its whole setup is written again on each call.
    Reaction React(int pid, const Before &s) {
        QuillstormsViewportSetup::DisplayType(obj, s.displayType);
        QuillstormsViewportSetup::PreviewMask(obj, s.previewMask);
        // Written even when false, or a map marked present for an earlier case would still count
        // in this one.
        for (int m : {MASK_LIFE, MASK_SPEED, MASK_SIZE, MASK_DISTANCE, MASK_INSTANCE})
            EmitterSamplerSetup::MaskPresent(obj, m, s.masksPresent);
        EmitterSamplerSetup::EmitDirection(obj, s.emitDirection);
        // Has to come after the setup and before the message: what is found empty afterwards was
        // then emptied by the message.
        FillCaches();
        int redraws = Redraws();
        // What the block tells its owner when a value, a map or a controller of pid changed.
        block()->NotifyDependents(FOREVER, PartID(pid), REFMSG_CHANGE);
        // Listed in the order of Reaction's fields. The notices are taken as they stand, so a
        // count left over from an earlier case would fail the comparison, while redraws are judged
        // against the number read before the message.
        return {EmptyStages(),
                !obj->valid,
                obj->viewport.DisplayMesh() == nullptr,
                obj->viewport.PreviewValidity().Empty(),
                obj->renderBuilder.RestValidity().Empty(),
                listener->changes,
                Redraws() > redraws};
    }
};

// Each row gives the pids that react alike under one setup. A pid whose reaction depends on the
// setup appears in several rows: 98 empties the life mask stage with a map present and does
// nothing without one.
TEST_F(Changes, EachParameterDropsWhatDependsOnIt) {
    const Case cases[] = {
        {RestartPids(), Before(), kRestart, "timing, birth, speed, spin and dynamics restart the simulation"},
        {kTypePids, Display(3), kNothing, "particle type and mapping with ticks shown"},
        {kTypePids, Display(4), kDisplay, "particle type and mapping with meshes shown"},
        {kTypePids, Display(5), kDisplay, "particle type and mapping with boxes shown"},
        {{131}, Display(4), kDisplay, "material source with meshes shown"},
        {{131}, Display(5), kNothing, "material source with boxes shown"},
        {{55}, Display(3), kDisplay, "the display type"},
        {{122, 124}, Before(), kNothing, "render coarseness and its automatic switch"},
        {{80, 81, 82, 83, 84, 87, 88, 108, 109}, Before(), Drop(kSamples, true), "face selection and grid"},
        {{93, 105}, Preview(6), Drop(S(STAGE_MATERIAL), true), "emitter material, previewed"},
        {{93, 105}, Preview(0), Drop(S(STAGE_MATERIAL), false), "emitter material, another preview"},
        {{85, 90, 91, 92}, Preview(6), Drop(S(STAGE_COLOR_TEST), false), "colour test"},
        {{94, 174}, Preview(5), Drop(S(STAGE_LIGHTS), false), "the two light switches"},
        {{95, 97}, Preview(7), Drop(S(STAGE_DIRECTION), true), "emit direction and angle"},
        {{106, 107}, EmitDirection(8), Drop(S(STAGE_DIRECTION), false), "direction mask in mask mode"},
        {{106, 107}, EmitDirection(0), kNothing, "direction mask in another mode"},
        {{99}, Preview(0), Drop(S(STAGE_LIFE_MASK), true), "life mask"},
        {{98}, MasksPresent(1), Drop(S(STAGE_LIFE_MASK), false), "life mask gradient over a map"},
        {{98}, Preview(0), kNothing, "life mask gradient without a map"},
        {{101}, Preview(1), Drop(S(STAGE_SPEED_MASK), true), "speed mask"},
        {{100}, MasksPresent(1), Drop(S(STAGE_SPEED_MASK), true), "speed mask gradient over a map"},
        {{100}, Preview(1), kNothing, "speed mask gradient without a map"},
        {{141}, Preview(2), Drop(S(STAGE_SIZE_MASK), true), "size mask"},
        {{142}, MasksPresent(0), Drop(S(STAGE_SIZE_MASK), false), "size mask gradient over a map"},
        {{142}, Preview(2), kNothing, "size mask gradient without a map"},
        {{147}, Preview(3), Drop(S(STAGE_DISTANCE_MASK), true), "distance mask"},
        {{148}, MasksPresent(3), Drop(S(STAGE_DISTANCE_MASK), true), "distance mask gradient over a map"},
        {{148}, Preview(3), kNothing, "distance mask gradient without a map"},
        {{167, 168}, Preview(4), Drop(S(STAGE_INSTANCE_MASK), true), "instance mask and its gradient"},
        {{166}, MasksPresent(0), Drop(S(STAGE_INSTANCE_MASK), false), "instance variation over a map"},
        {{166}, Preview(4), kNothing, "instance variation without a map"},
        {{170, 171}, Preview(5), Drop(S(STAGE_FRAGMENT_MASK) | S(STAGE_LIGHTS), true), "fragmentation mask"},
        {{181, 182, 183, 184, 185}, Before(), {0, false, true, false, true, 1, true}, "rest mesh"},
        {{50, 113, 114, 115, 117, 153}, Before(), kPreviewNotice, "mask preview settings"},
        {{116, 89}, Before(), kNotice, "self-illumination and the emitter icon"},
        {{58, 69, 70, 72, 75, 119, 186, 40, 200}, Before(), kRedrawOnly, "everything else"},
    };
    // Every pid goes through React separately, so one that drops too little cannot hide behind its
    // neighbour in the same row.
    for (const Case &c : cases)
        for (int pid : c.pids)
            EXPECT_EQ(React(pid, c.setup), c.expected) << c.what << ", pid " << pid;
}

// Every row of the catalogue has its own row among the change reactions, and
// no other pid has one: a parameter added without a reaction shows here.
TEST(ChangeReactions, EveryCatalogueRowHasOneReaction) {
    // The set merges repeated pids, so the size check below counts distinct ones. The walk takes
    // each group's nested rows, and both levels end at a type of -1.
    std::set<int> catalogued;
    for (const ParameterDesc *g = QuillstormsParamDescs; g->type != -1; ++g)
        for (const ParameterDesc *row = g->nested; row->type != -1; ++row) {
            catalogued.insert(row->pid);
            EXPECT_EQ(QuillstormsObject::ReactionRows(row->pid), 1) << row->name << ", pid " << row->pid;
        }
    EXPECT_EQ(catalogued.size(), 136u);
    // The other direction: group pids 1 to 9 and the gaps in the numbering must have no reaction
    // row, and none may have two.
    for (int pid = 0; pid < 256; ++pid)
        EXPECT_EQ(QuillstormsObject::ReactionRows(pid), catalogued.count(pid) ? 1 : 0) << pid;
}

// With the automatic switch on, a size of 12 gives a coarseness of 2 for rendering and 4 for the
// view. With it off, a size of 30 leaves both as they were.
TEST_F(Changes, SizeRewritesTheCoarsenessWhenAutomatic) {
    FillCaches();
    block()->SetValue(PID_SIZE, 0, 12.0f);
    EXPECT_FLOAT_EQ(block()->GetFloat(PID_COARSENESS_RENDER), 2.0f);
    EXPECT_FLOAT_EQ(block()->GetFloat(PID_COARSENESS_VIEW), 4.0f);
    EXPECT_FALSE(obj->valid);
    // Three values change, the size and two coarsenesses, yet the scene hears of it once.
    EXPECT_EQ(listener->changes, 1) << "the object's own writes restart nothing";

    block()->SetValue(PID_AUTO_COARSENESS, 0, 0);
    block()->SetValue(PID_SIZE, 0, 30.0f);
    EXPECT_FLOAT_EQ(block()->GetFloat(PID_COARSENESS_RENDER), 2.0f);
    EXPECT_FLOAT_EQ(block()->GetFloat(PID_COARSENESS_VIEW), 4.0f);
}

// One switch makes the object write three more parameters. Those writes come back to it as changes
// too, and must not add notices to the one for the switch.
TEST_F(Changes, PerEmitterSetsTheCountsToOneAndRestartsOnce) {
    FillCaches();
    block()->SetValue(PID_PER_EMITTER, 0, 1);
    EXPECT_EQ(block()->GetInt(PID_COUNT), 1);
    EXPECT_FLOAT_EQ(block()->GetFloat(PID_RATE), 1.0f);
    EXPECT_EQ(block()->GetInt(PID_SHOT), 1);
    EXPECT_TRUE(obj->perEmitter);
    EXPECT_EQ(listener->changes, 1);

    // Written again where nothing changes, the counts leave the flag clear: the
    // next edit still reaches the caches.
    block()->SetValue(PID_PER_EMITTER, 0, 0);
    block()->SetValue(PID_PER_EMITTER, 0, 1);
    // The flag marks writes made by the object itself. If it stayed set, the speed edit below
    // would be taken for one of those and the simulation would keep its old state.
    EXPECT_EQ(quillstormsOwnWrite, 0);
    FillCaches();
    block()->SetValue(PID_SPEED, 0, 3.0f);
    EXPECT_FALSE(obj->valid);
}

// The grid goes back to 1 by 1 only when the sampling really moves from another source to the
// mesh. What decides is the source the sampler last used, which the test sets directly, not the
// value the block held.
TEST_F(Changes, CoordinateSourceBackToMeshResetsTheGrid) {
    block()->SetValue(PID_U_EMITTER, 0, 7);
    block()->SetValue(PID_V_EMITTER, 0, 8);
    EmitterSamplerSetup::CoordinateSource(obj, 0);
    block()->SetValue(PID_COORDINATE_SOURCE, 0, 0);
    EXPECT_EQ(block()->GetInt(PID_U_EMITTER), 7) << "the sampling used the mesh already";

    // Now the sampler has used source 2, so writing 0 is a real return to the mesh and the 7 and 8
    // are replaced by 1.
    EmitterSamplerSetup::CoordinateSource(obj, 2);
    block()->SetValue(PID_COORDINATE_SOURCE, 0, 2);
    // Filled again after the switch to source 2, so the emptied stages checked below come from the
    // return to the mesh.
    FillCaches();
    block()->SetValue(PID_COORDINATE_SOURCE, 0, 0);
    EXPECT_EQ(block()->GetInt(PID_U_EMITTER), 1);
    EXPECT_EQ(block()->GetInt(PID_V_EMITTER), 1);
    EXPECT_EQ(EmptyStages(), kSamples);
}

// The seed restarts the simulation in either case. The emitter samples depend on it only when the
// distribution is random, so otherwise they are kept.
TEST_F(Changes, RandomSeedResamplesOnlyARandomDistribution) {
    FillCaches();
    block()->SetValue(PID_RANDOM_SEED, 0, 7);
    EXPECT_EQ(EmptyStages(), 0);
    EXPECT_FALSE(obj->valid);

    block()->SetValue(PID_RANDOM_DISTRIBUTION, 0, 1);
    // Turning the random distribution on is a change too. Filling the caches after it leaves only
    // the effect of the seed to be seen.
    FillCaches();
    block()->SetValue(PID_RANDOM_SEED, 0, 8);
    EXPECT_EQ(EmptyStages(), kSamples);
}

TEST_F(Changes, ManualModeHoldsTheCachesUntilUpdate) {
    block()->SetValue(PID_MANUAL_UPDATE, 0, 1);
    EXPECT_TRUE(obj->IsManualMode());
    // A message that repeats the state does not turn the mode off.
    block()->NotifyDependents(FOREVER, PartID(PID_MANUAL_UPDATE), REFMSG_CHANGE);
    EXPECT_TRUE(obj->IsManualMode());

    FillCaches();
    int redraws = Redraws();
    // Outside manual mode each of these clears the simulation's valid flag, and the last three
    // empty a sampling stage as well. Here they may only redraw.
    for (int pid : {PID_SPEED, PID_USE_MATERIAL_ID, PID_LIFE_MASK, PID_FRAGMENT_MASK})
        block()->NotifyDependents(FOREVER, PartID(pid), REFMSG_CHANGE);
    EXPECT_EQ(EmptyStages(), 0);
    EXPECT_TRUE(obj->valid);
    EXPECT_FALSE(obj->viewport.PreviewValidity().Empty());
    EXPECT_EQ(listener->changes, 0);
    EXPECT_EQ(Redraws(), redraws + 4) << "the views redraw in either mode";

    // A time other than the start, so that the recorded update time can be told from one never
    // written.
    GetCOREInterface()->SetTime(960, FALSE);
    obj->ManualUpdate();
    // A bit for every stage: three stages would give (1 << 3) - 1 = 7.
    EXPECT_EQ(EmptyStages(), (1 << STAGE_COUNT) - 1);
    EXPECT_TRUE(obj->viewport.PreviewValidity().Empty());
    EXPECT_TRUE(obj->sampler.ActiveValidity().Empty());
    EXPECT_FALSE(obj->valid);
    EXPECT_EQ(obj->manualUpdateTime, 960);
    EXPECT_EQ(listener->changes, 1);
    // Four redraws came from the held changes and one from the update itself.
    EXPECT_EQ(Redraws(), redraws + 5);

    FillCaches();
    block()->SetValue(PID_MANUAL_UPDATE, 0, 0);
    EXPECT_FALSE(obj->IsManualMode());
    EXPECT_EQ(EmptyStages(), kSamples) << "leaving manual mode resamples";
    FillCaches();
    // The caches were just filled and the mode is off, so any emptied stage here would be the
    // button's doing.
    obj->ManualUpdate();
    EXPECT_EQ(EmptyStages(), 0) << "the button does nothing outside manual mode";
}

// Rendering must not use samples held back by manual mode, nor leave its own behind for the views,
// so both ends empty every stage.
TEST_F(Changes, RenderBeginAndEndDropEverythingInManualModeToo) {
    block()->SetValue(PID_MANUAL_UPDATE, 0, 1);
    FillCaches();
    obj->RenderBegin(0);
    EXPECT_TRUE(obj->IsRendering());
    EXPECT_EQ(EmptyStages(), (1 << STAGE_COUNT) - 1);
    EXPECT_FALSE(obj->valid);
    EXPECT_FALSE(obj->viewport.PreviewValidity().Empty()) << "the preview is left alone";
    // Filled between the two calls, or RenderEnd would find everything already empty and the
    // checks after it would prove nothing.
    FillCaches();
    obj->RenderEnd(0);
    EXPECT_FALSE(obj->IsRendering());
    EXPECT_EQ(EmptyStages(), (1 << STAGE_COUNT) - 1);
    EXPECT_EQ(listener->changes, 1);
}

// The message carries the new block in its part id, and the object fills that block on receiving
// it. The test never calls SetQuillstormsDefaults on it, so the values read back come from the
// object. The block does not become the reference here, which is why the test destroys it.
TEST_F(Changes, ABlockReplacementStartsTheNewBlockFromTheDefaults) {
    ParameterBlock *fresh = CreateParameterBlock(0, QuillstormsParamDescs, kQuillstormsBlockVersion);
    block()->NotifyDependents(FOREVER, PartID(fresh), REFMSG_BLOCK_REPLACED);
    EXPECT_EQ(fresh->GetInt(PID_COUNT), 100);
    EXPECT_EQ(fresh->GetInt(PID_RANDOM_SEED), 12345);
    EXPECT_EQ(fresh->GetInt(PID_MAP_TYPE), 2);
    DestroyParameterBlock(fresh);
}

// The display type and manual mode are also held outside the block, in the viewport and the
// object, and have to be read again when the block is exchanged. The new block stays in use by the
// object, so it is not destroyed here.
TEST_F(Changes, TheCachedSwitchesFollowABlockReplacement) {
    ParameterBlock *other = CreateParameterBlock(0, QuillstormsParamDescs, kQuillstormsBlockVersion);
    SetQuillstormsDefaults(other);
    other->SetValue(PID_VIEWPORT_DISPLAY_TYPE, 0, 4);
    other->SetValue(PID_MANUAL_UPDATE, 0, 1);
    obj->ReplaceReference(0, other);
    EXPECT_EQ(obj->viewport.DisplayType(), 4);
    EXPECT_TRUE(obj->IsManualMode());
}

TEST_F(Changes, OnlyAParameterBlockBecomesTheReference) {
    ParameterBlock *mine = block();
    NamedMap *map = new NamedMap;
    obj->SetReference(0, map);
    EXPECT_EQ(obj->GetReference(0), mine);
    // Offered the way a scene load restores a reference, the block stays
    // held (it was let go of and deleted under the object).
    EXPECT_EQ(obj->ReplaceReference(0, map), REF_SUCCEED);
    EXPECT_EQ(obj->GetReference(0), mine);
    // Exactly one entry: the object has neither let go of its block nor registered with it twice.
    EXPECT_EQ(mine->GetDependents(), std::vector<ReferenceMaker *>{obj});
    EXPECT_TRUE(map->GetDependents().empty());
    // Nothing holds the map, so the test still has to delete it.
    delete map;
}

// A map assigned to or renamed in a parameter counts as a change of it: the
// emitter rollup shows the emitter map's new name.
TEST_F(Changes, AMapAssignedOrRenamedRefreshesTheEmitterMaterial) {
    // Stands in for the emitter rollup with the two text fields this test needs. The object writes
    // to the page registered for the rollup, and only while it is the one being edited.
    FakePage page({{"EDIT", IDC_EMITTER_MATERIAL}, {"EDIT", IDC_EMITTER_NAME}});
    QuillstormsRollups::pages[ROLLUP_EMITTER] = page.page;
    SimpleParticle::editOb = obj;
    obj->UpdateEmitterMaterialUI();
    EXPECT_EQ(page.Text(IDC_EMITTER_MATERIAL), "None");

    NamedMap *map = new NamedMap;
    map->SetName("Clouds");
    block()->SetValue(PID_EMITTER_MAP, 0, static_cast<Texmap *>(map));
    block()->SetValue(PID_EMITTER_MAP, 0, 1);  // and on
    // What the block announces when a parameter's map or material is exchanged.
    block()->NotifyDependents(FOREVER, PartID(PID_EMITTER_MAP), REFMSG_SUBANIM_STRUCTURE_CHANGED);
    EXPECT_EQ(page.Text(IDC_EMITTER_MATERIAL), "Clouds (Named map)");
    // No parameter is written here. The new name reaches the page through the map's own
    // notification, by way of the block and the object.
    map->SetName("Fog");
    EXPECT_EQ(page.Text(IDC_EMITTER_MATERIAL), "Fog (Named map)");

    // Not edited: nothing is written.
    SimpleParticle::editOb = nullptr;
    map->SetName("Smoke");
    EXPECT_EQ(page.Text(IDC_EMITTER_MATERIAL), "Fog (Named map)");
}

// A linked node's change restarts the master, except while the master itself
// notifies (the message came back through the link) or for the link's own part.
TEST_F(Changes, LinkedNodesRestartTheMasterButNotTheirOwnEcho) {
    INode *linked = NewNode("Other system");
    INode *none = nullptr;
    // Adds an empty slot first, because the link is then made by replacing reference 0, which
    // needs an entry to go into.
    obj->dynamicMaster.nodes.Append(1, &none);
    obj->dynamicMaster.ReplaceReference(0, linked);
    FillCaches();
    linked->NotifyDependents(FOREVER, PART_TM, REFMSG_CHANGE);
    EXPECT_FALSE(obj->valid);

    FillCaches();
    // The same node and message with the link's own part, which must be ignored.
    linked->NotifyDependents(FOREVER, PartID(0x1000), REFMSG_CHANGE);
    EXPECT_TRUE(obj->valid);
    // Set by hand to imitate the moment when the master is sending its own notice. Reacting then
    // would make it answer the echo of its own message.
    obj->notifying = TRUE;
    linked->NotifyDependents(FOREVER, PART_TM, REFMSG_CHANGE);
    EXPECT_TRUE(obj->valid);
    obj->WSStateInvalidate();
    EXPECT_TRUE(obj->valid) << "no world-space invalidation while it notifies";
    obj->notifying = FALSE;
    // The same call as before with the flag cleared now takes effect, so it was the flag alone
    // that held it back.
    obj->WSStateInvalidate();
    EXPECT_FALSE(obj->valid);
}
