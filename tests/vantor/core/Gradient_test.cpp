/*
 * Checks AColorGradient as its callers use it: evaluation, key editing by id or position, copying,
 * the chunk format and track painting. Mode bits run through the tests: 1 switches the alpha part
 * on, 2 the colour part, 4 clamps alpha and 8 clamps colour, and a new gradient has 7. Header,
 * ColorKeyChunk and AlphaKeyChunk build files by hand, so Load and Save are each held against the
 * format and not merely against each other. Elsewhere the bytes from Saved serve as the equality
 * test for whole gradients. In a file the single header has to come before the keys, because its
 * range and mode decide which of them are kept.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/chunk_bytes.h"
#include "TrackCanvas.h"
#include "vantor/core/Gradient.h"
#include "vantor/core/GradientTable.h"

namespace {

std::vector<float> Positions(GradientList *list) {
    std::vector<float> out;
    for (GradientNode *k = FirstKey(list); k; k = AColorGradient::FindNextKey(k))
        out.push_back(k->position);
    return out;
}

std::vector<int> Ids(GradientList *list) {
    std::vector<int> out;
    for (GradientNode *k = FirstKey(list); k; k = AColorGradient::FindNextKey(k))
        out.push_back(k->id);
    return out;
}

// Two gradients that save the same bytes agree in range, mode, list switches and keys. A list's
// factor is not part of the format, so it has to be compared separately.
Bytes Saved(AColorGradient &g, IOResult *res = nullptr) {
    return SavedBy([&](AppSave *s) { return g.Save(s); }, res);
}

// The body grows with the version: 12 bytes up to 16, the mode from 17 on, the two list switches
// from 19 on. Arguments that a version has no room for are dropped, so a test can pass the same
// values for old and new files.
Bytes Header(int version, float start, float end, uint32_t mode, int colorOn, int alphaOn) {
    Bytes body = Cat({I32(version), F32(start), F32(end)});
    if (version >= 17)
        body = Cat({body, U32(mode)});
    if (version >= 19)
        body = Cat({body, I32(colorOn), I32(alphaOn)});
    return Chunk(0x3F9, body);
}

// The multiplier is written from version 18 on and m is ignored below that. The order of the
// fields is the file's order; swapping two of them would still give a chunk of the right length.
Bytes ColorKeyChunk(int version, float x, int type, int id, float in, float out, Color c, float m) {
    Bytes body = Cat({F32(x), I32(type), I32(id), F32(in), F32(out), F32(c.r), F32(c.g), F32(c.b)});
    if (version >= 18)
        body = Cat({body, F32(m)});
    return Chunk(0x3FA, body);
}

// Laid out like a colour key, with one value float where the colour has three.
Bytes AlphaKeyChunk(int version, float x, int type, int id, float in, float out, float a, float m) {
    Bytes body = Cat({F32(x), I32(type), I32(id), F32(in), F32(out), F32(a)});
    if (version >= 18)
        body = Cat({body, F32(m)});
    return Chunk(0x3FB, body);
}

// One evaluation: build sets up a fresh gradient, which is then asked for its colour and alpha at
// x.
struct Eval {
    const char *what;
    std::function<void(AColorGradient &)> build;
    float x;
    Color color;
    float alpha;
};

const Color kWhite(1.0f, 1.0f, 1.0f);
const Color kRed(1.0f, 0.0f, 0.0f);

// Writes the values straight into the nodes, past the clamp of SetAlpha, so that values such as 3
// get in. Type and out tangent go to the left key and the in tangent to the right one, as these
// are what the span between them reads. The alpha part must be on, since CreateAlphaKey answers
// null otherwise.
void AlphaKeys(AColorGradient &g, float a0, float a1, int type = 0, float out = 0, float in = 0) {
    GradientAlphaNode *k0 = g.CreateAlphaKey(0.0f), *k1 = g.CreateAlphaKey(1.0f);
    k0->alpha = a0, k0->type = type, k0->outTan = out;
    k1->alpha = a1, k1->inTan = in;
}

// Goes through SetColor, so the mode in force at the call decides whether components above 1 are
// stored or cut. Callers that need them stored turn on bit 8 afterwards.
void ColorKeys(AColorGradient &g, Color c0, Color c1, float x0 = 0.2f, float x1 = 0.8f) {
    g.SetColor(x0, c0);
    g.SetColor(x1, c1);
}

}  // namespace

TEST(Gradient, Evaluates) {
    auto none = [](AColorGradient &) {};
    auto oneRed = [](AColorGradient &g) { g.SetColor(0.5f, kRed); };
    auto blackToWhite = [](AColorGradient &g) { ColorKeys(g, Color(0, 0, 0), kWhite); };
    // Without alpha keys the alpha is 1 - x, which is why the colour rows expect it too. Linear
    // alpha at 0.25 is 0.2 + 0.25 * 0.6 = 0.35. A spline from 0 to 1 with zero tangents gives 3 *
    // 0.0625 - 2 * 0.015625 = 0.15625 at 0.25, and an out tangent adds 0.140625 times itself
    // there.
    const Eval rows[] = {
        {"no keys", none, 0.0f, kWhite, 1.0f},
        {"no keys", none, 0.5f, kWhite, 0.5f},
        {"no keys", none, 1.0f, kWhite, 0.0f},
        {"no keys, below the range", none, -3.0f, kWhite, 1.0f},
        {"no keys, above the range", none, 7.0f, kWhite, 0.0f},
        {"one key", oneRed, 0.0f, kRed, 1.0f},
        {"one key", oneRed, 0.25f, kRed, 0.75f},
        {"one key", oneRed, 1.0f, kRed, 0.0f},
        {"two keys", blackToWhite, 0.5f, Color(0.5f, 0.5f, 0.5f), 0.5f},
        {"two keys, left of both", blackToWhite, 0.1f, Color(0, 0, 0), 0.9f},
        {"two keys, right of both", blackToWhite, 0.9f, kWhite, 0.1f},
        {"two keys, below the range", blackToWhite, -3.0f, Color(0, 0, 0), 1.0f},
        {"two keys, above the range", blackToWhite, 7.0f, kWhite, 0.0f},
        {"linear alpha", [](AColorGradient &g) { AlphaKeys(g, 0.2f, 0.8f); }, 0.25f, kWhite, 0.35f},
        {"spline alpha", [](AColorGradient &g) { AlphaKeys(g, 0.2f, 0.8f, 1); }, 0.5f, kWhite, 0.5f},
        {"spline alpha", [](AColorGradient &g) { AlphaKeys(g, 0.0f, 1.0f, 1); }, 0.25f, kWhite, 0.15625f},
        {"spline below 0", [](AColorGradient &g) { AlphaKeys(g, 0.0f, 0.0f, 1, -2.0f); }, 0.25f, kWhite, 0.0f},
        {"spline above 1, clamped", [](AColorGradient &g) { AlphaKeys(g, 1.0f, 1.0f, 1, 2.0f); }, 0.25f, kWhite, 1.0f},
        {"spline above 1, mode 3",
         [](AColorGradient &g) {
             // Mode 3 has both parts on and no clamp, so the overshoot survives: 1 + 2 * 0.140625
             // = 1.28125. The row before has the same keys in mode 7 and stops at 1.
             g.SetMode(3);
             AlphaKeys(g, 1.0f, 1.0f, 1, 2.0f);
         },
         0.25f, kWhite, 1.28125f},
        {"spline colour",
         [](AColorGradient &g) {
             ColorKeys(g, Color(0, 0, 0), Color(0, 1, 0), 0.0f, 1.0f);
             // SetColor makes linear keys; the left key's type alone turns the span into a curve.
             FirstKey(g.GetColorList())->type = 1;
         },
         0.25f, Color(0.0f, 0.15625f, 0.0f), 0.75f},
        {"colour above 1 kept without bit 8",
         [](AColorGradient &g) { ColorKeys(g, Color(0, 0, 0), Color(2, 2, 2), 0.0f, 1.0f); }, 0.5f, Color(1, 1, 1),
         0.5f},
        {"colour above 1 clamped with bit 8, between keys",
         [](AColorGradient &g) {
             ColorKeys(g, Color(2, 2, 2), Color(2, 2, 2), 0.0f, 1.0f);
             // Set after the keys: with bit 8 already on, SetColor would have stored 1 and there
             // would be nothing left to clamp during evaluation.
             g.SetMode(15);
         },
         0.5f, kWhite, 0.5f},
        {"colour above 1 exact at a key even with bit 8",
         [](AColorGradient &g) {
             ColorKeys(g, Color(2, 2, 2), Color(2, 2, 2), 0.0f, 1.0f);
             // At the position of a key the stored value is answered before clamping is reached,
             // so the 2 comes back although the same gradient answers 1 between its keys.
             g.SetMode(15);
         },
         1.0f, Color(2, 2, 2), 0.0f},
        {"colour part off by mode",
         [](AColorGradient &g) {
             g.SetColor(0.5f, kRed);
             // Mode 5 lacks bit 2: the red key stays in the list but white is answered, while
             // alpha still runs its keyless fall.
             g.SetMode(5);
         },
         0.5f, kWhite, 0.5f},
        {"both lists off by their flags",
         [](AColorGradient &g) {
             g.SetColor(0.5f, kRed);
             AlphaKeys(g, 0.2f, 0.2f);
             // A switched-off alpha list answers 1, unlike an empty one, which would give 0.5
             // here; the mode still has both parts on.
             g.GetColorList()->enabled = 0;
             g.GetAlphaList()->enabled = 0;
         },
         0.5f, kWhite, 1.0f},
    };
    for (const Eval &e : rows) {
        SCOPED_TRACE(std::string(e.what) + " at " + std::to_string(e.x));
        AColorGradient g;
        e.build(g);
        Color c = g.GetColor(e.x);
        EXPECT_NEAR(c.r, e.color.r, 1e-6f);
        EXPECT_NEAR(c.g, e.color.g, 1e-6f);
        EXPECT_NEAR(c.b, e.color.b, 1e-6f);
        EXPECT_NEAR(g.GetAlpha(e.x), e.alpha, 1e-6f);
        AColor ac = g.GetAColor(e.x);
        // Compared exactly, not within a tolerance: GetAColor has to give the very values of the
        // two separate calls.
        EXPECT_EQ(ac.r, c.r);
        EXPECT_EQ(ac.a, g.GetAlpha(e.x));
    }
}

namespace {

// The same bits (so that a not-a-number answer matches one).
bool SameBits(float a, float b) {
    // Stricter than ==, as it also tells 0.0 from -0.0.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A file may hold its keys in any order: they load as in position order, a
// later key at the position of an earlier one taking it over (id, type,
// tangents, value and all), a key outside the range left out whatever
// follows its position.
TEST(Gradient, KeysInAnyOrderLoadAsInPositionOrder) {
    struct Key {
        float x;
        int id;
        float value;
    };
    // Keys 1 and 3 share the position 0.1. The value doubles as in tangent and, negated, as out
    // tangent, so a field left over from the key that lost the position would show.
    const Key keys[] = {{0.9f, 1, 0.1f}, {0.1f, 2, 0.2f}, {0.5f, 3, 0.3f}, {0.1f, 4, 0.4f}, {0.3f, 5, 0.5f}};
    // The first two orders put key 3 after key 1, the last two the other way round, so both get to
    // win the shared position.
    const std::vector<std::vector<int>> orders = {{1, 2, 4, 0, 3}, {0, 1, 2, 3, 4}, {3, 2, 4, 1, 0}, {4, 3, 1, 2, 0}};
    for (const std::vector<int> &order : orders) {
        SCOPED_TRACE(testing::PrintToString(order));
        Bytes file = Header(19, 0.0f, 1.0f, 15, 1, 1);
        // This key at 1.5 lies outside [0, 1] and comes first in the file; it must be left out
        // without ending the load or disturbing the keys that follow.
        file = Cat({file, ColorKeyChunk(19, 1.5f, 0, 9, 0, 0, kRed, 1.0f)});
        for (int i : order) {
            const Key &k = keys[i];
            file = Cat({file, ColorKeyChunk(19, k.x, i % 2, k.id, k.value, -k.value, Color(k.value, 0.0f, 0.0f), 2.0f),
                        AlphaKeyChunk(19, k.x, i % 2, k.id, k.value, -k.value, k.value, 2.0f)});
        }
        AColorGradient g;
        MemoryLoad load(file);
        ASSERT_EQ(g.Load(load), IO_OK);
        // Of the two keys at 0.1 the one later in the file holds it.
        int atTenth = 0;
        // Leaves the index of the last key in this order whose position is 0.1.
        for (int i : order)
            atTenth = keys[i].x == 0.1f ? i : atTenth;
        // In position order: 0.1, 0.3, 0.5, 0.9. Five keys are read, but two share a position, so
        // each list holds four.
        const std::vector<int> want = {atTenth, 4, 2, 0};
        for (GradientList *list : {g.GetColorList(), g.GetAlphaList()}) {
            ASSERT_EQ(list->count, 4);
            GradientNode *key = FirstKey(list);
            for (int i : want) {
                ASSERT_NE(key, nullptr);
                EXPECT_EQ(key->position, keys[i].x);
                EXPECT_EQ(key->id, keys[i].id);
                EXPECT_EQ(key->type, i % 2);
                EXPECT_EQ(key->inTan, keys[i].value);
                EXPECT_EQ(key->outTan, -keys[i].value);
                EXPECT_EQ(key->multiplier, 2.0f);
                // The two lists hold different node types, so the value is read by the accessor
                // that fits the list.
                EXPECT_EQ(list == g.GetColorList() ? KeyColor(key).r : KeyAlpha(key), keys[i].value);
                key = AColorGradient::FindNextKey(key);
            }
        }
    }
}

}  // namespace

TEST(Gradient, AFlatCopyAnswersWhatTheGradientDoes) {
    const int type = GRADIENT_SPLINE;
    struct Row {
        const char *what;
        std::function<void(AColorGradient &)> build;
    } rows[] = {
        {"no keys", [](AColorGradient &) {}},
        {"one key each",
         [](AColorGradient &g) {
             g.SetColor(0.4f, Color(0.2f, 0.5f, 0.9f));
             g.SetAlpha(0.6f, 0.3f);
         }},
        {"linear and curved spans, tangents, values past the clamps",
         [&](AColorGradient &g) {
             const float xs[] = {0.0f, 0.1f, 0.35f, 0.5f, 0.8f, 1.0f};
             for (int i = 0; i < 6; ++i) {
                 // The colours run from -3 to 5.5 in red, so values on both sides of 0 to 1 are
                 // offered; the default mode raises the negative ones to 0 and keeps those above
                 // 1.
                 g.SetColor(xs[i], Color(1.7f * i - 3.0f, 0.3f * i, 2.0f - 0.5f * i));
                 g.SetAlpha(xs[i], 1.5f - 0.4f * i);
             }
             // The counter is not reset between the loops: the colour keys take 0 to 5 and the
             // alpha keys 6 to 11. Colour spans thus alternate between linear and curved, while
             // among the alpha keys those at 6 and 9 are linear.
             int i = 0;
             for (GradientNode *k = FirstKey(g.GetColorList()); k; k = AColorGradient::FindNextKey(k), ++i)
                 k->type = i % 2 ? type : GRADIENT_LINEAR, k->inTan = 0.5f * i - 1.0f, k->outTan = 2.0f - i;
             for (GradientNode *k = FirstKey(g.GetAlphaList()); k; k = AColorGradient::FindNextKey(k), ++i)
                 k->type = i % 3 ? type : GRADIENT_LINEAR, k->inTan = 1.5f - i, k->outTan = 0.25f * i;
         }},
        {"both clamps",
         [](AColorGradient &g) {
             g.SetColor(0.3f, Color(3.0f, -1.0f, 0.5f));
             g.SetColor(0.7f, Color(-2.0f, 4.0f, 0.5f));
             g.SetAlpha(0.2f, 2.5f);
             g.SetAlpha(0.9f, -0.5f);
             // Set last, so that the stored colours 3 and 4, which the default mode lets through,
             // meet the colour clamp when they are evaluated.
             g.SetMode(GRADIENT_ALPHA | GRADIENT_COLOR | GRADIENT_CLAMP_ALPHA | GRADIENT_CLAMP_COLOR);
         }},
        {"no clamps",
         [](AColorGradient &g) {
             g.SetColor(0.3f, Color(3.0f, -1.0f, 0.5f));
             g.SetColor(0.7f, Color(-2.0f, 4.0f, 0.5f));
             g.SetAlpha(0.2f, 2.5f);
             g.SetMode(GRADIENT_ALPHA | GRADIENT_COLOR);
         }},
        {"lists off by mode",
         [](AColorGradient &g) {
             g.SetColor(0.5f, kRed);
             g.SetAlpha(0.5f, 0.25f);
             // Turning the parts off has to follow the keys, since SetColor and SetAlpha make
             // nothing in a part that is off.
             g.SetMode(0);
         }},
        {"lists off by their flags",
         [](AColorGradient &g) {
             g.SetColor(0.5f, kRed);
             g.SetAlpha(0.5f, 0.25f);
             g.GetColorList()->enabled = 0;
             g.GetAlphaList()->enabled = 0;
         }},
        {"a range of its own",
         [](AColorGradient &g) {
             // A range other than [0, 1] comes from a file header, so this row loads one. The
             // points 0 and 1 are then ordinary inner positions, and the ends are -2 and 3.
             MemoryLoad load(Cat({Header(19, -2.0f, 3.0f, 15, 1, 1),
                                  ColorKeyChunk(19, -1.0f, 1, 1, 0.5f, -0.5f, Color(0.1f, 0.2f, 0.3f), 1.0f),
                                  ColorKeyChunk(19, 2.5f, 0, 2, 0, 0, Color(0.9f, 0.0f, 1.0f), 1.0f),
                                  AlphaKeyChunk(19, 0.5f, 0, 1, 0, 0, 0.5f, 1.0f)}));
             // ASSERT_EQ returns from this lambda and not from the test; the rows that follow
             // still run.
             ASSERT_EQ(g.Load(load), IO_OK);
         }},
    };
    // Every key's position, points between and around them, the range's ends
    // and beyond, and not a number.
    std::vector<float> xs = {-5.0f, -2.0f, -1.0f, 0.0f, 1.0f, 2.5f, 3.0f, 9.0f, std::nanf("")};
    // 401 points from -0.25 to 1.25, 0.00375 apart, overlapping the default range by a quarter on
    // either side.
    for (int i = 0; i <= 400; ++i)
        xs.push_back(-0.25f + 1.5f * float(i) / 400.0f);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        AColorGradient g;
        r.build(g);
        // Copied afresh for the row, so that the key positions added below belong to this gradient
        // alone.
        std::vector<float> at = xs;
        for (GradientList *list : {g.GetColorList(), g.GetAlphaList()})
            for (GradientNode *k = FirstKey(list); k; k = AColorGradient::FindNextKey(k))
                at.push_back(k->position);
        GradientTable table;
        // The table is compared with the gradient bit by bit, so it must repeat the same
        // arithmetic in the same order; a rearranged formula could differ in the last bit and fail
        // here.
        ASSERT_TRUE(table.Take(&g));
        for (float x : at) {
            SCOPED_TRACE(x);
            const Color want = g.GetColor(x), got = table.GetColor(x);
            EXPECT_TRUE(SameBits(got.r, want.r) && SameBits(got.g, want.g) && SameBits(got.b, want.b))
                << got.r << " " << got.g << " " << got.b << " for " << want.r << " " << want.g << " " << want.b;
            EXPECT_TRUE(SameBits(table.GetAlpha(x), g.GetAlpha(x))) << table.GetAlpha(x) << " for " << g.GetAlpha(x);
        }
    }
    // Too many keys for a table, or no gradient: nothing is taken.
    AColorGradient many;
    // The loop includes its upper bound and so makes kMaxKeys + 1 keys, one more than a table
    // holds.
    for (int i = 0; i <= GradientTable::kMaxKeys; ++i)
        many.SetAlpha(float(i) / GradientTable::kMaxKeys, 0.5f);
    GradientTable table;
    EXPECT_FALSE(table.Take(&many));
    EXPECT_FALSE(table.Take(nullptr));
    // One key less leaves exactly kMaxKeys, which still fits. It also shows that a table which
    // refused before can be used again.
    many.DeleteAlphaKey(1.0f);
    EXPECT_TRUE(table.Take(&many));
}

TEST(Gradient, KeysByIdAnswerTheirValuesAndWhiteOrOneOtherwise) {
    AColorGradient g;
    g.SetColor(0.5f, kRed);
    g.SetAlpha(0.5f, 0.25f);
    // The argument's type picks the overload: an int is a key id, a float a position. Writing 1
    // for 1.0f would quietly ask for a key.
    EXPECT_EQ(g.GetColor(1), kRed);
    EXPECT_EQ(g.GetColor(2), kWhite);
    EXPECT_FLOAT_EQ(g.GetAlpha(1), 0.25f);
    EXPECT_FLOAT_EQ(g.GetAlpha(9), 1.0f);
    g.SetMode(1);
    // The key with id 1 is still in the list, but a part that is off answers as if it were not.
    EXPECT_EQ(g.GetColor(1), kWhite);
}

TEST(Gradient, NewKeysTakeTheSmallestFreeIdAndTheCurrentValue) {
    AColorGradient g;
    for (float x : {0.1f, 0.2f, 0.3f, 0.4f})
        g.CreateColorKey(x);
    EXPECT_EQ(Ids(g.GetColorList()), (std::vector<int>{1, 2, 3, 4}));
    // Leaves the ids 1, 2 and 4, so the next key fills the gap with 3 instead of going on with 5.
    g.DeleteColorKey(3);
    g.CreateColorKey(0.9f);  // ids 1, 2, 4 present
    EXPECT_EQ(g.FindKey(g.GetColorList(), 0.9f)->id, 3);
    g.DeleteColorKey(1);
    g.CreateColorKey(0.05f);
    // In position order the keys are now at 0.05, 0.2, 0.4 and 0.9; the first and the last hold
    // the reused ids.
    EXPECT_EQ(Ids(g.GetColorList()), (std::vector<int>{1, 2, 4, 3}));
    EXPECT_EQ(g.GetColorList()->count, 4);

    // The key takes the gradient's value at its position, and a multiplier of at least 1.
    AColorGradient h;
    // No clamp, so the alpha of 3 counts in full: halfway between 0 and 3 the new key takes 1.5,
    // which is also its multiplier.
    h.SetMode(3);
    AlphaKeys(h, 0.0f, 3.0f);
    GradientAlphaNode *mid = h.CreateAlphaKey(0.5f);
    EXPECT_FLOAT_EQ(mid->alpha, 1.5f);
    EXPECT_FLOAT_EQ(mid->multiplier, 1.5f);
    EXPECT_EQ(mid->type, 0);
    // The key at 0.5 is already there, so the value at 0.25 is halfway to 1.5, that is 0.75, and
    // the multiplier stays at its lower limit of 1.
    EXPECT_FLOAT_EQ(h.CreateAlphaKey(0.25f)->multiplier, 1.0f);
    // A key already at the position is answered.
    EXPECT_EQ(h.CreateAlphaKey(0.5f), mid);
    // The keys at 0, 0.25, 0.5 and 1; asking for 0.5 a second time added none.
    EXPECT_EQ(h.GetAlphaList()->count, 4);

    // Outside the range, or with the part off, nothing is made.
    EXPECT_EQ(h.CreateAlphaKey(1.5f), nullptr);
    EXPECT_EQ(h.CreateColorKey(-0.1f), nullptr);
    AColorGradient alphaOnly(1);
    EXPECT_EQ(alphaOnly.CreateColorKey(0.5f), nullptr);
    EXPECT_EQ(alphaOnly.SetColor(0.5f, kRed), 0);
    EXPECT_EQ(alphaOnly.GetColorList()->count, 0);
}

TEST(Gradient, SetClampsAsTheModeSays) {
    struct Row {
        unsigned mode;
        float in, stored;
    } rows[] = {{7, 1.7f, 1.0f}, {3, 1.7f, 1.7f}, {7, -1.0f, 0.0f}, {3, -1.0f, 0.0f}};
    // Below 0 the value is raised to 0 in either mode; the upper limit applies with bit 4 set, as
    // in 7 but not in 3.
    for (const Row &r : rows) {
        AColorGradient g(r.mode);
        ASSERT_EQ(g.SetAlpha(0.5f, r.in), 1);
        EXPECT_FLOAT_EQ(g.GetAlpha(0.5f), r.stored) << r.mode << " " << r.in;
    }
    AColorGradient g;
    EXPECT_EQ(g.SetColor(1.5f, kRed), 0);
    EXPECT_EQ(g.GetColorList()->count, 0);
    // The default mode has no bit 8: the 2 is kept, while the -1 becomes 0 all the same.
    g.SetColor(0.5f, Color(2.0f, -1.0f, 0.5f));
    EXPECT_EQ(g.GetColor(0.5f), Color(2.0f, 0.0f, 0.5f));
    g.SetMode(15);
    // By id and with bit 8 on, the same colour is now stored as (1, 0, 0.5).
    g.SetColorKey(1, Color(2.0f, -1.0f, 0.5f));
    EXPECT_EQ(g.GetColor(1), Color(1.0f, 0.0f, 0.5f));
    // Setting a value keeps the key's multiplier.
    EXPECT_FLOAT_EQ(FirstKey(g.GetColorList())->multiplier, 1.0f);
}

TEST(Gradient, SetAColorChangesBothHalvesOrNeither) {
    // The colour half succeeds, the alpha half cannot: a key made for it goes again.
    AColorGradient colorOnly(2);
    EXPECT_EQ(colorOnly.SetAColor(0.5f, AColor(1, 0, 0, 0.5f)), 0);
    EXPECT_EQ(colorOnly.GetColorList()->count, 0);

    // A key that was there stays, with its colour.
    colorOnly.SetColor(0.5f, Color(0, 0, 1));
    EXPECT_EQ(colorOnly.SetAColor(0.5f, AColor(1, 0, 0, 0.5f)), 0);
    // The failed call must restore the state from before it: the key may not be removed, because
    // it was not made by that call, and its blue may not turn red.
    ASSERT_EQ(colorOnly.GetColorList()->count, 1);
    EXPECT_EQ(colorOnly.GetColor(0.5f), Color(0, 0, 1));

    AColorGradient none(0);
    EXPECT_EQ(none.SetAColor(0.5f, AColor(1, 0, 0, 0.5f)), 0);
    AColorGradient alphaOnly(1);
    // Here the alpha half would work and the colour half cannot, so no alpha key may be left
    // behind.
    EXPECT_EQ(alphaOnly.SetAColor(0.5f, AColor(1, 0, 0, 0.5f)), 0);
    EXPECT_EQ(alphaOnly.GetAlphaList()->count, 0);

    AColorGradient both;
    EXPECT_EQ(both.SetAColor(0.5f, AColor(1, 0, 0, 0.5f)), 1);
    EXPECT_EQ(both.GetColor(0.5f), kRed);
    EXPECT_FLOAT_EQ(both.GetAlpha(0.5f), 0.5f);
    // The two lists number their keys independently, so id 1 names a key in each, and one call
    // reaches both.
    EXPECT_EQ(both.SetAColorKey(1, AColor(0, 1, 0, 0.25f)), 1);
    EXPECT_FLOAT_EQ(both.GetAlpha(0.5f), 0.25f);
}

TEST(Gradient, KeyOperationsByIdNeedTheKeyAndThePart) {
    AColorGradient g;
    g.SetColor(0.5f, kRed);
    g.SetAlpha(0.5f, 0.5f);
    // A tangent pair is passed as in first, out second; got starts at zero, so the values read
    // back come from the getter.
    float tan[2] = {0.25f, -0.5f}, got[2] = {};
    EXPECT_EQ(g.SetColorKeyTan(1, tan), 1);
    EXPECT_EQ(g.GetColorKeyTan(1, got), 1);
    EXPECT_EQ(got[0], 0.25f);
    EXPECT_EQ(got[1], -0.5f);
    EXPECT_EQ(FirstKey(g.GetColorList())->inTan, 0.25f);
    // A null pair is refused with 0, though the key exists and the part is on.
    EXPECT_EQ(g.SetAlphaKeyTan(1, nullptr), 0);
    EXPECT_EQ(g.GetAlphaKeyTan(2, got), 0);
    int type = -1;
    EXPECT_EQ(g.SetAlphaKeyType(1, 1), 1);
    EXPECT_EQ(g.GetAlphaKeyType(1, type), 1);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(g.GetColorKeyType(7, type), 0);
    EXPECT_EQ(g.SetColorKey(7, kWhite), 0);
    EXPECT_EQ(g.DeleteAlphaKey(7), 0);
    // The key with id 1 remains in the colour list, so the zeros that follow come from the mode
    // and not from a missing key; the count of 1 confirms that the delete did nothing.
    g.SetMode(1);  // colour part off
    EXPECT_EQ(g.SetColorKey(1, kWhite), 0);
    EXPECT_EQ(g.SetColorKeyType(1, 0), 0);
    EXPECT_EQ(g.DeleteColorKey(1), 0);
    EXPECT_EQ(g.GetColorList()->count, 1);
    EXPECT_EQ(g.DeleteAlphaKey(1), 1);
    EXPECT_EQ(g.GetAlphaList()->count, 0);
}

TEST(Gradient, MovesAnswerWhetherTheKeyChangedItsPlace) {
    AColorGradient g;
    g.CreateColorKey(0.5f);
    // A lone key has nothing to pass, so a move inside the range answers 1.
    EXPECT_EQ(g.MoveColorKey(1, 0.7f), 1);  // the only key
    g.CreateColorKey(0.3f);                 // id 2
    g.CreateColorKey(0.9f);                 // id 3
    EXPECT_EQ(Positions(g.GetColorList()), (std::vector<float>{0.3f, 0.7f, 0.9f}));
    EXPECT_EQ(g.MoveColorKey(2, 0.4f), 1);  // still first
    // Moving from 0.4 to 0.8 passes the key at 0.7, so the ids read 1, 2, 3 from the front
    // afterwards.
    EXPECT_EQ(g.MoveColorKey(2, 0.8f), 2);  // past key 1
    EXPECT_EQ(Positions(g.GetColorList()), (std::vector<float>{0.7f, 0.8f, 0.9f}));
    EXPECT_EQ(Ids(g.GetColorList()), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(g.MoveColorKey(3, 0.1f), 2);  // to the front
    EXPECT_EQ(Ids(g.GetColorList()), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(g.MoveColorKey(3, 0.1f), 0);  // no move
    EXPECT_EQ(g.MoveColorKey(3, 1.5f), 0);  // outside the range
    EXPECT_EQ(g.MoveColorKey(9, 0.5f), 0);  // no such key
    // The overload that takes the node itself: key 1 goes from 0.7 to 0.95 past key 2 at 0.8 and
    // ends up last.
    auto *key = static_cast<GradientColorNode *>(g.FindKeyID(g.GetColorList(), 1));
    EXPECT_EQ(g.MoveColorKey(key, 0.95f), 2);
    EXPECT_EQ(Ids(g.GetColorList()), (std::vector<int>{3, 2, 1}));
}

TEST(Gradient, SearchesFindKeysAroundAPosition) {
    AColorGradient g;
    for (float x : {0.2f, 0.5f, 0.8f})
        g.CreateAlphaKey(x);
    GradientList *list = g.GetAlphaList();
    // Left unset on purpose of the search: FindKeys fills in the three pointers, with null where
    // there is no key.
    GradientNode *exact, *before, *after;
    // The answer is 1 when a key sits exactly at the position. before and after are then its
    // neighbours, not the key itself.
    EXPECT_EQ(g.FindKeys(list, &exact, &before, &after, 0.5f), 1);
    EXPECT_EQ(exact->position, 0.5f);
    EXPECT_EQ(before->position, 0.2f);
    EXPECT_EQ(after->position, 0.8f);
    EXPECT_EQ(g.FindKeys(list, &exact, &before, &after, 0.1f), 0);
    EXPECT_EQ(exact, nullptr);
    EXPECT_EQ(before, nullptr);
    EXPECT_EQ(after->position, 0.2f);
    EXPECT_EQ(g.FindKeys(list, &exact, &before, &after, 0.9f), 0);
    EXPECT_EQ(before->position, 0.8f);
    EXPECT_EQ(after, nullptr);

    // With keys present but none at or before x, the answer is the list's header node, not null.
    // It has to be compared with the header before it is cast to a key.
    EXPECT_EQ(g.FindKeyBeforeX(list, 0.1f), reinterpret_cast<ListNode *>(&list->header));
    EXPECT_EQ(reinterpret_cast<GradientNode *>(g.FindKeyBeforeX(list, 0.5f))->position, 0.5f);
    // The two searches are not symmetric: FindKeyBeforeX accepts a key at x itself, FindKeyBehindX
    // looks strictly to the right of it.
    EXPECT_EQ(g.FindKeyBehindX(list, 0.5f)->position, 0.8f);
    EXPECT_EQ(g.FindKeyBehindX(list, 0.8f), nullptr);
    EXPECT_EQ(g.FindPrevKey(FirstKey(list)), nullptr);
    // Both counts include the key at 0.5: 0.2 and 0.5 on one side, 0.5 and 0.8 on the other, so
    // together they come to one more than the three keys.
    EXPECT_EQ(g.NumAlphaKeysBeforeX(0.5f), 2);
    EXPECT_EQ(g.NumAlphaKeysBehindX(0.5f), 2);
    EXPECT_EQ(g.NumColorKeysBeforeX(0.5f), 0);
    AColorGradient empty;
    // An empty list answers null here instead of its header node, so callers meet two different
    // signs for no key.
    EXPECT_EQ(empty.FindKeyBeforeX(empty.GetAlphaList(), 0.5f), nullptr);
    EXPECT_EQ(empty.FindKeys(empty.GetAlphaList(), &exact, &before, &after, 0.5f), 0);
}

TEST(Gradient, FlipsMirrorOnePartOnly) {
    AColorGradient g;
    g.SetColor(0.25f, kRed);
    for (float x : {0.1f, 0.3f, 0.6f})
        g.SetAlpha(x, x);
    g.FlipAlphaGradient();
    std::vector<float> p = Positions(g.GetAlphaList());
    ASSERT_EQ(p.size(), 3u);
    // 1 - 0.6f is not exactly 0.4f, hence the tolerant comparison; 0.25 and 0.75 further down are
    // exact in float. The values travel with their keys, so the alpha 0.1 is found at 0.9.
    EXPECT_FLOAT_EQ(p[0], 0.4f);
    EXPECT_FLOAT_EQ(p[1], 0.7f);
    EXPECT_FLOAT_EQ(p[2], 0.9f);
    EXPECT_FLOAT_EQ(g.GetAlpha(0.9f), 0.1f);
    EXPECT_EQ(Positions(g.GetColorList()), (std::vector<float>{0.25f}));
    g.FlipColorGradient();
    EXPECT_EQ(Positions(g.GetColorList()), (std::vector<float>{0.75f}));
}

TEST(Gradient, CopiesTakeModeRangeKeysAndListSettings) {
    AColorGradient g;
    g.SetColor(0.5f, kRed);
    g.SetAlpha(0.25f, 0.5f);
    g.GetAlphaList()->factor = 3.0f;
    // Different from the default 7, so a copy that forgot the mode would be noticed.
    g.SetMode(3);

    AColorGradient into;
    Interval valid = FOREVER;
    ASSERT_EQ(g.GetValue(PARAM_GRADIENT, 0, &into, valid), 1);
    EXPECT_EQ(into.GetMode(), 3u);
    EXPECT_EQ(Saved(into), Saved(g));
    EXPECT_EQ(into.GetAlphaList()->factor, 3.0f);
    // The copy owns its keys.
    into.SetColor(0.5f, kWhite);
    EXPECT_EQ(g.GetColor(0.5f), kRed);

    AColorGradient from;
    // The other direction: the receiver pulls the contents of g in, where GetValue pushed them out
    // into its argument.
    ASSERT_EQ(from.SetValue(PARAM_GRADIENT, 0, &g), 1);
    EXPECT_EQ(Saved(from), Saved(g));

    Parameter *clone = g.Clone();
    auto *c = static_cast<AColorGradient *>(clone);
    EXPECT_EQ(Saved(*c), Saved(g));
    EXPECT_EQ(c->GetVersion(), kGradientVersion);
    // A clone belongs to the caller and is released through DeleteThis.
    clone->DeleteThis();

    // Only the parts of the receiver's mode are copied; a list copied onto itself stays.
    AColorGradient alphaOnly(1);
    // The receiver's own mode decides: with mode 1 the colour list handed in is passed over and
    // the alpha key is copied.
    alphaOnly.CloneData(g.GetColorList(), g.GetAlphaList());
    EXPECT_EQ(alphaOnly.GetColorList()->count, 0);
    EXPECT_EQ(alphaOnly.GetAlphaList()->count, 1);
    // A null list leaves that part alone, and the colour list given is the receiver's own.
    g.CloneData(g.GetColorList(), nullptr);
    EXPECT_EQ(g.GetColorList()->count, 1);

    // A receiver whose own keys the copied mode leaves out drops them and
    // turns that part off: what it saves then loads back the same.
    AColorGradient colourless(1), held;
    colourless.SetAlpha(0.5f, 0.25f);
    held.SetColor(0.5f, kRed);
    ASSERT_EQ(colourless.GetValue(PARAM_GRADIENT, 0, &held, valid), 1);
    // The mode copied is 1, so the red key is not merely hidden: list and switch both change. Load
    // treats a colour part that the header's mode leaves out the same way, which makes the round
    // trip below come out equal.
    EXPECT_EQ(held.GetColorList()->count, 0);
    EXPECT_EQ(held.GetColorList()->enabled, 0);
    AColorGradient reloaded;
    MemoryLoad load(Saved(held));
    ASSERT_EQ(reloaded.Load(load), IO_OK);
    EXPECT_EQ(Saved(reloaded), Saved(held));
}

TEST(Gradient, SavesTheHeaderThenEveryKey) {
    AColorGradient g;
    IOResult res = IO_ERROR;
    // Without keys the file is the header alone, here with the defaults: range 0 to 1, mode 7 and
    // both lists on.
    EXPECT_EQ(Saved(g, &res), Header(19, 0.0f, 1.0f, 7, 1, 1));
    EXPECT_EQ(res, IO_OK);

    g.SetColor(0.5f, Color(1.0f, 0.5f, 0.25f));
    g.SetAlpha(0.25f, 0.75f);
    float tan[2] = {0.5f, -0.5f};
    g.SetAlphaKeyTan(1, tan);
    g.SetAlphaKeyType(1, 1);
    // Colour keys are written before alpha keys, and in a tangent pair the in tangent comes first.
    EXPECT_EQ(Saved(g),
              Cat({Header(19, 0.0f, 1.0f, 7, 1, 1), ColorKeyChunk(19, 0.5f, 0, 1, 0, 0, Color(1.0f, 0.5f, 0.25f), 1.0f),
                   AlphaKeyChunk(19, 0.25f, 1, 1, 0.5f, -0.5f, 0.75f, 1.0f)}));

    // The header chunk takes 30 bytes, 6 for id and length and 24 of body, and the colour key
    // another 42. In bytes the limits thus stand before the header, right behind it and inside the
    // first key, so a failure at each stage has to reach the caller.
    for (ULONG limit : {ULONG(0), ULONG(30), ULONG(60)}) {
        FailingSave s(limit);
        EXPECT_EQ(g.Save(&s), IO_ERROR) << limit;
    }
}

TEST(Gradient, LoadsEveryVersionAndSavesItAsTheCurrentOne) {
    struct Row {
        int version;
        unsigned modeAfter;  // a gradient of mode 3 before the load
        float multiplier;    // of the colour key after the load
        int alphaOnAfter;
    } rows[] = {
        {16, 3, 1.0f, 1},  // no mode, no multipliers, no list flags
        {17, 15, 1.0f, 1},
        {18, 15, 4.0f, 1},
        {19, 15, 4.0f, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.version);
        // The same arguments for each version; the builders leave out what a version does not
        // store. Mode 15 and multiplier 4 are chosen to differ from what the gradient holds
        // without them.
        Bytes file = Cat({Header(r.version, 0.0f, 1.0f, 15, 1, 0),
                          ColorKeyChunk(r.version, 0.5f, 1, 7, 0.1f, 0.2f, Color(0.25f, 0.5f, 1.0f), 4.0f),
                          AlphaKeyChunk(r.version, 0.75f, 0, 3, 0, 0, 0.5f, 2.0f)});
        // Version 16 stores no mode, so the 3 set here has to survive that load; the later
        // versions replace it with 15.
        AColorGradient g(3);
        MemoryLoad load(file);
        ASSERT_EQ(g.Load(load), IO_OK);
        // After a load the gradient reports the version of the file, yet saving writes the current
        // one.
        EXPECT_EQ(g.GetVersion(), r.version);
        EXPECT_EQ(g.GetMode(), r.modeAfter);
        EXPECT_EQ(g.GetAlphaList()->enabled, r.alphaOnAfter);
        GradientNode *c = g.FindKeyID(g.GetColorList(), 7);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->type, 1);
        EXPECT_EQ(c->outTan, 0.2f);
        EXPECT_EQ(g.GetColor(7), Color(0.25f, 0.5f, 1.0f));
        EXPECT_EQ(c->multiplier, r.multiplier);
        // In the version 19 row the alpha list is switched off by its flag, but its key is loaded
        // nevertheless; it is the mode that rules keys out, not the flag.
        ASSERT_NE(g.FindKeyID(g.GetAlphaList(), 3), nullptr);

        // Saved as the current version, it loads back the same.
        Bytes saved = Saved(g);
        // The first 6 bytes are the chunk's id and length, so the version stands in bytes 6 to 9.
        EXPECT_EQ(Bytes(saved.begin() + 6, saved.begin() + 10), I32(19));
        AColorGradient again(3);
        MemoryLoad reload(saved);
        ASSERT_EQ(again.Load(reload), IO_OK);
        EXPECT_EQ(Saved(again), saved);
        EXPECT_EQ(again.GetMode(), g.GetMode());
        EXPECT_EQ(again.GetAlphaList()->enabled, g.GetAlphaList()->enabled);
    }
}

TEST(Gradient, LoadDropsKeysThatTheHeaderRulesOut) {
    // The header turns the colour part off and narrows the range; two alpha
    // keys at one position become one (the later wins); other chunks are skipped.
    Bytes file = Cat({Header(19, 0.0f, 0.5f, 1, 1, 1), ColorKeyChunk(19, 0.25f, 0, 1, 0, 0, kRed, 1),
                      AlphaKeyChunk(19, 0.25f, 0, 1, 0, 0, 0.1f, 1), Chunk(0x1234, U32(5)),
                      AlphaKeyChunk(19, 0.25f, 0, 2, 0, 0, 0.2f, 1), AlphaKeyChunk(19, 0.75f, 0, 3, 0, 0, 0.3f, 1)});
    AColorGradient g;
    // A key from before the load, which must be gone afterwards even though the file brings no
    // colour key that is kept.
    g.SetColor(0.1f, kRed);
    MemoryLoad load(file);
    ASSERT_EQ(g.Load(load), IO_OK);
    EXPECT_EQ(g.GetColorList()->count, 0);
    // The header's own colour switch is 1; the list is off because mode 1 lacks the colour bit.
    EXPECT_EQ(g.GetColorList()->enabled, 0);
    // Of the three alpha keys in the file, 0.75 lies beyond the narrowed end of 0.5 and two share
    // 0.25, so one is left.
    EXPECT_EQ(Positions(g.GetAlphaList()), (std::vector<float>{0.25f}));
    EXPECT_EQ(Ids(g.GetAlphaList()), (std::vector<int>{2}));
    EXPECT_FLOAT_EQ(g.GetAlpha(0.25f), 0.2f);
    EXPECT_EQ(g.GetEnd(), 0.5f);
}

TEST(Gradient, ABadFileLeavesTheGradientAsItWas) {
    AColorGradient g;
    g.SetColor(0.5f, kRed);
    // The snapshot for the comparisons below: a load that fails halfway must not have touched the
    // gradient's range, mode or keys.
    Bytes before = Saved(g);
    Bytes key = ColorKeyChunk(19, 0.25f, 0, 1, 0, 0, kWhite, 1);
    // Takes off the chunk's 6 leading bytes and the last float and wraps the rest again. The
    // length is consistent, but the body lacks the multiplier that a version 19 key must have.
    Bytes shortKey = Chunk(0x3FA, Bytes(key.begin() + 6, key.end() - 4));
    Bytes header = Header(19, 0, 1, 7, 1, 1);
    // A colour key id followed by a length of 2 and no body, too little for a key.
    Bytes badLength = Cat({header, Bytes{0xFA, 0x03, 0x02, 0x00, 0x00, 0x00}});
    Bytes cutHeader(header.begin(), header.end() - 2);
    // One header, before the keys: a later one would change the range and
    // switches the keys were made under.
    Bytes lateHeader = Cat({header, key, Header(19, 0, 0, 2, 0, 0)});
    // A second header is refused even when no key has been read yet.
    Bytes twoHeaders = Cat({header, Header(19, 0, 0.5f, 7, 1, 1), key});
    // One gradient goes through all the files, so a change made by one of them would also show in
    // the rounds that follow.
    for (const Bytes &file : {Cat({header, shortKey}), badLength, cutHeader, lateHeader, twoHeaders}) {
        MemoryLoad load(file);
        EXPECT_EQ(g.Load(load), IO_ERROR);
        EXPECT_EQ(Saved(g), before);
    }
}

TEST(Gradient, TracksShowFiftyOneColumnsOfColourTimesAlpha) {
    AColorGradient g;
    // No alpha keys are set, so alpha falls from 1 to 0 across the track and darkens the colours
    // towards black.
    g.SetColor(0.0f, kRed);
    g.SetColor(1.0f, Color(0, 0, 1));
    Rect track(0, 2, 100, 12);
    TrackCanvas canvas;
    EXPECT_EQ(g.PaintTrack(defaultDim, canvas.dc, track, track, 1.0f, 0, 0), 1);
    // The first, middle and last column. In the middle red and blue are 0.5 each, times alpha 0.5
    // makes 0.25, and 0.25 * 255 is cut to 63.
    for (int i : {0, 25, 50}) {
        float p = float(i) * 0.02f;
        Color c = g.GetColor(p) * g.GetAlpha(p);
        EXPECT_EQ(canvas.At(4 + i, 5), RGB(int(c.r * 255) & 0xFF, int(c.g * 255) & 0xFF, int(c.b * 255) & 0xFF)) << i;
    }
    // Columns 0 to 50 are painted from x = 4 on. At the last one alpha is 0 and the pixel black,
    // so white right after it marks the end of the strip.
    EXPECT_EQ(canvas.At(4 + 51, 5), RGB(255, 255, 255));
    // Row 1 lies above the track's top at 2 and has to stay as the canvas was.
    EXPECT_EQ(canvas.At(4 + 10, 1), RGB(255, 255, 255));
}
