// The look block of a cluster helper: its defaults read back by pid through
// the top-level block, the group that holds each pid, and the one parameter
// all helpers share.
#include "tests/quillflare/FlareFixture.h"
#include "vantor/core/Gradient.h"

namespace {

// Adds nothing to FlareScene and only gives these tests their suite name. The framework builds a
// new fixture object for each test, so no test can rely on a helper that another one added.
class FlareParams : public FlareScene {};

// The type decides how a row is checked: it is compared with the block's own type and also picks
// the getter, so a wrong type here also reads the value the wrong way.
struct Expect {
    int pid;
    int group;  // the nested block that holds it
    int type;
    double value;  // for type 0 a float, for 1 and 4 an int
};

// Every row with a default, and the group it is in.
const Expect kDefaults[] = {
    {39, 1, 4, 1},     {3, 1, 0, 10.0},  {31, 1, 0, 0.0},  {46, 1, 4, 0},    {54, 1, 1, 0},    {6, 1, 4, 1},
    {7, 1, 0, 60.0},   {27, 1, 0, 0.0},  {28, 1, 0, 0.0},  {9, 1, 4, 0},     {64, 1, 4, 0},    {29, 1, 0, 20.0},
    {34, 1, 0, 200.0}, {56, 1, 0, 60.0}, {57, 1, 0, 0.0},  {36, 1, 4, 0},    {30, 1, 0, 30.0}, {37, 1, 0, 60.0},
    {58, 1, 0, 30.0},  {59, 1, 0, 0.0},  {63, 1, 1, 2},    {41, 40, 4, 0},   {49, 40, 1, 0},   {42, 40, 0, 0.0},
    {53, 40, 0, 0.0},  {50, 40, 4, 0},   {51, 40, 0, 0.5}, {52, 40, 0, 0.0}, {43, 40, 4, 0},   {44, 40, 0, 0.0},
    {45, 40, 4, 0},    {65, 40, 4, 1},   {32, 2, 4, 1},    {12, 2, 1, 0},    {13, 2, 0, 1.0},  {14, 2, 0, 1.0},
    {15, 2, 0, 1.0},   {16, 2, 0, 1.0},  {17, 2, 0, 0.0},  {19, 2, 4, 0},    {20, 2, 0, 2.0},  {21, 2, 0, 2.0},
    {22, 2, 0, 4.0},   {23, 2, 0, 0.0},  {26, 2, 4, 0},    {60, 2, 4, 1},    {61, 2, 4, 0},
};

TEST_F(FlareParams, ANewHelperReadsEveryDefaultByPidAlone) {
    ParameterBlock *look = AddHelper()->GetLookBlock();
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->GetVersion(), DWORD(FLARE_BLOCK_VERSION));
    for (const Expect &e : kDefaults) {
        // A mismatch here doesn't stop the loop, so one run reports each wrong row by its pid. The
        // null check on the group must stop it, because the group is dereferenced next.
        EXPECT_EQ(look->GetParameterType(e.pid), e.type) << "pid " << e.pid;
        ParameterBlock *group = look->GetParameterParent(e.pid);
        ASSERT_NE(group, nullptr) << "pid " << e.pid;
        EXPECT_EQ(group->GetPid(), e.group) << "pid " << e.pid;
        // Row {51, 40, 0, 0.5} goes through GetFloat and expects 0.5f, while {63, 1, 1, 2} goes
        // through GetInt and expects 2.
        if (e.type == 0)
            EXPECT_FLOAT_EQ(look->GetFloat(e.pid, 0), float(e.value)) << "pid " << e.pid;
        else
            EXPECT_EQ(look->GetInt(e.pid, 0), int(e.value)) << "pid " << e.pid;
    }
    // Starts at grey so that a call that writes nothing is caught: the sum would stay 1.5 instead
    // of 0.
    Color preview(0.5f, 0.5f, 0.5f);
    Interval valid = FOREVER;
    EXPECT_TRUE(look->GetValue(PID_PREVIEW_COLOR, 0, preview, valid));
    EXPECT_EQ(preview.r + preview.g + preview.b, 0.0f);
}

TEST_F(FlareParams, TheNamesAndAnimationFlagsAreTheRowsOwn) {
    ParameterBlock *look = AddHelper()->GetLookBlock();
    // Two names end with a blank, two rows share a name.
    EXPECT_EQ(look->GetParameterName(PID_FAR_DISTANCE), "Far Range Distance ");
    EXPECT_EQ(look->GetParameterName(PID_FAR_RADIAL), "Far Range Radial Distance ");
    EXPECT_EQ(look->GetParameterName(PID_USE_DISTANCE), "Use Emitter-Distance Effects");
    EXPECT_EQ(look->GetParameterName(PID_USE_RADIAL), "Use Emitter-Distance Effects");
    EXPECT_EQ(look->GetParameterName(PID_SELF_ILLUMINATION), "Self-Illumanation");
    EXPECT_EQ(look->IsAnimatable(PID_RENDER_MODE), 0);
    EXPECT_EQ(look->IsAnimatable(PID_PARTICLE_RADIUS), 1);
}

TEST_F(FlareParams, GradientsAndMapsAreLeftAsTheBlockMakesThem) {
    ParameterBlock *look = AddHelper()->GetLookBlock();
    // Built from the group table alone, with no helper involved, so a gradient that the helper
    // changed after creation would differ from this one.
    ParameterBlock *bare = CreateParameterBlock(0, GetFlareGroupTable(), FLARE_BLOCK_VERSION);
    ASSERT_NE(bare, nullptr);
    for (int pid : {5, 8, 10, 11, 18, 33, 35, 38}) {
        AColorGradient *g = nullptr, *made = nullptr;
        Interval valid = FOREVER;
        ASSERT_TRUE(look->GetValue(pid, 0, &g, valid)) << "pid " << pid;
        ASSERT_TRUE(bare->GetValue(pid, 0, &made, valid)) << "pid " << pid;
        // Both ends and one point between them. Exact comparison works because equal gradients go
        // through the same arithmetic.
        for (float x : {0.0f, 0.3f, 1.0f}) {
            AColor a = g->GetAColor(x), b = made->GetAColor(x);
            EXPECT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a) << "pid " << pid << " at " << x;
        }
    }
    for (int pid : {PID_COLOR_MAP, PID_OPACITY_MAP}) {
        // A non-null marker that is never dereferenced. Reading null afterwards proves that
        // GetValue wrote the empty map.
        Texmap *map = reinterpret_cast<Texmap *>(1);
        Interval valid = FOREVER;
        EXPECT_TRUE(look->GetValue(pid, 0, &map, valid));
        EXPECT_EQ(map, nullptr);
    }
    // The test made this block and must destroy it; the other block came from the helper and is
    // left alone.
    DestroyParameterBlock(bare);
}

TEST_F(FlareParams, ShadowColorFilterIsOneValueForEveryHelper) {
    // Both helpers exist before the first write, so the value has to reach a block that was
    // already made.
    ParameterBlock *a = AddHelper()->GetLookBlock();
    ParameterBlock *b = AddHelper()->GetLookBlock();
    EXPECT_TRUE(a->IsStatic(PID_SHADOW_COLOR_FILTER));
    a->SetValue(PID_SHADOW_COLOR_FILTER, 0, 1);
    EXPECT_EQ(b->GetInt(PID_SHADOW_COLOR_FILTER, 0), 1);
    // Any other parameter stays the helper's own.
    a->SetValue(PID_CAST_SHADOWS, 0, 1);
    EXPECT_EQ(b->GetInt(PID_CAST_SHADOWS, 0), 0);
    // Checks sharing in the other direction and also puts the shared value back to 0, since it
    // outlives this scene and later helpers in the process would see it.
    b->SetValue(PID_SHADOW_COLOR_FILTER, 0, 0);
    EXPECT_EQ(a->GetInt(PID_SHADOW_COLOR_FILTER, 0), 0);
}

}  // namespace
