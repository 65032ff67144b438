// The factory setting of every parameter of the particle object, written
// down from the catalogue, and the check of a block against all of them (with
// each parameter's type and name).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillstorms/object/QuillstormsParams.h"
#include "vantor/core/Gradient.h"

namespace default_table {

// The order is fixed by the types array in ExpectDefaults, which is indexed with these values; a
// kind added or moved here needs the same change there.
enum ValueKind { T_INT, T_BOOL, T_FLOAT, T_GRADIENT, T_MAP, T_COLOR, T_POINT3 };
// Marks kept in the value column in place of a number, running from 1001 to 1007. They are small
// enough for a float to hold exactly, so comparing with == works, and no plain setting in the
// table equals one of them. The gradient marks select a key list and UNWRITTEN selects an expected
// 0; NOMAP, WHITE and UP only tell the reader what the check for that kind demands.
enum Special { G_A = 1001, G_B, G_C, NOMAP, WHITE, UP, UNWRITTEN };

// One float column serves every kind, and kind decides how it is read: whole numbers are cast back
// to int, and 12345 survives that unchanged. Names are not unique ("Variation" stands under
// several pids), so pid is what identifies a row. The name is compared character for character,
// double spaces included.
struct DefaultRow {
    int pid;
    ValueKind kind;
    float value;
    const char *name;
};

// The factory setting of every parameter.
const DefaultRow defaults[] = {
    {79, T_BOOL, 0, "Fire"},
    {77, T_FLOAT, 0, "Attack Time"},
    {78, T_FLOAT, 0, "Sustain Time"},
    {110, T_GRADIENT, G_A, "Attack&Sustain Gradient"},
    {51, T_INT, 100, "Count"},
    {76, T_FLOAT, 100, "Rate"},
    {151, T_INT, 100, "Shot"},
    {59, T_INT, 1, "Birth Type"},
    {56, T_BOOL, 0, "Per Emitter"},
    {102, T_BOOL, 0, "Freeze"},
    {103, T_FLOAT, 0, "Freeze Attack Time"},
    {104, T_FLOAT, 0, "Freeze Sustain Time"},
    {111, T_GRADIENT, G_A, "Freeze Attack&Sustain Gradient"},
    {57, T_FLOAT, 3, "Life Time"},
    {68, T_FLOAT, 0, "Life Variation"},
    {98, T_GRADIENT, G_B, "Life Mask Gradient"},
    {99, T_MAP, NOMAP, "Life Mask"},
    {53, T_FLOAT, 1, "Speed"},
    {54, T_FLOAT, 0, "Variation"},
    {100, T_GRADIENT, G_B, "Mask Gradient"},
    {101, T_MAP, NOMAP, "Mask"},
    {187, T_BOOL, 0, "Size Dependence ON"},
    {188, T_FLOAT, 10, "Size Dependence"},
    {152, T_FLOAT, 0, "Direction Variation"},
    {55, T_INT, 3, "Viewport Display Type"},
    {144, T_FLOAT, 100, "Percentage of Particles"},
    {150, T_INT, 12345, "Random Seed"},
    {186, T_INT, 1, "RollupFlags"},
    {105, T_MAP, NOMAP, "Emitter Map"},
    {80, T_BOOL, 0, "Use Material ID"},
    {81, T_INT, 1, "Material ID"},
    {82, T_BOOL, 0, "Use Smoothing Group"},
    {83, T_INT, 1, "Smoothing Group"},
    {108, T_BOOL, 0, "Use Selected Faces"},
    {84, T_INT, 1, "Face Reduce"},
    {86, T_INT, 1, "Coordinate Source"},
    {87, T_INT, 10, "U Emitter"},
    {88, T_INT, 10, "V Emitter"},
    {109, T_BOOL, 0, "Random Distribution"},
    {89, T_BOOL, 0, "Show Emitter"},
    {96, T_BOOL, 0, "Use Active Emitters only"},
    {95, T_INT, 0, "Emit Direction"},
    {106, T_MAP, NOMAP, "Direction Mask"},
    {107, T_FLOAT, 1, "Dir. Mask Intensity"},
    {97, T_FLOAT, 90, "Max Emit Angle"},
    {93, T_BOOL, 0, "Use Material"},
    {94, T_BOOL, 0, "Use Lights"},
    {189, T_BOOL, 0, "Use Fraged Spaces Only"},
    {85, T_FLOAT, 0, "Threshold"},
    {90, T_BOOL, 0, "Use Color"},
    {91, T_COLOR, WHITE, "Color"},
    {92, T_FLOAT, 10, "RGB Variation"},
    {112, T_BOOL, 0, "Manuel Update On"},
    {70, T_BOOL, UNWRITTEN, "Use Mask Previews"},
    {50, T_BOOL, UNWRITTEN, "Show Masks in Viewport"},
    {113, T_INT, 6, "Witch"},
    {114, T_INT, 50, "Width"},
    {115, T_INT, 50, "Height"},
    {116, T_FLOAT, 100, "Selfillumination"},
    {117, T_BOOL, 0, "Use Lights"},
    {153, T_INT, 0, "UVW Source"},
    {118, T_INT, 0, "Particle Types"},
    {60, T_INT, 0, "Standard Particles"},
    {120, T_FLOAT, 1, "Tension"},
    {121, T_FLOAT, 0, "Tension Variation"},
    {122, T_FLOAT, 0.167, "Coarseness Render"},
    {123, T_FLOAT, 0.333, "Coarseness View"},
    {124, T_BOOL, 1, "Automatic Coarseness"},
    {166, T_FLOAT, 0, "Instance Variation"},
    {167, T_MAP, NOMAP, "Instance Mask"},
    {168, T_GRADIENT, G_B, "Instance Mask Gradient"},
    {125, T_BOOL, 0, "Use Subtree Also"},
    {165, T_BOOL, 1, "Normalize Size"},
    {126, T_INT, 0, "Animation Offset Keying"},
    {127, T_INT, 0, "Frame Offset"},
    {128, T_BOOL, 2, "Map Type"},
    {129, T_FLOAT, 1, "Map Time"},
    {130, T_FLOAT, 100, "Map Distance"},
    {131, T_INT, 0, "Material Source"},
    {154, T_INT, 2, "Particle Axis"},
    {155, T_INT, 0, "Alignment Type"},
    {156, T_FLOAT, 0, "Alignment Variation"},
    {157, T_POINT3, UP, "Alignment Vector"},
    {158, T_BOOL, 0, "Invert Alignment"},
    {132, T_FLOAT, 10, "Time"},
    {133, T_FLOAT, 0, "Time Variation"},
    {134, T_FLOAT, 0, "Phase"},
    {135, T_FLOAT, 0, "Phase Variation"},
    {159, T_FLOAT, 0, "Friction"},
    {160, T_FLOAT, 0, "Speed Dependence"},
    {161, T_FLOAT, 0, "Size Dependence"},
    {136, T_INT, 0, "Spin Axis Type"},
    {162, T_INT, 2, "Particle Axis"},
    {137, T_FLOAT, 0, "Stretch"},
    {163, T_FLOAT, 0, "Laziness"},
    {164, T_BOOL, 0, "Invert Alignment"},
    {138, T_POINT3, UP, "Rotation Vector"},
    {139, T_FLOAT, 0, "Vector Variation"},
    {52, T_FLOAT, 10, "Size"},
    {140, T_FLOAT, 0, "Variation"},
    {141, T_MAP, NOMAP, "Size Mask"},
    {142, T_GRADIENT, G_B, "Size Mask Gradient"},
    {143, T_GRADIENT, G_C, "Size Ages Gradient"},
    {64, T_FLOAT, 0, "Friction"},
    {71, T_FLOAT, 0, "Repulsion"},
    {66, T_FLOAT, 0, "Bounce"},
    {65, T_FLOAT, 10, "Radius"},
    {191, T_INT, 0, "Dynamic Start-Time"},
    {145, T_FLOAT, 0, "Distance"},
    {146, T_FLOAT, 0, "Variation"},
    {147, T_MAP, NOMAP, "Distance Mask"},
    {148, T_GRADIENT, G_B, "Distance Mask Gradient"},
    {149, T_INT, 0, "Distance Direction"},
    {169, T_BOOL, UNWRITTEN, "Fragmentation ON"},
    {67, T_FLOAT, 0, "Variation"},
    {170, T_MAP, NOMAP, "Fragmentation Mask"},
    {171, T_GRADIENT, G_B, "Fragmentation Mask Gradient"},
    {172, T_FLOAT, 0, "Threshold"},
    {174, T_BOOL, 0, "Use Lights"},
    {178, T_INT, 1, "Fragment Type"},
    {179, T_FLOAT, 10, "Max Size"},
    {180, T_FLOAT, 10, "Smoothing Angle"},
    {173, T_FLOAT, 1, "Thickness"},
    {175, T_INT, 0, "Outside  Mat ID"},
    {176, T_INT, 0, "Edge     Mat ID"},
    {177, T_INT, 0, "Backside Mat ID"},
    {190, T_BOOL, 0, "PLife Size Manipulation"},
    {61, T_BOOL, 0, "Use Emitter Distance"},
    {62, T_BOOL, 0, "Use Born Alignment"},
    {63, T_BOOL, 0, "Use Emit Direction"},
    {69, T_BOOL, 0, "Use Emit Direction"},
    {181, T_INT, 0, "Rest Mesh Type"},
    {182, T_FLOAT, 1, "Rest Thickness"},
    {183, T_INT, 0, "Rest Outside  Mat ID"},
    {184, T_INT, 0, "Rest Edge     Mat ID"},
    {185, T_INT, 0, "Rest Backside Mat ID"},
};

// A copy of one alpha key, so that the gradient's linked nodes can be compared by index with a
// plain list.
struct Key {
    float position, alpha;
    int type;
};

// Follows the node links from the first key until null, so the result keeps the list's order and
// an empty list gives an empty vector. The gradient is dereferenced at once, so the caller must
// rule out null first.
inline std::vector<Key> AlphaKeys(AColorGradient *g) {
    std::vector<Key> keys;
    GradientList *list = g->GetAlphaList();
    // The cast in the loop body is unchecked and relies on the alpha list holding nothing but
    // GradientAlphaNode entries.
    for (GradientNode *k = FirstKey(list); k; k = AColorGradient::FindNextKey(k))
        keys.push_back({k->position, static_cast<GradientAlphaNode *>(k)->alpha, k->type});
    return keys;
}

// The keys, in list order, behind each gradient mark, as position, alpha and type. G_A rises from
// 0 to 1 at the middle and falls back to 0; G_B climbs from 0 to 1 over the whole range.
inline std::vector<Key> ExpectedKeys(int set) {
    if (set == G_A)
        return {{0.0f, 0.0f, 1}, {0.5f, 1.0f, 1}, {1.0f, 0.0f, 0}};
    if (set == G_B)
        return {{0.0f, 0.0f, 0}, {1.0f, 1.0f, 0}};
    // Reached by G_C, but also by any other value: a new gradient mark needs its own branch above
    // or it will be compared with these keys.
    return {{0.75f, 1.0f, 1}, {1.0f, 0.0f, 0}};
}

// Every default of the table, read back from block by pid.
inline void ExpectDefaults(ParameterBlock *block) {
    // The loop runs over the table, not over the block, so a parameter of the block that has no
    // row here goes unnoticed.
    for (const DefaultRow &d : defaults) {
        // Adds name and pid to each failure message of this pass; without it a mismatch would not
        // say which row it came from.
        SCOPED_TRACE(std::string(d.name) + " (pid " + std::to_string(d.pid) + ")");
        // Indexed by ValueKind, so the entries stand in that enum's order: T_INT is 0 and picks
        // PARAM_INT, T_POINT3 is 6 and picks PARAM_POINT3.
        const int types[] = {PARAM_INT,    PARAM_BOOL,   PARAM_FLOAT, PARAM_GRADIENT,
                             PARAM_TEXMAP, PARAM_ACOLOR, PARAM_POINT3};
        EXPECT_EQ(block->GetParameterType(d.pid), types[d.kind]);
        EXPECT_EQ(block->GetParameterName(d.pid), d.name);
        switch (d.kind) {
            case T_INT:
            case T_BOOL:
                // Whole numbers and switches share the int getter, and a switch is compared by its
                // number, not merely as true or false: pid 128 is a T_BOOL row that must read back
                // 2. An UNWRITTEN row must read 0 instead of its mark 1007.
                EXPECT_EQ(block->GetInt(d.pid), d.value == UNWRITTEN ? 0 : int(d.value));
                break;
            case T_FLOAT:
                // Compared with gtest's small float tolerance, unlike the exact checks for
                // colours, points and gradient keys.
                EXPECT_FLOAT_EQ(block->GetFloat(d.pid), d.value);
                break;
            case T_MAP:
                // The value column is not consulted here; every map row expects an empty slot.
                EXPECT_EQ(block->GetTexmap(d.pid), nullptr);
                break;
            case T_COLOR: {
                // The expected colour is fixed at white, so a colour row with another default
                // would need a check that looks at its value.
                Color c = block->GetColor(d.pid);
                EXPECT_EQ(c.r, 1.0f);
                EXPECT_EQ(c.g, 1.0f);
                EXPECT_EQ(c.b, 1.0f);
                break;
            }
            case T_POINT3:
                // As with colours, the expected vector is fixed, here at +z.
                EXPECT_EQ(block->GetPoint3(d.pid), Point3(0.0f, 0.0f, 1.0f));
                break;
            case T_GRADIENT: {
                AColorGradient *g = block->GetAColorGradient(d.pid);
                // A failed ASSERT returns from ExpectDefaults, so the rows after this one stay
                // unchecked; the other kinds use EXPECT and carry on. The return is needed, as
                // AlphaKeys would dereference the null pointer.
                ASSERT_NE(g, nullptr);
                std::vector<Key> got = AlphaKeys(g), want = ExpectedKeys(int(d.value));
                // Equal sizes are required before the loop, which indexes both lists with one
                // counter.
                ASSERT_EQ(got.size(), want.size());
                for (size_t i = 0; i < got.size(); ++i) {
                    // Exact comparison is sound because 0, 0.5, 0.75 and 1 are all exact in a
                    // float.
                    EXPECT_EQ(got[i].position, want[i].position) << "key " << i;
                    EXPECT_EQ(got[i].alpha, want[i].alpha) << "key " << i;
                    EXPECT_EQ(got[i].type, want[i].type) << "key " << i;
                }
                // The gradient's colour list is separate from its alpha list and must hold no key
                // at all.
                EXPECT_EQ(FirstKey(g->GetColorList()), nullptr) << "no colour keys";
                break;
            }
        }
    }
}

}  // namespace default_table

using default_table::ExpectDefaults;
