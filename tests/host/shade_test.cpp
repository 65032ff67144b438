/*
 * Checks what materials and texture maps answer for a shading point set by hand. A test puts
 * lights, coordinates or a material number into a TestShadeContext, passes it to Shade or to a
 * map's Eval methods, and compares the answer with values worked out from the inputs. Shade leaves
 * its result in the context's out, which outlives the call; that is why Shaded resets it first and
 * the MultiMtl test presets it. Shaded colours are compared within a tolerance, the checker's 0
 * and 1 exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "host/multimtl.h"
#include "host/patternmaps.h"
#include "host/stdmat.h"
#include "host/stdmaps.h"
#include "shade_fixture.h"
#include "support/scene_watch.h"

namespace {

// Each channel must differ by less than eps. A NaN channel fails, since comparisons with NaN are
// false.
bool Near(const Color &a, const Color &b, float eps = 1e-5f) {
    return std::fabs(a.r - b.r) < eps && std::fabs(a.g - b.g) < eps && std::fabs(a.b - b.b) < eps;
}

::testing::AssertionResult SameColor(const Color &got, const Color &want) {
    if (Near(got, want))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want (" << want.r
                                         << ", " << want.g << ", " << want.b << ")";
}

// A standard material with distinct colours, so each term shows which colour it took.
StdMat *TestMaterial() {
    StdMat *m = NewDefaultStdMat();
    m->SetAmbient(Color(0.1f, 0.2f, 0.3f), 0);
    m->SetDiffuse(Color(0.8f, 0.4f, 0.2f), 0);
    m->SetSpecular(Color(0.0f, 1.0f, 0.0f), 0);
    // With no highlight strength the specular colour stays out of the result until a case raises
    // it.
    m->SetShininess(0.0f, 0);
    m->SetShinStr(0.0f, 0);
    return m;
}

Color Shaded(Mtl *m, TestShadeContext &sc) {
    // Clears what an earlier call left, so one context can be shaded several times in a row.
    sc.ResetOutput();
    m->Shade(sc);
    return sc.out.c;
}

}  // namespace

// Each light adds the diffuse colour times its colour and diffuse
// coefficient; a head-on white light with coefficient 1 gives the diffuse
// colour itself, which is what an emitter's built-in light relies on.
TEST(StdMat, ShadesDiffuseAmbientAndHighlightByTheLights) {
    const Color diffuse(0.8f, 0.4f, 0.2f), ambient(0.1f, 0.2f, 0.3f);
    FixedLight headOn(Color(1, 1, 1), Point3(0, 0, 1), 1.0f, 1.0f);
    // The direction has unit length and z = 0.5, which is its cosine with the context's default
    // normal (0, 0, 1).
    FixedLight slanted(Color(1.0f, 0.5f, 1.0f), Point3(0.0f, 0.866f, 0.5f), 0.5f, 0.5f);
    FixedLight ambientOnly(Color(0.5f, 0.5f, 0.5f), Point3(0, 0, 1), 1.0f, 1.0f);
    ambientOnly.ambientOnly = TRUE;
    FixedLight missing(Color(1, 1, 1), Point3(0, 0, 1), 1.0f, 1.0f);
    // Illuminate still fills in white light and coefficient 1 for this one and only its return
    // value says no, so the case fails if a material ignores that value.
    missing.lit = FALSE;
    FixedLight specularOnly(Color(1, 1, 1), Point3(0, 0, 1), 1.0f, 1.0f, FALSE, TRUE);
    // The slanted light gives (0.8, 0.4, 0.2) * (1, 0.5, 1) * 0.5 = (0.4, 0.1, 0.1). Added to the
    // head-on light that makes 1.2 in red, so sums are not clamped at 1. The ambient-only light
    // gives 0.5 * (0.1, 0.2, 0.3); taken as an ordinary light it would give (0.4, 0.2, 0.1). For
    // the highlight, light and view both lie along the normal, so it is at its peak and strength
    // 0.5 halves the green specular colour.
    struct Case {
        const char *what;
        std::vector<LightDesc *> lights;
        Color ambientLight;
        std::function<void(StdMat *)> setup;
        Color want;
    } cases[] = {
        {"head-on white light", {&headOn}, Color(0, 0, 0), nullptr, diffuse},
        {"slanted coloured light", {&slanted}, Color(0, 0, 0), nullptr, Color(0.4f, 0.1f, 0.1f)},
        {"two lights add up", {&headOn, &slanted}, Color(0, 0, 0), nullptr, Color(1.2f, 0.5f, 0.3f)},
        {"a light that misses adds nothing", {&missing}, Color(0, 0, 0), nullptr, Color(0, 0, 0)},
        {"ambient light takes the ambient colour", {}, Color(0.5f, 1.0f, 1.0f), nullptr, Color(0.05f, 0.2f, 0.3f)},
        {"an ambient-only light lights the ambient colour",
         {&ambientOnly},
         Color(0, 0, 0),
         nullptr,
         Color(0.05f, 0.1f, 0.15f)},
        {"self-illuminated shows the diffuse colour unlit",
         {},
         Color(0, 0, 0),
         [](StdMat *m) { m->SetSelfIllum(1.0f, 0); },
         diffuse},
        {"a highlight along the normal adds the specular colour",
         {&specularOnly},
         Color(0, 0, 0),
         [](StdMat *m) { m->SetShinStr(0.5f, 0); },
         Color(0.0f, 0.5f, 0.0f)},
        {"no highlight strength, no highlight", {&specularOnly}, Color(0, 0, 0), nullptr, Color(0, 0, 0)},
    };
    for (const Case &c : cases) {
        // A new material for each case, because setup changes it.
        StdMat *m = TestMaterial();
        // A nullptr setup becomes an empty std::function, which would throw if called.
        if (c.setup)
            c.setup(m);
        TestShadeContext sc;
        sc.SetLights(c.lights);
        sc.ambientLight = c.ambientLight;
        EXPECT_TRUE(SameColor(Shaded(m, sc), c.want)) << c.what;
        EXPECT_EQ(sc.out.t, Color(0, 0, 0)) << c.what;
        m->DeleteMe();
    }
}

TEST(StdMat, DiffuseMapStandsInForTheDiffuseColour) {
    StdMat *m = TestMaterial();
    Checker *checker = new Checker;
    checker->color1 = Color(0, 0, 1);
    checker->color2 = Color(1, 1, 0);
    m->SetSubTexmap(0, checker);
    // The material itself asks for nothing here; the need for UV comes from the checker, which
    // reads channel 1 by default.
    EXPECT_EQ(m->Requirements(-1), ULONG(MTLREQ_UV));
    FixedLight headOn(Color(1, 1, 1), Point3(0, 0, 1), 1.0f, 1.0f);
    TestShadeContext sc;
    sc.SetLights({&headOn});
    // The head-on white light passes the surface colour through unchanged, so the result is the
    // checker's own: u = 0.25 falls in the color1 square, u = 0.75 in the color2 square.
    sc.uvw1 = Point3(0.25f, 0.25f, 0.0f);
    EXPECT_TRUE(SameColor(Shaded(m, sc), Color(0, 0, 1)));
    sc.uvw1 = Point3(0.75f, 0.25f, 0.0f);
    EXPECT_TRUE(SameColor(Shaded(m, sc), Color(1, 1, 0)));
    // With maps switched off the material falls back to its own diffuse colour, although the
    // checker is still attached.
    sc.doMaps = FALSE;
    EXPECT_TRUE(SameColor(Shaded(m, sc), Color(0.8f, 0.4f, 0.2f)));
    m->DeleteMe();
}

// The material number picks the entry modulo the count (negative numbers
// too); an empty entry leaves the output alone.
TEST(MultiMtl, ShadesTheEntryOfTheMaterialNumber) {
    MultiMtl *multi = new MultiMtl;
    // Entry 2 stays empty for now; the loop below relies on that.
    multi->SetNumSubMtls(3);
    PlainMtl *red = new PlainMtl, *green = new PlainMtl;
    red->color = Color(1, 0, 0), green->color = Color(0, 1, 0);
    multi->SetSubMtl(0, red);
    multi->SetSubMtl(1, green);
    // A grey that no entry produces, so an output left alone can be told from one that was
    // written.
    const Color untouched(0.25f, 0.25f, 0.25f);
    // With three entries, 4 picks 4 - 3 = 1 and -2 picks -2 + 3 = 1, both green, while -3 picks 0,
    // red. A bare % in C++ would leave -2 negative and index before the first entry.
    struct Case {
        int mtlNum;
        Color want;
    } cases[] = {{0, Color(1, 0, 0)}, {1, Color(0, 1, 0)},  {2, untouched},
                 {4, Color(0, 1, 0)}, {-2, Color(0, 1, 0)}, {-3, Color(1, 0, 0)}};
    for (const Case &c : cases) {
        TestShadeContext sc;
        sc.mtlNum = c.mtlNum;
        sc.out.c = untouched;
        multi->Shade(sc);
        EXPECT_TRUE(SameColor(sc.out.c, c.want)) << "material number " << c.mtlNum;
    }
    EXPECT_EQ(multi->NumSubMtls(), 3);
    EXPECT_EQ(multi->GetSubMtl(1), green);

    StdMat *mapped = TestMaterial();
    Checker *byColours = new Checker;
    byColours->mapChannel = 0;
    mapped->SetSubTexmap(0, byColours);
    multi->SetSubMtl(2, mapped);
    // -1 gathers the needs of all entries, of which only the mapped one has any. A specific number
    // wraps as in Shade: 0 is the plain red entry, and 5 modulo 3 is entry 2, the mapped one.
    EXPECT_EQ(multi->Requirements(-1), ULONG(MTLREQ_UV2));
    EXPECT_EQ(multi->Requirements(0), 0u);
    EXPECT_EQ(multi->Requirements(5), ULONG(MTLREQ_UV2));

    // Shrinking releases the entries that go (the watcher keeps the released
    // entry alive to be looked at: without it the entry goes with its last
    // reference).
    LifeWatch held(green);
    multi->SetNumSubMtls(1);
    EXPECT_EQ(multi->NumRefs(), 1);
    // The watcher being the sole dependent shows that the multi-material dropped its own
    // reference.
    EXPECT_EQ(green->GetDependents(), std::vector<ReferenceMaker *>{&held});
    TestShadeContext sc;
    // One entry is left, so 7 modulo 1 is 0 and red answers.
    sc.mtlNum = 7;
    multi->Shade(sc);
    EXPECT_TRUE(SameColor(sc.out.c, Color(1, 0, 0)));
    multi->SetNumSubMtls(0);
    // The previous Shade left red here, so the grey has to be put back before checking that
    // nothing is written.
    sc.out.c = untouched;
    multi->Shade(sc);  // nothing to shade with, nothing to divide by
    EXPECT_TRUE(SameColor(sc.out.c, untouched));
    multi->DeleteMe();
}

TEST(PatternMaps, CheckerSplitsTheUnitSquareByTiling) {
    Checker checker;
    // The tile count scales a coordinate, its whole part is dropped, and the halves that u and v
    // fall in decide: same half 0, different halves 1. So u = -0.25 wraps to 0.75, and with two
    // tiles (0.3, 0.1) becomes (0.6, 0.2), giving 1. A vTile of 0 pins v to the first half, which
    // leaves stripes along u: v = 0.9 still gives 0.
    struct Case {
        float uTile, vTile;
        Point3 uvw;
        float want;
    } cases[] = {
        {1, 1, Point3(0.25f, 0.25f, 0.0f), 0}, {1, 1, Point3(0.75f, 0.25f, 0.0f), 1},
        {1, 1, Point3(0.75f, 0.75f, 0.0f), 0}, {1, 1, Point3(0.25f, 0.75f, 0.0f), 1},
        {1, 1, Point3(1.25f, 0.25f, 0.0f), 0}, {1, 1, Point3(-0.25f, 0.25f, 0.0f), 1},
        {2, 2, Point3(0.3f, 0.1f, 0.0f), 1},   {1, 0, Point3(0.3f, 0.9f, 0.0f), 0},
        {1, 0, Point3(0.6f, 0.1f, 0.0f), 1},
    };
    for (const Case &c : cases) {
        checker.uTile = c.uTile, checker.vTile = c.vTile;
        TestShadeContext sc;
        sc.uvw1 = c.uvw;
        sc.uvw0 = Point3(0.25f, 0.25f, 0.0f) - c.uvw;  // elsewhere: channel 1 is the one read
        EXPECT_EQ(checker.EvalMono(sc), c.want) << c.uvw.x << ", " << c.uvw.y << " tiles " << c.uTile;
    }
    EXPECT_EQ(checker.Requirements(-1), ULONG(MTLREQ_UV));
    // The last row left vTile at 0.
    checker.uTile = checker.vTile = 1;
    checker.mapChannel = 0;
    EXPECT_EQ(checker.Requirements(-1), ULONG(MTLREQ_UV2));
    TestShadeContext sc;
    sc.uvw0 = Point3(0.75f, 0.25f, 0.0f);
    EXPECT_EQ(checker.EvalMono(sc), 1.0f);
    EXPECT_EQ(checker.EvalNormalPerturb(sc), Point3(0, 0, 0));
}

// The noise varies over space and phase, stays within its colours, and its
// bump points the way the value grows.
TEST(PatternMaps, NoiseVariesAndItsBumpFollowsTheGradient) {
    NoiseMap noise;
    noise.size = 10.0f;
    // Each bound starts at the far end of the allowed range, so the first sample moves both.
    float lo = 1.0f, hi = 0.0f;
    int uphill = 0, checked = 0;
    for (int i = 0; i < 200; ++i) {
        TestShadeContext sc;
        // The samples run along a slanted line about 1.6 apart, some 325 units in all, or over
        // thirty times the noise size.
        sc.p = Point3(1.37f * i, 0.71f * i, -0.53f * i);
        float v = noise.EvalMono(sc);
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        lo = std::fmin(lo, v), hi = std::fmax(hi, v);
        Point3 g = noise.EvalNormalPerturb(sc);
        // Where the noise is nearly flat the direction of the bump says little, and a step along
        // it may not change the value measurably.
        if (g.Length() < 1e-3f)
            continue;
        ++checked;
        TestShadeContext ahead, behind;
        // Steps of 0.01 are a thousandth of the noise size, short enough for the slope at the
        // point to decide which side is higher.
        ahead.p = sc.p + g.Normalize() * 0.01f;
        behind.p = sc.p - g.Normalize() * 0.01f;
        uphill += noise.EvalMono(ahead) > noise.EvalMono(behind);
    }
    EXPECT_GT(hi - lo, 0.3f);
    // Guards the next check: if most points were skipped as flat, uphill could equal checked
    // without proving much.
    EXPECT_GT(checked, 150);
    EXPECT_EQ(uphill, checked);

    TestShadeContext sc;
    sc.p = Point3(3.3f, 4.4f, 5.5f);
    float before = noise.EvalMono(sc);
    noise.phase = 0.7f;
    EXPECT_NE(noise.EvalMono(sc), before);
    // Blending two equal colours gives that colour whatever the noise value is.
    noise.color1 = Color(1, 0, 0), noise.color2 = Color(1, 0, 0);
    EXPECT_TRUE(SameColor(Color(noise.EvalColor(sc)), Color(1, 0, 0)));
    // The noise is driven by the position p, so it asks for no texture coordinates.
    EXPECT_EQ(noise.Requirements(-1), 0u);
}

TEST(PatternMaps, SolidColorAndPlainMaterialAnswerTheirColour) {
    SolidColorMap map;
    map.color = Color(0.2f, 0.4f, 0.6f);
    PlainMtl plain;
    plain.SetDiffuse(Color(0.6f, 0.4f, 0.2f), 0);
    TestShadeContext sc;
    EXPECT_TRUE(SameColor(Color(map.EvalColor(sc)), map.color));
    // 0.4 is the mean of 0.2, 0.4 and 0.6; the comparison allows for rounding.
    EXPECT_FLOAT_EQ(map.EvalMono(sc), 0.4f);
    // No lights are set and the ambient light is black, yet the full colour comes out: the plain
    // material does not depend on lighting.
    plain.Shade(sc);
    EXPECT_TRUE(SameColor(sc.out.c, Color(0.6f, 0.4f, 0.2f)));
}
