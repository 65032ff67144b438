// The particle object's catalogue through a fresh block: its groups, every
// pid found once, and the factory settings, types and names read back by pid.
#include <gtest/gtest.h>

#include <set>

#include "quillstorms/object/QuillstormsParams.h"
#include "tests/quillstorms/DefaultTable.h"
#include "vantor/core/Gradient.h"

// The expected pids are the table's own order, which is not numeric: the group at index 2 has pid
// 8. The walk ends at the row whose type is -1.
TEST(Catalogue, RootTableHoldsTheNineGroupsInOrder) {
    const int pids[] = {1, 2, 8, 6, 4, 5, 9, 7, 3};
    const char *names[] = {"Globals", "Type & Mapping"};
    int n = 0;
    for (const ParameterDesc *g = QuillstormsParamDescs; g->type != -1; ++g, ++n) {
        // Fails before pids[n] can be read past its nine entries when the table has grown.
        ASSERT_LT(n, 9);
        EXPECT_EQ(g->type, PARAM_BLOCK);
        EXPECT_EQ(g->pid, pids[n]);
        EXPECT_EQ(g->animatable, 0);
        EXPECT_EQ(g->max, 35) << "the block version";
        ASSERT_NE(g->nested, nullptr);
    }
    EXPECT_EQ(n, 9);
    EXPECT_STREQ(QuillstormsParamDescs[0].name, names[0]);
    EXPECT_STREQ(QuillstormsParamDescs[4].name, names[1]);
}

// Every parameter is found through the top-level block by its pid alone, once,
// and none is shared by the class.
TEST(Catalogue, AFreshBlockFindsEveryPidOnceByPidAlone) {
    ParameterBlock *block = CreateParameterBlock(0, QuillstormsParamDescs, kQuillstormsBlockVersion);
    ASSERT_NE(block, nullptr);
    // These gaps give the total below: 50 to 191 is 142 numbers, less 6 leaves 136.
    std::set<int> unused = {58, 72, 73, 74, 75, 119};
    int found = 0;
    // Starts above the groups' own pids, 1 to 9, which would otherwise be taken for strays.
    for (int pid = 10; pid < 256; ++pid) {
        bool catalogued = pid >= 50 && pid <= 191 && !unused.count(pid);
        EXPECT_EQ(block->GetParameterType(pid) >= 0, catalogued) << pid;
        // Index 1 asks for a second match, and a negative type means there is none.
        EXPECT_LT(block->GetParameterType(pid, 1), 0) << pid << " twice";
        if (catalogued) {
            ++found;
            EXPECT_FALSE(block->IsStatic(pid)) << pid;
            ParameterBlock *group = block->GetParameterParent(pid);
            ASSERT_NE(group, nullptr) << pid;
            EXPECT_NE(group, block) << pid << " is in a group";
        }
    }
    EXPECT_EQ(found, 136);
    DestroyParameterBlock(block);
}

TEST(Catalogue, AFreshBlockHoldsEveryDefaultAndAResetGivesTheSame) {
    // Ties the expected values to the catalogue's size, so a parameter added without a row in the
    // table fails here first.
    ASSERT_EQ(sizeof(default_table::defaults) / sizeof(default_table::defaults[0]), 136u);
    ParameterBlock *block = CreateParameterBlock(0, QuillstormsParamDescs, kQuillstormsBlockVersion);
    ASSERT_NE(block, nullptr);
    SetQuillstormsDefaults(block);
    ExpectDefaults(block);
    EXPECT_EQ(block->GetInt(PID_MAP_TYPE), 2) << "the third mode, although declared a switch";

    // A second fresh block filled the same way (the "Default" button) gives the same table.
    ParameterBlock *reset = CreateParameterBlock(0, QuillstormsParamDescs, kQuillstormsBlockVersion);
    SetQuillstormsDefaults(reset);
    ExpectDefaults(reset);
    DestroyParameterBlock(reset);
    DestroyParameterBlock(block);
}

// The switches are set to 1 beforehand, so a default of 0 written over one of them would show in
// the values read back.
TEST(Catalogue, DefaultsLeaveTheThreeSwitchesAndTheMapsAlone) {
    ParameterBlock *block = CreateParameterBlock(0, QuillstormsParamDescs, kQuillstormsBlockVersion);
    for (int pid : {PID_FRAGMENTATION_ON, PID_USE_MASK_PREVIEWS, PID_SHOW_MASKS})
        block->SetValue(pid, 0, 1);
    SetQuillstormsDefaults(block);
    for (int pid : {PID_FRAGMENTATION_ON, PID_USE_MASK_PREVIEWS, PID_SHOW_MASKS})
        EXPECT_EQ(block->GetInt(pid), 1) << pid;
    SetQuillstormsDefaults(nullptr);  // nothing happens
    DestroyParameterBlock(block);
}

TEST(Catalogue, MapTypeKeepsItsThirdModeThroughAWrite) {
    ParameterBlock *block = CreateParameterBlock(0, QuillstormsParamDescs, kQuillstormsBlockVersion);
    // Writing 0 first makes the 2 a real change. A value reduced to on or off would be read back
    // as 1.
    block->SetValue(PID_MAP_TYPE, 0, 0);
    block->SetValue(PID_MAP_TYPE, 0, 2);
    EXPECT_EQ(block->GetInt(PID_MAP_TYPE), 2);
    DestroyParameterBlock(block);
}
