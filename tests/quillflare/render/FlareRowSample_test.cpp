// A shaded line back into the bitmap's pixels: clamping, the 65535
// truncation, the darkening and the alpha and depth switches.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/bitmap.h"
#include "quillflare/shade/FlareGather.h"
#include "quillflare/render/FlareRowSample.h"
#include "quillflare/render/FlareWorker.h"

// The scale 1.5259022e-05 is about 1/65535, so 65535 loads as 1.0. The second pixel's channels of
// 1 to 4 guard the round trip: the store truncates, so a product just under a whole number would
// come back one step too low.
TEST(RowLoad, ScalesChannelsAndTakesTheDepth) {
    BMM_Color_64 px[2] = {{65535, 32767, 0, 65535}, {1, 2, 3, 4}};
    // Depths are taken unscaled, even one as extreme as -1e30.
    float z[2] = {-5.0f, -1e30f};
    RowSample row[2];
    LoadRow(px, z, row, 2);
    EXPECT_FLOAT_EQ(row[0].r, 1.0f);
    EXPECT_FLOAT_EQ(row[0].g, 32767 * 1.5259022e-05f);
    EXPECT_EQ(row[0].b, 0.0f);
    EXPECT_FLOAT_EQ(row[1].a, 4 * 1.5259022e-05f);
    EXPECT_EQ(row[0].z, -5.0f);
    EXPECT_EQ(row[1].z, -1e30f);
    EXPECT_EQ(row[0].density, 0.0f);
    // A loaded line written back unchanged gives the same pixels.
    BMM_Color_64 back[2] = {};
    // The row can be stored without a depth array. As back starts at zero, the matching alphas
    // also show that default rules write alpha.
    StoreRow(row, back, nullptr, 2, RowStoreRules());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(back[i].r, px[i].r);
        EXPECT_EQ(back[i].g, px[i].g);
        EXPECT_EQ(back[i].b, px[i].b);
        EXPECT_EQ(back[i].a, px[i].a);
    }
}

namespace {

// One sample to store, the switches it is stored under, and the pixel and depth expected
// afterwards. The sample's fields run r, g, b, a, density, z.
struct StoreCase {
    const char *what;
    RowSample in;
    int affectAlpha, affectZ;
    int darken;  // the deciding cluster darkens: factor 0.5, brightness 0
    WORD r, g, b, a;
    float z;
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
// The alpha and depth in place before each store; finding them unchanged shows that the switch
// held the write back.
const WORD kOldAlpha = 1234;
const float kOldZ = -7.0f;

}  // namespace

TEST(RowStore, ConversionsAndSwitches) {
    // Density 2 times factor 0.5 gives exp(-1), about 0.3679, so 0.8 becomes 0.2943 and is stored
    // as 19287.
    const WORD dark = WORD(0.8f * std::exp(-1.0f) * 65535.0f);
    // The halves and quarters tell truncation from rounding: 0.25 * 65535 is 16383.75 and must
    // give 16383. The last case fixes the order of steps: 3.0 is clamped to 1.0 and then darkened
    // to about 0.368. Darkened first, it would be about 1.10 and clamp to full white.
    const StoreCase cases[] = {
        {"1.0 is 65535, 0.5 is 32767", {1.0f, 0.5f, 0.0f, 1.0f, 0, -3}, 1, 0, 0, 65535, 32767, 0, 65535, kOldZ},
        {"out of range clamps", {2.0f, -1.0f, 1.0001f, -0.5f, 0, -3}, 1, 0, 0, 65535, 0, 65535, 0, kOldZ},
        {"NaN and infinity clamp", {kNaN, INFINITY, -INFINITY, kNaN, 0, -3}, 1, 0, 0, 0, 65535, 0, 0, kOldZ},
        {"truncation toward zero",
         {0.99999f, 1.0f / 65535.0f * 0.999f, 0.25f, 0.5f, 0, -3},
         1,
         0,
         0,
         WORD(0.99999f * 65535.0f),
         0,
         16383,
         32767,
         kOldZ},
        {"Affect Alpha off keeps the alpha",
         {0.5f, 0.5f, 0.5f, 0.1f, 0, -3},
         0,
         0,
         0,
         32767,
         32767,
         32767,
         kOldAlpha,
         kOldZ},
        {"Affect Z writes the depth", {0.0f, 0.0f, 0.0f, 0.0f, 0, -3}, 1, 1, 0, 0, 0, 0, 0, -3.0f},
        {"darkening at density 0 keeps the colour",
         {0.8f, 0.8f, 0.8f, 1.0f, 0, -3},
         1,
         0,
         1,
         52428,
         52428,
         52428,
         65535,
         kOldZ},
        {"darkening at density 2: exp(-1)", {0.8f, 0.8f, 0.8f, 1.0f, 2, -3}, 1, 0, 1, dark, dark, dark, 65535, kOldZ},
        {"darkening after clamping",
         {3.0f, 3.0f, 3.0f, 1.0f, 2, -3},
         1,
         0,
         1,
         WORD(std::exp(-1.0f) * 65535.0f),
         WORD(std::exp(-1.0f) * 65535.0f),
         WORD(std::exp(-1.0f) * 65535.0f),
         65535,
         kOldZ},
    };
    ClusterRecord darkening;
    darkening.darkenOpacity = 1;
    darkening.darkenFactor = 0.5f;
    darkening.darkenBrightness = 0.0f;
    for (const StoreCase &c : cases) {
        SCOPED_TRACE(c.what);
        RowSample row = c.in;
        BMM_Color_64 px = {9, 9, 9, kOldAlpha};
        float z = kOldZ;
        RowStoreRules rules;
        // A null cluster means no darkening, whatever the sample's density.
        rules.darken = c.darken ? &darkening : nullptr;
        rules.affectAlpha = c.affectAlpha;
        rules.affectZ = c.affectZ;
        StoreRow(&row, &px, &z, 1, rules);
        EXPECT_EQ(px.r, c.r);
        EXPECT_EQ(px.g, c.g);
        EXPECT_EQ(px.b, c.b);
        EXPECT_EQ(px.a, c.a);
        EXPECT_EQ(z, c.z);
    }
}

// Brightness is the floor that the factor falls towards: exp(-density * factor) * (1 - brightness)
// + brightness, here 0.3679 * 0.75 + 0.25, about 0.526 at density 1.
TEST(RowStore, DarkeningFollowsBrightnessAndTheClusterSwitch) {
    ClusterRecord c;
    c.darkenFactor = 1.0f;
    c.darkenBrightness = 0.25f;
    EXPECT_FLOAT_EQ(DarkenFactor(c, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(DarkenFactor(c, 1.0f), std::exp(-1.0f) * 0.75f + 0.25f);
    // A cluster with "Use Darken Opacity" off leaves the colour alone.
    c.darkenOpacity = 0;
    // Density 4 would darken 0.5 to about 8642, so 32767 can only come from the switch being off.
    RowSample row = {0.5f, 0.5f, 0.5f, 1.0f, 4.0f, 0.0f};
    BMM_Color_64 px = {};
    RowStoreRules rules;
    rules.darken = &c;
    StoreRow(&row, &px, nullptr, 1, rules);
    EXPECT_EQ(px.r, 32767);
}

// The darkening of the whole frame is the cluster of the nearest blob: the
// last one of the list, which runs from distant to closest.
TEST(RowStore, TheNearestBlobsClusterDarkensTheFrame) {
    ClusterRecord distant, closest;
    BlobRecord distantRec, closestRec;
    distantRec.cluster = &distant;
    closestRec.cluster = &closest;
    BlobNode a, b;
    a.record = &distantRec;
    b.record = &closestRec;
    // The records are locals of this test, so the nodes must not own them.
    a.ownsRecord = b.ownsRecord = 0;
    ListHeader list;
    NewList(&list);
    // An empty list has no deciding cluster, and the result is null.
    EXPECT_EQ(DarkenCluster(&list), nullptr);
    AddTail(&list, &a.link);
    EXPECT_EQ(DarkenCluster(&list), &distant);
    AddTail(&list, &b.link);
    EXPECT_EQ(DarkenCluster(&list), &closest);
}
