// Declared parameters: the descriptor rows a table gives and the factory
// settings written into a block made from them.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "vantor/core/Bits.h"
#include "vantor/core/Gradient.h"
#include "vantor/interface/ParamDecl.h"

namespace {

// The ids run from 1 in steps of one, while the group has 20, clear of the parameters nested in
// it.
enum { P_SPEED = 1, P_COUNT, P_MODE, P_LEFT, P_TINT, P_AXIS, P_FADE, P_BARE, P_MAP, P_GROUP = 20 };

// Each key gives a position, an alpha and whether it is a spline key; the middle one is not, so
// both key types get tested.
constexpr ParamAlphaKey kFade[] = {{0.0f, 0.0f, true}, {0.5f, 1.0f, false}, {1.0f, 0.25f, true}};

// A row gives type, id, animatable flag, name, lower and upper limit, and default. Float limits
// are written as numbers and turned into bit patterns when the rows are built; the colour and
// point rows give their upper limit as a bit pattern already.
constexpr ParamDecl kDecls[] = {
    {PARAM_FLOAT, P_SPEED, 1, "Speed", -kParamNoLimit, 0.001, 2.5},
    {PARAM_INT, P_COUNT, 0, "Count", 1, 32767, 100},
    // A switch given a third value keeps it: the bool value takes the integer.
    {PARAM_BOOL, P_MODE, 0, "Mode", 0, 1, 2},
    {PARAM_BOOL, P_LEFT, 0, "Left", 0, 1, kNoDefault},
    {PARAM_ACOLOR, P_TINT, 1, "Tint", 0, kParamNoLimitBits, DefaultColor(1, 0.5, 0)},
    {PARAM_POINT3, P_AXIS, 1, "Axis", 0, kParamNoLimitBits, DefaultPoint3(0, 0, 1)},
    {PARAM_GRADIENT, P_FADE, 1, "Fade", 0, 0, DefaultKeys(kFade)},
    {PARAM_GRADIENT, P_BARE, 1, "Bare", 0, 0, kNoDefault},
    {PARAM_TEXMAP, P_MAP, 1, "Map", 0, 0, kNoDefault},
};

// The order of the members matters: root is initialised from rows.Rows(), so rows must be
// declared, and thus built, first. The nested pointer leads to those rows, so a Made must live as
// long as root is in use.
struct Made {
    ParamRows<std::size(kDecls)> rows{kDecls};
    ParameterDesc root[2] = {ParamBlockRow(P_GROUP, "Group", 3, rows.Rows()), ParamEndRow()};
};

}  // namespace

TEST(ParamDecl, TheRowsCarryFloatLimitsAsBitPatternsAndTheRestAsIntegers) {
    Made made;
    const ParameterDesc *r = made.rows.Rows();
    EXPECT_EQ(r[0].type, PARAM_FLOAT);
    EXPECT_EQ(r[0].pid, P_SPEED);
    EXPECT_EQ(r[0].animatable, 1);
    EXPECT_STREQ(r[0].name, "Speed");
    // The limit fields are integers, so a float limit travels as its bits. Converting the value
    // instead would turn 0.001 into 0 and lose the limit.
    EXPECT_EQ(r[0].min, ftoi(-1e30f));
    EXPECT_EQ(r[0].max, ftoi(0.001f));
    EXPECT_EQ(r[1].min, 1);
    EXPECT_EQ(r[1].max, 32767);
    // 1e30 as a float is the bit pattern 0x7149F2CA = 1900671690.
    EXPECT_EQ(r[4].max, 1900671690);
    EXPECT_EQ(r[4].max, ftoi(1e30f));
    for (int i = 0; i < int(std::size(kDecls)); ++i) {
        EXPECT_EQ(r[i].isStatic, 0) << i;
        EXPECT_EQ(r[i].staticGroup, 0) << i;
        EXPECT_EQ(r[i].flags, 0u) << i;
        EXPECT_EQ(r[i].nested, nullptr) << i;
    }
    // There is one row more than the table declares, and its type of -1 marks where the list
    // stops.
    EXPECT_EQ(r[std::size(kDecls)].type, -1) << "the end row";
    EXPECT_EQ(made.root[0].type, PARAM_BLOCK);
    // A block row has no range, so its max field carries the version passed to ParamBlockRow.
    EXPECT_EQ(made.root[0].max, 3) << "the nested block's version";
    EXPECT_EQ(made.root[0].nested, made.rows.Rows());
}

TEST(ParamDecl, TheDefaultsGoIntoABlockAndTheRowsWithoutOneKeepTheirValues) {
    Made made;
    ParameterBlock *block = CreateParameterBlock(0, made.root, 3);
    ASSERT_NE(block, nullptr);
    // Set by hand before the defaults are written, so that an overwrite with 0 would show up in
    // the check below.
    block->SetValue(P_LEFT, 0, 1);
    WriteParamDefaults(block, kDecls);
    EXPECT_FLOAT_EQ(block->GetFloat(P_SPEED), 2.5f);
    EXPECT_EQ(block->GetInt(P_COUNT), 100);
    EXPECT_EQ(block->GetInt(P_MODE), 2);
    EXPECT_EQ(block->GetInt(P_LEFT), 1) << "no default: left as it was";
    Color tint = block->GetColor(P_TINT);
    EXPECT_EQ(tint.r, 1.0f);
    EXPECT_EQ(tint.g, 0.5f);
    EXPECT_EQ(tint.b, 0.0f);
    EXPECT_EQ(block->GetPoint3(P_AXIS), Point3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(block->GetTexmap(P_MAP), nullptr);
    // The keys in table order get the ids 1, 2, 3; the first and the last are splines.
    AColorGradient *fade = block->GetAColorGradient(P_FADE);
    ASSERT_NE(fade, nullptr);
    struct Key {
        float position, alpha;
        int type;
    };
    std::vector<Key> keys;
    // The cast relies on the list being the alpha list, whose keys are GradientAlphaNode objects.
    for (GradientNode *k = FirstKey(fade->GetAlphaList()); k; k = AColorGradient::FindNextKey(k))
        keys.push_back({k->position, static_cast<GradientAlphaNode *>(k)->alpha, k->type});
    // This has to stop the test on a wrong count, because the loop below indexes three keys.
    ASSERT_EQ(keys.size(), 3u);
    const Key want[] = {{0.0f, 0.0f, GRADIENT_SPLINE}, {0.5f, 1.0f, 0}, {1.0f, 0.25f, GRADIENT_SPLINE}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(keys[i].position, want[i].position) << i;
        EXPECT_EQ(keys[i].alpha, want[i].alpha) << i;
        EXPECT_EQ(keys[i].type, want[i].type) << i;
    }
    AColorGradient *bare = block->GetAColorGradient(P_BARE);
    // The gradient itself exists even without a default; only its keys are absent.
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(FirstKey(bare->GetAlphaList()), nullptr) << "no default: no keys";
    DestroyParameterBlock(block);
}

// A block that lacks a declared parameter skips it; a null block is left alone.
TEST(ParamDecl, AMissingGradientIsSkippedAndANullBlockLeftAlone) {
    // The block's own row says 7 and kDecls says 100 for the same id. Reading back 100 shows that
    // the value comes from the table passed to WriteParamDefaults, not from the rows the block was
    // made with.
    constexpr ParamDecl only[] = {{PARAM_INT, P_COUNT, 0, "Count", 1, 32767, 7}};
    ParamRows<1> rows(only);
    ParameterBlock *block = CreateParameterBlock(0, rows.Rows(), 1);
    ASSERT_NE(block, nullptr);
    // Eight of the nine declared parameters are absent from this block. The writer must pass over
    // them, including the gradient, for which the block returns null, and still write P_COUNT.
    WriteParamDefaults(block, kDecls);
    EXPECT_EQ(block->GetInt(P_COUNT), 100);
    EXPECT_EQ(block->GetAColorGradient(P_FADE), nullptr);
    WriteParamDefaults(nullptr, kDecls);
    DestroyParameterBlock(block);
}
