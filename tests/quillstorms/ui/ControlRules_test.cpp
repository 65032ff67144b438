// The rules between the controls of the rollup pages, on the real dialogs:
// which controls a setting leaves editable, when a page opens and when the
// setting changes; the rule that writes the coarseness values.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>

#include "tests/quillstorms/RollupFixture.h"

namespace {

// Runs each row of a table of settings twice: once by writing values and then opening the pages,
// and once by writing them while the pages stay open, with one shared check reading the controls
// after each. Both runs write to the same parameter block in table order, so a row starts from
// what the earlier rows left and its position is part of its meaning. The remaining tests cover
// what the table cannot express: maps assigned and removed, values the dialog computes, and
// buttons addressed by control id instead of parameter id.
class ControlRules : public RollupScene {
protected:
    // The base set-up runs first because the scene it builds is what System draws on. The flags
    // hold one bit per page, so 0x7FF sets bits 0 to 10, one for each of the eleven pages.
    void SetUp() override {
        RollupScene::SetUp();
        storm = System("Storm");
        block = storm->GetBlock();
        block->SetValue(PID_ROLLUP_FLAGS, 0, 0x7FF);  // every page open
    }
    QuillstormsObject *storm = nullptr;
    ParameterBlock *block = nullptr;
};

// A setting and what it leaves editable.
struct Rule {
    // Serves as the failure message and, with its punctuation replaced, as the test case name, so
    // it must stay unique even after that replacement.
    const char *name;
    int page;
    // Written in the order listed, and on an open page the controls pass through each intermediate
    // state. An empty list means the row tests whatever state the fixture and the earlier rows
    // left.
    std::vector<std::pair<int, int>> values;  // pid, value written first
    // The two lists need not cover the page: a parameter in neither is simply not checked. The row
    // "lights, colour off", for example, says nothing about the emitter map.
    std::vector<int> editable, fixed;
};

// The table is a static inside the function, so it is built on first use. That matters because the
// suite registration below already asks for its size and names before any test runs. Moving or
// inserting a row changes the starting state of all rows after it: "fragment & instanced material"
// leaves the material source at 3, which is why "fragment geometry" puts it back to 0 before
// expecting an editable map type.
const std::vector<Rule> &Rules() {
    static const std::vector<Rule> rules = {
        {"births by rate", ROLLUP_MAIN, {{PID_BIRTH_TYPE, 0}}, {PID_RATE}, {PID_COUNT, PID_SHOT}},
        {"births by count", ROLLUP_MAIN, {{PID_BIRTH_TYPE, 1}}, {PID_COUNT}, {PID_RATE, PID_SHOT}},
        {"pistol shot", ROLLUP_MAIN, {{PID_BIRTH_TYPE, 2}}, {PID_SHOT}, {PID_COUNT, PID_RATE}},
        {"no life mask", ROLLUP_MAIN, {}, {}, {PID_LIFE_MASK_GRADIENT, PID_SPEED_MASK_GRADIENT}},
        {"size dependence", ROLLUP_MAIN, {{PID_SIZE_DEPENDENCE_ON, 1}}, {PID_SIZE_DEPENDENCE}, {}},
        {"no size dependence", ROLLUP_MAIN, {{PID_SIZE_DEPENDENCE_ON, 0}}, {}, {PID_SIZE_DEPENDENCE}},
        {"neither material nor lights",
         ROLLUP_EMITTER,
         {{PID_USE_MATERIAL, 0}, {PID_USE_LIGHTS, 0}, {PID_USE_COLOR, 1}},
         {},
         {PID_USE_COLOR, PID_COLOR, PID_RGB_VARIATION, PID_THRESHOLD, PID_EMITTER_MAP}},
        {"lights, colour on",
         ROLLUP_EMITTER,
         {{PID_USE_MATERIAL, 0}, {PID_USE_COLOR, 1}, {PID_USE_LIGHTS, 1}},
         {PID_USE_COLOR, PID_THRESHOLD, PID_COLOR, PID_RGB_VARIATION},
         {PID_EMITTER_MAP}},
        {"lights, colour off",
         ROLLUP_EMITTER,
         {{PID_USE_MATERIAL, 0}, {PID_USE_LIGHTS, 1}, {PID_USE_COLOR, 0}},
         {PID_USE_COLOR, PID_THRESHOLD},
         {PID_COLOR, PID_RGB_VARIATION}},
        {"material", ROLLUP_EMITTER, {{PID_USE_MATERIAL, 1}}, {PID_EMITTER_MAP, PID_USE_COLOR, PID_THRESHOLD}, {}},
        {"direction by mask, no mask map",
         ROLLUP_EMITTER,
         {{PID_EMIT_DIRECTION, 8}},
         {PID_DIRECTION_MASK},
         {PID_DIR_MASK_INTENSITY}},
        {"direction by face normal",
         ROLLUP_EMITTER,
         {{PID_EMIT_DIRECTION, 0}},
         {},
         {PID_DIRECTION_MASK, PID_DIR_MASK_INTENSITY}},
        {"no distance mask", ROLLUP_EMITTER_DISTANCE, {}, {}, {PID_DISTANCE_MASK_GRADIENT}},
        {"no size mask", ROLLUP_SIZE, {}, {}, {PID_SIZE_MASK_GRADIENT}},
        {"standard particles",
         ROLLUP_TYPE_MAPPING,
         {{PID_PARTICLE_TYPES, 0}, {PID_MAP_TYPE, 1}},
         {PID_STANDARD_PARTICLES, PID_MAP_TYPE, PID_MAP_DISTANCE},
         {PID_TENSION, PID_AUTO_COARSENESS, PID_FRAME_OFFSET, PID_INSTANCE_MASK, PID_INSTANCE_MASK_GRADIENT,
          PID_MAP_TIME}},
        {"meta particles",
         ROLLUP_TYPE_MAPPING,
         {{PID_AUTO_COARSENESS, 0}, {PID_PARTICLE_TYPES, 1}},
         {PID_TENSION, PID_TENSION_VARIATION, PID_AUTO_COARSENESS, PID_COARSENESS_RENDER, PID_COARSENESS_VIEW},
         {PID_STANDARD_PARTICLES, PID_MAP_TYPE, PID_MAP_TIME, PID_MAP_DISTANCE, PID_INSTANCE_MASK}},
        {"instanced geometry, no instance mask",
         ROLLUP_TYPE_MAPPING,
         {{PID_MATERIAL_SOURCE, 0}, {PID_MAP_TYPE, 0}, {PID_PARTICLE_TYPES, 2}},
         {PID_FRAME_OFFSET, PID_ANIM_OFFSET_KEYING, PID_USE_SUBTREE, PID_NORMALIZE_SIZE, PID_INSTANCE_MASK,
          PID_INSTANCE_MASK_GRADIENT, PID_MAP_TYPE, PID_MAP_TIME},
         {PID_STANDARD_PARTICLES, PID_TENSION, PID_COARSENESS_VIEW, PID_INSTANCE_VARIATION, PID_MAP_DISTANCE}},
        {"fragment & instanced material",
         ROLLUP_TYPE_MAPPING,
         {{PID_PARTICLE_TYPES, 2}, {PID_MATERIAL_SOURCE, 3}},
         {},
         {PID_MAP_TYPE, PID_MAP_TIME, PID_MAP_DISTANCE}},
        {"fragment geometry",
         ROLLUP_TYPE_MAPPING,
         {{PID_MATERIAL_SOURCE, 0}, {PID_MAP_TYPE, 2}, {PID_PARTICLE_TYPES, 3}},
         {PID_MAP_TYPE},
         {PID_INSTANCE_MASK, PID_FRAME_OFFSET, PID_MAP_TIME, PID_MAP_DISTANCE}},
        {"alignment none",
         ROLLUP_ROTATION,
         {{PID_ALIGNMENT_TYPE, 0}},
         {},
         {PID_ALIGN_PARTICLE_AXIS, PID_ALIGNMENT_VARIATION, PID_ALIGNMENT_VECTOR, PID_INVERT_ALIGNMENT}},
        {"alignment world Y",
         ROLLUP_ROTATION,
         {{PID_ALIGNMENT_TYPE, 2}},
         {PID_ALIGN_PARTICLE_AXIS, PID_ALIGNMENT_VARIATION, PID_INVERT_ALIGNMENT},
         {PID_ALIGNMENT_VECTOR}},
        {"alignment random",
         ROLLUP_ROTATION,
         {{PID_ALIGNMENT_TYPE, 6}},
         {PID_ALIGN_PARTICLE_AXIS},
         {PID_ALIGNMENT_VARIATION, PID_ALIGNMENT_VECTOR, PID_INVERT_ALIGNMENT}},
        {"alignment user defined",
         ROLLUP_ROTATION,
         {{PID_ALIGNMENT_TYPE, 7}},
         {PID_ALIGN_PARTICLE_AXIS, PID_ALIGNMENT_VARIATION, PID_ALIGNMENT_VECTOR, PID_INVERT_ALIGNMENT},
         {}},
        {"spin axis random",
         ROLLUP_ROTATION,
         {{PID_SPIN_AXIS_TYPE, 0}},
         {},
         {PID_SPIN_PARTICLE_AXIS, PID_STRETCH, PID_LAZINESS, PID_SPIN_INVERT_ALIGNMENT, PID_ROTATION_VECTOR,
          PID_VECTOR_VARIATION}},
        {"spin along the travel",
         ROLLUP_ROTATION,
         {{PID_SPIN_AXIS_TYPE, 1}},
         {PID_SPIN_PARTICLE_AXIS, PID_STRETCH, PID_LAZINESS, PID_SPIN_INVERT_ALIGNMENT},
         {PID_ROTATION_VECTOR, PID_VECTOR_VARIATION}},
        {"roll",
         ROLLUP_ROTATION,
         {{PID_SPIN_AXIS_TYPE, 2}},
         {PID_ROTATION_VECTOR},
         {PID_SPIN_PARTICLE_AXIS, PID_STRETCH, PID_LAZINESS, PID_SPIN_INVERT_ALIGNMENT, PID_VECTOR_VARIATION}},
        {"spin axis user defined",
         ROLLUP_ROTATION,
         {{PID_SPIN_AXIS_TYPE, 3}},
         {PID_ROTATION_VECTOR, PID_VECTOR_VARIATION},
         {PID_SPIN_PARTICLE_AXIS, PID_STRETCH, PID_LAZINESS, PID_SPIN_INVERT_ALIGNMENT}},
        {"single faces",
         ROLLUP_FRAGMENTATION,
         {{PID_FRAGMENT_TYPE, 0}},
         {},
         {PID_SMOOTHING_ANGLE, PID_FRAGMENT_MAX_SIZE}},
        {"smooth fragments",
         ROLLUP_FRAGMENTATION,
         {{PID_FRAGMENT_TYPE, 1}},
         {PID_SMOOTHING_ANGLE, PID_FRAGMENT_MAX_SIZE},
         {}},
        {"no rest mesh",
         ROLLUP_FRAGMENTATION,
         {{PID_REST_MESH_TYPE, 0}},
         {},
         {PID_REST_THICKNESS, PID_REST_OUTSIDE_MAT_ID, PID_REST_EDGE_MAT_ID, PID_REST_BACKSIDE_MAT_ID}},
        {"solid rest mesh",
         ROLLUP_FRAGMENTATION,
         {{PID_REST_MESH_TYPE, 2}},
         {PID_REST_THICKNESS, PID_REST_OUTSIDE_MAT_ID, PID_REST_EDGE_MAT_ID, PID_REST_BACKSIDE_MAT_ID},
         {}},
    };
    return rules;
}

// Editable is called through the class name, so the scene argument goes unused. The expectations
// do not stop the test, so one run reports every wrong control of a row, and the "when" text tells
// the two ways of applying a setting apart.
void Check(RollupScene &, const Rule &r, const char *when) {
    for (int pid : r.editable)
        EXPECT_TRUE(RollupScene::Editable(r.page, pid)) << r.name << ", " << when << ": pid " << pid;
    for (int pid : r.fixed)
        EXPECT_FALSE(RollupScene::Editable(r.page, pid)) << r.name << ", " << when << ": pid " << pid;
}

}  // namespace

// Each setting as the page opens with it, one case a setting (opening the
// eleven pages takes a while): the settings before it in the table are
// written first, as they would stand had the page opened with each in turn.
class ControlRulesAtOpening : public ControlRules, public ::testing::WithParamInterface<size_t> {};

TEST_P(ControlRulesAtOpening, LeaveTheirControlsEditable) {
    const std::vector<Rule> &rules = Rules();
    // The bound is inclusive, so the row's own values are written last. Case 5, "no size
    // dependence", writes birth types 0, 1 and 2, then size dependence 1 and finally 0; the page
    // sees only the end state, birth type 2 with size dependence off.
    for (size_t i = 0; i <= GetParam(); ++i)
        for (auto [pid, v] : rules[i].values)
            block->SetValue(pid, 0, v);
    // Opening comes after all the writes, so the controls must get their state from the block as
    // the page is set up, not from a change made later.
    Open(storm);
    Check(*this, rules[GetParam()], "at opening");
    Close(storm);
}

// The range excludes its upper end, so the indices run from 0 to the last row and a new row gets
// its own case without any change here.
INSTANTIATE_TEST_SUITE_P(EachSetting, ControlRulesAtOpening, ::testing::Range<size_t>(0, Rules().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             // Googletest accepts only letters, digits and underscores in a case
                             // name and refuses duplicates. "lights, colour on" becomes
                             // "lights__colour_on", the comma and the space each giving an
                             // underscore.
                             std::string name;
                             // The cast to unsigned char is needed because isalnum is undefined
                             // for negative values, which a plain char may hold.
                             for (const char *c = Rules()[info.param].name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// Each setting as it is made while the page is open.
TEST_F(ControlRules, EachSettingMadeOnTheOpenPageLeavesItsControlsEditable) {
    // One opening serves the whole table, so each row also shows that the controls recover from
    // the state of the row before it.
    Open(storm);
    for (const Rule &r : Rules()) {
        for (auto [pid, v] : r.values) {
            block->SetValue(pid, 0, v);
            // The interface is invalidated after every single write, not once per row, so the
            // intermediate combinations pass through the dialog as well.
            storm->InvalidateUI();
        }
        // Checked only once all the row's values are in, since the lists describe the final
        // combination.
        Check(*this, r, "changed on the open page");
    }
}

// A map assigned to a mask and switched on makes its gradient editable;
// taken away, not.
TEST_F(ControlRules, MaskMapsSwitchTheirGradients) {
    Open(storm);
    struct Case {
        int page, mask, gradient;
    } cases[] = {
        {ROLLUP_MAIN, PID_LIFE_MASK, PID_LIFE_MASK_GRADIENT},
        {ROLLUP_MAIN, PID_SPEED_MASK, PID_SPEED_MASK_GRADIENT},
        {ROLLUP_EMITTER_DISTANCE, PID_DISTANCE_MASK, PID_DISTANCE_MASK_GRADIENT},
        {ROLLUP_SIZE, PID_SIZE_MASK, PID_SIZE_MASK_GRADIENT},
    };
    for (const Case &c : cases) {
        // The variable is typed as a Texmap pointer so that the write below stores a map; the
        // integer 1 written to the same parameter sets its switch instead.
        Texmap *map = new NamedMap;
        block->SetValue(c.mask, 0, map);
        block->SetValue(c.mask, 0, 1);  // its on switch
        EXPECT_TRUE(Editable(c.page, c.gradient)) << c.mask;
        // Only the map is taken away and the switch is not written again, so the gradient must
        // become fixed for lack of a map alone.
        block->SetValue(c.mask, 0, static_cast<Texmap *>(nullptr));
        EXPECT_FALSE(Editable(c.page, c.gradient)) << c.mask;
    }
    // The direction mask's intensity needs "MASK" and a map.
    block->SetValue(PID_EMIT_DIRECTION, 0, 8);
    block->SetValue(PID_DIRECTION_MASK, 0, static_cast<Texmap *>(new NamedMap));
    block->SetValue(PID_DIRECTION_MASK, 0, 1);
    EXPECT_TRUE(Editable(ROLLUP_EMITTER, PID_DIR_MASK_INTENSITY));
    // The map is still assigned and switched on here, so the direction setting by itself has to
    // fix both the mask button and its intensity.
    block->SetValue(PID_EMIT_DIRECTION, 0, 3);
    EXPECT_FALSE(Editable(ROLLUP_EMITTER, PID_DIRECTION_MASK));
    EXPECT_FALSE(Editable(ROLLUP_EMITTER, PID_DIR_MASK_INTENSITY));
    // An instance mask map makes the instance variation editable.
    block->SetValue(PID_PARTICLE_TYPES, 0, 2);
    // Checked before the map is assigned, so that the change to editable afterwards can be
    // credited to the map. Unlike the masks above, no switch is written for this one.
    EXPECT_FALSE(Editable(ROLLUP_TYPE_MAPPING, PID_INSTANCE_VARIATION));
    block->SetValue(PID_INSTANCE_MASK, 0, static_cast<Texmap *>(new NamedMap));
    EXPECT_TRUE(Editable(ROLLUP_TYPE_MAPPING, PID_INSTANCE_VARIATION));
}

// With automatic coarseness the two coarseness values follow "Size".
TEST_F(ControlRules, AutomaticCoarsenessWritesTheCoarsenessFromTheSize) {
    // The type must be 1, meta particles. With instanced geometry the view coarseness is fixed
    // anyway, so the checks for fixed controls would prove nothing about the automatic setting.
    block->SetValue(PID_PARTICLE_TYPES, 0, 1);
    block->SetValue(PID_SIZE, 0, 3.0f);
    block->SetValue(PID_AUTO_COARSENESS, 0, 1);
    Open(storm);
    EXPECT_FALSE(Editable(ROLLUP_TYPE_MAPPING, PID_COARSENESS_RENDER));
    EXPECT_FALSE(Editable(ROLLUP_TYPE_MAPPING, PID_COARSENESS_VIEW));
    // From a size of 3.0 the render value comes out as a sixth, 0.5, and the view value as a
    // third, 1.0.
    EXPECT_FLOAT_EQ(block->GetFloat(PID_COARSENESS_RENDER, 0), 0.5f);
    EXPECT_FLOAT_EQ(block->GetFloat(PID_COARSENESS_VIEW, 0), 1.0f);
    // Switching the automatic setting off on the open page must hand the render value back to the
    // user.
    block->SetValue(PID_AUTO_COARSENESS, 0, 0);
    EXPECT_TRUE(Editable(ROLLUP_TYPE_MAPPING, PID_COARSENESS_RENDER));
}

// The eight "Witch" buttons follow "Show Masks in Viewport".
TEST_F(ControlRules, TheWitchButtonsFollowShowMasks) {
    Open(storm);
    HWND page = Page(ROLLUP_MASKS_CONTROL);
    // Going 0, 1, 0 covers both directions of the switch, so buttons that were enabled once and
    // then stayed so would fail on the last pass.
    for (int show : {0, 1, 0}) {
        block->SetValue(PID_SHOW_MASKS, 0, show);
        // The buttons are looked up by dialog id, 1173 to 1180 inclusive, which makes eight. The
        // ids must stay consecutive for this loop to reach them all.
        for (int id = 1173; id <= 1180; ++id)
            EXPECT_EQ(Enabled(page, id), show != 0) << id;
    }
}
