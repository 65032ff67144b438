// The particle object's catalogue as written down in its tables, and the
// factory settings a fresh block holds, read back by pid.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "quillstorms/object/QuillstormsParams.h"
#include "quillstorms/ui/QuillstormsRollupItems.h"
#include "tests/quillstorms/DefaultTable.h"
#include "vantor/core/Bits.h"
#include "vantor/core/Gradient.h"

namespace {

int L(float f) {
    return ftoi(f);
}

struct CatalogueRow {
    int group, pid, type, anim, min, max;
    const char *name;
};

// Group pid, pid, type, animatable, limits and name of every parameter.
const CatalogueRow catalogue[] = {
    {1, 79, 4, 1, 0, 1, "Fire"},
    {1, 77, 0, 0, L(0.0f), L(1e30f), "Attack Time"},
    {1, 78, 0, 0, L(0.0f), L(1e30f), "Sustain Time"},
    {1, 110, 6, 0, 0, 0, "Attack&Sustain Gradient"},
    {1, 51, 1, 0, 1, 32767, "Count"},
    {1, 76, 0, 0, L(0.0f), L(1e30f), "Rate"},
    {1, 151, 1, 0, 1, 32767, "Shot"},
    {1, 59, 1, 0, 0, 2, "Birth Type"},
    {1, 56, 4, 0, 0, 1, "Per Emitter"},
    {1, 102, 4, 1, 0, 1, "Freeze"},
    {1, 103, 0, 0, L(0.0f), L(1e30f), "Freeze Attack Time"},
    {1, 104, 0, 0, L(0.0f), L(1e30f), "Freeze Sustain Time"},
    {1, 111, 6, 0, 0, 0, "Freeze Attack&Sustain Gradient"},
    {1, 57, 0, 0, L(0.0f), L(1e30f), "Life Time"},
    {1, 68, 0, 1, L(0.0f), L(100.0f), "Life Variation"},
    {1, 98, 6, 1, 0, 0, "Life Mask Gradient"},
    {1, 99, 5, 1, 0, 0, "Life Mask"},
    {1, 53, 0, 1, L(-1e30f), L(1e30f), "Speed"},
    {1, 54, 0, 1, L(0.0f), L(100.0f), "Variation"},
    {1, 100, 6, 1, 0, 0, "Mask Gradient"},
    {1, 101, 5, 1, 0, 0, "Mask"},
    {1, 187, 4, 0, 0, 1, "Size Dependence ON"},
    {1, 188, 0, 1, L(-1e30f), L(1e30f), "Size Dependence"},
    {1, 152, 0, 1, L(0.0f), L(180.0f), "Direction Variation"},
    {1, 55, 1, 0, 0, 5, "Viewport Display Type"},
    {1, 144, 0, 0, L(0.0f), L(100.0f), "Percentage of Particles"},
    {1, 150, 1, 0, 0, 32767, "Random Seed"},
    {1, 186, 1, 0, -2147483647, 2147483647, "RollupFlags"},
    {2, 105, 5, 1, 0, 0, "Emitter Map"},
    {2, 80, 4, 1, 0, 1, "Use Material ID"},
    {2, 81, 1, 1, 1, 32767, "Material ID"},
    {2, 82, 4, 1, 0, 1, "Use Smoothing Group"},
    {2, 83, 1, 1, 1, 32767, "Smoothing Group"},
    {2, 108, 4, 1, 0, 1, "Use Selected Faces"},
    {2, 84, 1, 1, 1, 32767, "Face Reduce"},
    {2, 86, 1, 0, 0, 4, "Coordinate Source"},
    {2, 87, 1, 1, 1, 32767, "U Emitter"},
    {2, 88, 1, 1, 1, 32767, "V Emitter"},
    {2, 109, 4, 1, 0, 1, "Random Distribution"},
    {2, 89, 4, 0, 0, 1, "Show Emitter"},
    {2, 96, 4, 0, 0, 1, "Use Active Emitters only"},
    {2, 95, 1, 1, 0, 8, "Emit Direction"},
    {2, 106, 5, 1, 0, 0, "Direction Mask"},
    {2, 107, 0, 1, L(-1e30f), L(1e30f), "Dir. Mask Intensity"},
    {2, 97, 0, 1, L(0.0f), L(180.0f), "Max Emit Angle"},
    {2, 93, 4, 0, 0, 1, "Use Material"},
    {2, 94, 4, 0, 0, 1, "Use Lights"},
    {2, 189, 4, 0, 0, 1, "Use Fraged Spaces Only"},
    {2, 85, 0, 1, L(0.0f), L(1e30f), "Threshold"},
    {2, 90, 4, 1, 0, 1, "Use Color"},
    {2, 91, 2, 1, 0, 1900671690, "Color"},
    {2, 92, 0, 1, L(0.0f), L(100.0f), "RGB Variation"},
    {2, 112, 4, 0, 0, 1, "Manuel Update On"},
    {8, 145, 0, 1, L(-1e30f), L(1e30f), "Distance"},
    {8, 146, 0, 1, L(0.0f), L(100.0f), "Variation"},
    {8, 147, 5, 1, 0, 0, "Distance Mask"},
    {8, 148, 6, 1, 0, 0, "Distance Mask Gradient"},
    {8, 149, 1, 1, 0, 1, "Distance Direction"},
    {6, 52, 0, 1, L(0.0f), L(1e30f), "Size"},
    {6, 140, 0, 1, L(0.0f), L(100.0f), "Variation"},
    {6, 141, 5, 1, 0, 0, "Size Mask"},
    {6, 142, 6, 1, 0, 0, "Size Mask Gradient"},
    {6, 143, 6, 1, 0, 0, "Size Ages Gradient"},
    {4, 118, 1, 0, 0, 3, "Particle Types"},
    {4, 60, 1, 0, 0, 7, "Standard Particles"},
    {4, 120, 0, 1, L(0.0f), L(10.0f), "Tension"},
    {4, 121, 0, 1, L(0.0f), L(100.0f), "Tension Variation"},
    {4, 122, 0, 0, L(0.0f), L(1e30f), "Coarseness Render"},
    {4, 123, 0, 0, L(0.0f), L(1e30f), "Coarseness View"},
    {4, 124, 4, 0, 0, 1, "Automatic Coarseness"},
    {4, 166, 0, 1, L(0.0f), L(100.0f), "Instance Variation"},
    {4, 167, 5, 1, 0, 0, "Instance Mask"},
    {4, 168, 6, 1, 0, 0, "Instance Mask Gradient"},
    {4, 125, 4, 0, 0, 1, "Use Subtree Also"},
    {4, 165, 4, 0, 0, 1, "Normalize Size"},
    {4, 126, 1, 0, 0, 1, "Animation Offset Keying"},
    {4, 127, 1, 1, -32767, 32767, "Frame Offset"},
    {4, 128, 4, 0, 0, 1, "Map Type"},
    {4, 129, 0, 1, L(0.0f), L(1e30f), "Map Time"},
    {4, 130, 0, 1, L(0.0f), L(1e30f), "Map Distance"},
    {4, 131, 1, 0, 0, 3, "Material Source"},
    {5, 154, 1, 0, 0, 2, "Particle Axis"},
    {5, 155, 1, 0, 0, 7, "Alignment Type"},
    {5, 156, 0, 1, L(0.0f), L(180.0f), "Alignment Variation"},
    {5, 157, 3, 1, 0, 1900671690, "Alignment Vector"},
    {5, 158, 4, 1, 0, 1, "Invert Alignment"},
    {5, 132, 0, 1, L(0.0f), L(1e30f), "Time"},
    {5, 133, 0, 1, L(0.0f), L(100.0f), "Time Variation"},
    {5, 134, 0, 1, L(-1e30f), L(1e30f), "Phase"},
    {5, 135, 0, 1, L(0.0f), L(100.0f), "Phase Variation"},
    {5, 159, 0, 1, L(0.0f), L(1e30f), "Friction"},
    {5, 160, 0, 1, L(0.0f), L(1e30f), "Speed Dependence"},
    {5, 161, 0, 1, L(-1e30f), L(1e30f), "Size Dependence"},
    {5, 136, 1, 0, 0, 3, "Spin Axis Type"},
    {5, 162, 1, 0, 0, 2, "Particle Axis"},
    {5, 137, 0, 1, L(-1e30f), L(1e30f), "Stretch"},
    {5, 163, 0, 1, L(0.0f), L(1e30f), "Laziness"},
    {5, 164, 4, 1, 0, 1, "Invert Alignment"},
    {5, 138, 3, 1, 0, 1900671690, "Rotation Vector"},
    {5, 139, 0, 1, L(0.0f), L(180.0f), "Vector Variation"},
    {9, 169, 4, 1, 0, 1, "Fragmentation ON"},
    {9, 67, 0, 1, L(0.0f), L(100.0f), "Variation"},
    {9, 170, 5, 1, 0, 0, "Fragmentation Mask"},
    {9, 171, 6, 1, 0, 0, "Fragmentation Mask Gradient"},
    {9, 172, 0, 1, L(0.0f), L(1e30f), "Threshold"},
    {9, 174, 4, 0, 0, 1, "Use Lights"},
    {9, 178, 1, 0, 0, 1, "Fragment Type"},
    {9, 179, 0, 1, L(0.0f), L(1e30f), "Max Size"},
    {9, 180, 0, 1, L(0.0f), L(180.0f), "Smoothing Angle"},
    {9, 173, 0, 1, L(0.0f), L(1e30f), "Thickness"},
    {9, 175, 1, 1, 0, 32767, "Outside  Mat ID"},
    {9, 176, 1, 1, 0, 32767, "Edge     Mat ID"},
    {9, 177, 1, 1, 0, 32767, "Backside Mat ID"},
    {9, 190, 4, 0, 0, 1, "PLife Size Manipulation"},
    {9, 61, 4, 0, 0, 1, "Use Emitter Distance"},
    {9, 62, 4, 0, 0, 1, "Use Born Alignment"},
    {9, 63, 4, 0, 0, 1, "Use Emit Direction"},
    {9, 69, 4, 0, 0, 1, "Use Emit Direction"},
    {9, 181, 1, 0, 0, 2, "Rest Mesh Type"},
    {9, 182, 0, 1, L(0.0f), L(1e30f), "Rest Thickness"},
    {9, 183, 1, 1, 0, 32767, "Rest Outside  Mat ID"},
    {9, 184, 1, 1, 0, 32767, "Rest Edge     Mat ID"},
    {9, 185, 1, 1, 0, 32767, "Rest Backside Mat ID"},
    {7, 64, 0, 1, L(0.0f), L(1e30f), "Friction"},
    {7, 71, 0, 1, L(-1e30f), L(1e30f), "Repulsion"},
    {7, 66, 0, 1, L(-1e30f), L(1e30f), "Bounce"},
    {7, 65, 0, 1, L(0.0f), L(1e30f), "Radius"},
    {7, 191, 1, 0, -32767, 32767, "Dynamic Start-Time"},
    {3, 70, 4, 0, 0, 1, "Use Mask Previews"},
    {3, 50, 4, 0, 0, 1, "Show Masks in Viewport"},
    {3, 113, 1, 0, 0, 7, "Witch"},
    {3, 114, 1, 0, 1, 1000, "Width"},
    {3, 115, 1, 0, 1, 1000, "Height"},
    {3, 116, 0, 0, L(0.0f), L(100.0f), "Selfillumination"},
    {3, 117, 4, 0, 0, 1, "Use Lights"},
    {3, 153, 1, 0, 0, 2, "UVW Source"},
};

const ParameterDesc *FindRow(int pid, int &group) {
    for (const ParameterDesc *g = QuillstormsParamDescs; g->type != -1; ++g)
        for (const ParameterDesc *r = g->nested; r && r->type != -1; ++r)
            if (r->pid == pid) {
                group = g->pid;
                return r;
            }
    return nullptr;
}

}  // namespace

TEST(Catalogue, RootTableHoldsTheNineGroupsInOrder) {
    const int pids[] = {1, 2, 8, 6, 4, 5, 9, 7, 3};
    const char *names[] = {"Globals", "Type & Mapping"};
    int n = 0;
    for (const ParameterDesc *g = QuillstormsParamDescs; g->type != -1; ++g, ++n) {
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

TEST(Catalogue, EveryRowAsWrittenAndEveryPidOnce) {
    std::set<int> seen;
    int rows = 0;
    for (const ParameterDesc *g = QuillstormsParamDescs; g->type != -1; ++g)
        for (const ParameterDesc *r = g->nested; r->type != -1; ++r, ++rows) {
            EXPECT_TRUE(seen.insert(r->pid).second) << "pid " << r->pid << " twice";
            EXPECT_EQ(r->isStatic, 0);
            EXPECT_EQ(r->staticGroup, 0);
        }
    EXPECT_EQ(rows, 136);
    for (int unused : {58, 72, 73, 74, 75, 119})
        EXPECT_EQ(seen.count(unused), 0u) << unused;
    for (const CatalogueRow &c : catalogue) {
        SCOPED_TRACE(std::string(c.name) + " (pid " + std::to_string(c.pid) + ")");
        int group = 0;
        const ParameterDesc *r = FindRow(c.pid, group);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(group, c.group);
        EXPECT_EQ(r->type, c.type);
        EXPECT_EQ(r->animatable, c.anim);
        EXPECT_EQ(r->min, c.min);
        EXPECT_EQ(r->max, c.max);
        EXPECT_STREQ(r->name, c.name);
    }
}

TEST(Catalogue, AFreshBlockHoldsEveryDefaultAndAResetGivesTheSame) {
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
    block->SetValue(PID_MAP_TYPE, 0, 0);
    block->SetValue(PID_MAP_TYPE, 0, 2);
    EXPECT_EQ(block->GetInt(PID_MAP_TYPE), 2);
    DestroyParameterBlock(block);
}
