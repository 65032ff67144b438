/*
 * Exercises the free functions that work on a bare GradientList: making, moving, deleting,
 * flipping, copying and evaluating keys. The tests build lists through ListCreateColorKey and
 * ListCreateAlphaKey, change them, then read the chain back through Positions and Ids and compare
 * list->count on its own, since links and count are separate state that must agree. The range is
 * passed with the calls and stands for [0, 1] where it is left out, so a test on another range has
 * to hand the same one to creation, evaluation and moves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "vantor/core/Gradient.h"
#include "vantor/core/GradientKeyList.h"

namespace {

// Hands the list to FreeGradientList, so that it is released also when an ASSERT leaves the test
// early.
struct ListDeleter {
    void operator()(GradientList *list) const { FreeGradientList(list); }
};
using ListPtr = std::unique_ptr<GradientList, ListDeleter>;

ListPtr NewList() {
    return ListPtr(NewGradientList());
}

// Follows the links from the first key until null and does not look at count, so a key that is
// linked but not counted, or the reverse, shows up as a difference between this answer and
// list->count.
std::vector<float> Positions(GradientList *list) {
    std::vector<float> out;
    for (GradientNode *k = FirstKey(list); k; k = GradientKeys::FindNextKey(k))
        out.push_back(k->position);
    return out;
}

std::vector<int> Ids(GradientList *list) {
    std::vector<int> out;
    for (GradientNode *k = FirstKey(list); k; k = GradientKeys::FindNextKey(k))
        out.push_back(k->id);
    return out;
}

}  // namespace

TEST(GradientKeyList, ANewKeyTakesTheSmallestIdNoKeyUses) {
    struct Row {
        std::vector<int> ids;  // of the keys at 0.1, 0.2, ... in that order
        int expected;
    };
    // The search starts at 1 and goes by the ids in use, not by their order or number: {3, 1, 2}
    // gives 4, {1, 1, 3} gives 2 although three keys exist, and the -1 and 0 of the last row take
    // up no place.
    const Row rows[] = {
        {{}, 1}, {{1, 2, 4}, 3}, {{2, 3}, 1}, {{3, 1, 2}, 4}, {{4, 3, 2}, 1}, {{1, 1, 3}, 2}, {{-1, 0, 1}, 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.ids));
        ListPtr list = NewList();
        float x = 0.1f;
        for (int id : row.ids) {
            // Creating a key numbers it, so the row's id is written over that number afterwards;
            // this is also how duplicates and ids below 1 get into the list.
            ListCreateAlphaKey(list.get(), x, 0.5f)->id = id;
            x += 0.1f;
        }
        // Asking for an id reserves nothing: the key created next receives the same number.
        // Position 0.95 is free, as the longest row ends near 0.3; an occupied position would
        // answer the old key instead.
        EXPECT_EQ(ListNewKeyID(list.get()), row.expected);
        EXPECT_EQ(ListCreateColorKey(list.get(), 0.95f, Color(0, 0, 0))->id, row.expected);
    }
}

TEST(GradientKeyList, KeysAreMadeInsideTheRangeOnlyAndSortedWithTheirValue) {
    ListPtr list = NewList();
    // The range [2, 4], as a gradient read from a file may have.
    EXPECT_EQ(ListCreateColorKey(list.get(), 0.5f, Color(1, 0, 0), 2.0f, 4.0f), nullptr);
    EXPECT_EQ(ListCreateColorKey(list.get(), 4.5f, Color(1, 0, 0), 2.0f, 4.0f), nullptr);
    // NaN compares false with both ends, so a check of the form x < start or x > end would let it
    // through; it must be refused like a position outside.
    EXPECT_EQ(ListCreateColorKey(list.get(), std::nanf(""), Color(1, 0, 0), 2.0f, 4.0f), nullptr);
    EXPECT_EQ(list->count, 0);
    // Made in the order 4, 2, 3, the keys get the ids 1, 2, 3, while the list sorts them by
    // position; read from the front the ids are therefore 2, 3, 1. Both ends of the range count as
    // inside.
    GradientColorNode *high = ListCreateColorKey(list.get(), 4.0f, Color(0.5f, 3.0f, 2.0f), 2.0f, 4.0f);
    GradientColorNode *low = ListCreateColorKey(list.get(), 2.0f, Color(0.25f, 0.5f, 0.75f), 2.0f, 4.0f);
    GradientColorNode *mid = ListCreateColorKey(list.get(), 3.0f, Color(-1, -2, -3), 2.0f, 4.0f);
    ASSERT_TRUE(high && low && mid);
    EXPECT_EQ(Positions(list.get()), (std::vector<float>{2.0f, 3.0f, 4.0f}));
    EXPECT_EQ(Ids(list.get()), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(list->count, 3);
    // The value as given (no clamping), a linear key, a multiplier of at least 1.
    EXPECT_EQ(KeyColor(mid), Color(-1, -2, -3));
    EXPECT_EQ(mid->type, GRADIENT_LINEAR);
    // The multiplier is the largest component but not less than 1: 3 from (0.5, 3, 2), and 1 from
    // (0.25, 0.5, 0.75).
    EXPECT_FLOAT_EQ(high->multiplier, 3.0f);
    EXPECT_FLOAT_EQ(low->multiplier, 1.0f);
    // A key already at the position is answered as it is.
    EXPECT_EQ(ListCreateColorKey(list.get(), 3.0f, Color(9, 9, 9), 2.0f, 4.0f), mid);
    EXPECT_EQ(KeyColor(mid), Color(-1, -2, -3));
    EXPECT_EQ(list->count, 3);
    // The control's range is [0, 1].
    EXPECT_EQ(ListCreateAlphaKey(list.get(), 1.5f, 0.5f), nullptr);
    EXPECT_FLOAT_EQ(ListCreateAlphaKey(list.get(), 0.5f, 2.5f)->multiplier, 2.5f);
}

TEST(GradientKeyList, EvaluatesOverItsRangeWithoutClamping) {
    struct Row {
        const char *what;
        float x;
        float alpha;
    };
    // Alpha keys (3, 2.0) and (3.5, -1.0) over [2, 4]: 1 at the start stands
    // left of the first key's value, the last key's value holds to the end.
    ListPtr keys = NewList();
    ListCreateAlphaKey(keys.get(), 3.0f, 2.0f, 2.0f, 4.0f);
    ListCreateAlphaKey(keys.get(), 3.5f, -1.0f, 2.0f, 4.0f);
    // Halfway between the keys, at 3.25, the linear value is 2 + 0.5 * (-1 - 2) = 0.5. The 2 and
    // the -1 come out unchanged, because clamping is left to the gradient's mode.
    const Row rows[] = {
        {"below the range", 0.0f, 2.0f}, {"left of the keys", 2.5f, 2.0f},   {"at a key", 3.0f, 2.0f},
        {"between", 3.25f, 0.5f},        {"right of the keys", 3.9f, -1.0f}, {"above the range", 9.0f, -1.0f},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_FLOAT_EQ(ListAlpha(keys.get(), row.x, 2.0f, 4.0f), row.alpha);
    }
    // Without keys: colour white, alpha from 1 at the start to 0 at the end.
    ListPtr none = NewList();
    EXPECT_EQ(ListColor(none.get(), 3.0f, 2.0f, 4.0f), Color(1, 1, 1));
    // (4 - 2.5) / (4 - 2) = 0.75: the fall runs over the given range, not over [0, 1].
    EXPECT_FLOAT_EQ(ListAlpha(none.get(), 2.5f, 2.0f, 4.0f), 0.75f);
    EXPECT_FLOAT_EQ(ListAlpha(none.get(), 0.25f), 0.75f);

    // The exact key is told; between keys none is.
    GradientNode *exact = nullptr;
    ListAlpha(keys.get(), 3.5f, 2.0f, 4.0f, &exact);
    EXPECT_EQ(exact, GradientKeys::FindKey(keys.get(), 3.5f));
    // exact still points to the key at 3.5 from the call before, so this checks that a miss writes
    // null instead of leaving the pointer alone.
    ListAlpha(keys.get(), 3.25f, 2.0f, 4.0f, &exact);
    EXPECT_EQ(exact, nullptr);
}

TEST(GradientKeyList, ASplineRunsFromTheLeftKeysOutTangentToTheRightKeysInTangent) {
    ListPtr list = NewList();
    GradientAlphaNode *left = ListCreateAlphaKey(list.get(), 0.0f, 0.0f);
    GradientAlphaNode *right = ListCreateAlphaKey(list.get(), 1.0f, 1.0f);
    left->type = GRADIENT_SPLINE;
    left->inTan = 100.0f;  // not used
    left->outTan = 1.0f;
    right->inTan = 1.0f;
    right->outTan = 100.0f;  // not used
    // With both tangents 1 the Hermite curve from (0, 0) to (1, 1) is the line.
    EXPECT_NEAR(ListAlpha(list.get(), 0.25f), 0.25f, 1e-6f);
    // Now 0.125 * 1 + 0.5 * 1 - 0.125 * 0 = 0.625, clear of the 0.5 of a straight line, so the two
    // interpolations can be told from each other.
    right->inTan = 0.0f;
    // h(0.5) = 0.125 t0 + 0.5 y1 - 0.125 t1.
    EXPECT_NEAR(ListAlpha(list.get(), 0.5f), 0.625f, 1e-6f);
    // The right key's type does not matter, the left one's does.
    left->type = GRADIENT_LINEAR;
    right->type = GRADIENT_SPLINE;
    EXPECT_NEAR(ListAlpha(list.get(), 0.5f), 0.5f, 1e-6f);
}

TEST(GradientKeyList, TheGradientAnswersItsListsValuesClampedByItsMode) {
    // The value class evaluates through its lists: both must agree everywhere.
    AColorGradient g(GRADIENT_ALPHA | GRADIENT_COLOR | GRADIENT_CLAMP_ALPHA | GRADIENT_CLAMP_COLOR);
    g.SetColor(0.2f, Color(0.9f, 0.1f, 0.5f));
    g.SetColor(0.7f, Color(0.0f, 1.0f, 0.25f));
    g.SetAlpha(0.4f, 1.0f);
    g.SetAlpha(0.6f, 0.0f);
    // Keys are numbered from 1 in the order they were made, so id 1 is the left key in both lists,
    // and its type and out tangent shape the span to its right.
    g.SetColorKeyType(1, GRADIENT_SPLINE);
    float tan[2] = {0.0f, 4.0f};  // overshoots above 1
    g.SetColorKeyTan(1, tan);
    g.SetAlphaKeyType(1, GRADIENT_SPLINE);
    float alphaTan[2] = {0.0f, -5.0f};  // dips below 0
    g.SetAlphaKeyTan(1, alphaTan);
    // The samples run from -0.1 to 1.1 in steps of 0.05, taking in both sides of the range as well
    // as the spans between keys.
    for (int i = -2; i <= 22; ++i) {
        float x = float(i) / 20.0f;
        SCOPED_TRACE(x);
        // The list functions do not clamp, so the expected value is clamped by hand. At a key the
        // gradient answers the stored value without clamping; the two still agree there because
        // the key values used here lie within 0 to 1.
        Color c = ListColor(g.GetColorList(), x);
        for (int k = 0; k < 3; ++k)
            c[k] = c[k] < 0.0f ? 0.0f : (c[k] > 1.0f ? 1.0f : c[k]);
        float a = ListAlpha(g.GetAlphaList(), x);
        a = a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a);
        EXPECT_EQ(g.GetColor(x), c);
        EXPECT_EQ(g.GetAlpha(x), a);
    }
}

TEST(GradientKeyList, MovesKeepTheOrderAndSayWhetherTheKeyPassedAnother) {
    struct Row {
        const char *what;
        int key;  // index into the keys at 2.5, 3, 3.5
        float to;
        // 0 when the key did not move, 1 when it moved but kept its place in the order, 2 when it
        // passed another key.
        int answer;
        std::vector<float> positions;
    };
    const Row rows[] = {
        {"within its place", 1, 3.2f, 1, {2.5f, 3.2f, 3.5f}},
        {"the first stays first", 0, 2.0f, 1, {2.0f, 3.0f, 3.5f}},
        {"past a neighbour", 0, 3.2f, 2, {3.0f, 3.2f, 3.5f}},
        {"to the front", 2, 2.1f, 2, {2.1f, 2.5f, 3.0f}},
        {"to the end of the range", 0, 4.0f, 2, {3.0f, 3.5f, 4.0f}},
        {"to where it is", 1, 3.0f, 0, {2.5f, 3.0f, 3.5f}},
        {"outside the range", 1, 4.5f, 0, {2.5f, 3.0f, 3.5f}},
        {"to NaN", 1, std::nanf(""), 0, {2.5f, 3.0f, 3.5f}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        ListPtr list = NewList();
        // The pointers stay in creation order, so row.key picks the same node whatever the list
        // order becomes. Steps of 0.5 from 2.5 are exact in float, which allows the exact
        // comparison of positions.
        GradientNode *keys[3];
        float x = 2.5f;
        for (GradientNode *&k : keys) {
            k = ListCreateColorKey(list.get(), x, Color(x, x, x), 2.0f, 4.0f);
            x += 0.5f;
        }
        EXPECT_EQ(ListMoveKey(list.get(), keys[row.key], row.to, 2.0f, 4.0f), row.answer);
        EXPECT_EQ(Positions(list.get()), row.positions);
        EXPECT_EQ(list->count, 3);
    }
    ListPtr list = NewList();
    EXPECT_EQ(ListMoveKey(list.get(), nullptr, 0.5f), 0);
    // A key already outside the range (the range narrowed) stays where it is.
    GradientNode *key = ListCreateAlphaKey(list.get(), 0.9f, 1.0f);
    // The target 0.5 is inside [0, 0.8]; the refusal comes from the key's present position, 0.9.
    EXPECT_EQ(ListMoveKey(list.get(), key, 0.5f, 0.0f, 0.8f), 0);
    EXPECT_FLOAT_EQ(key->position, 0.9f);
}

TEST(GradientKeyList, CopiesAreDeepAndTakeTheListsSettings) {
    ListPtr from = NewList(), to = NewList();
    ListCreateColorKey(from.get(), 0.25f, Color(1, 0, 0))->type = GRADIENT_SPLINE;
    ListCreateColorKey(from.get(), 0.75f, Color(0, 0, 1));
    from->enabled = 0;
    from->factor = 2.5f;
    // The receiver starts with more keys than the source, so the copy has to drop the surplus too;
    // a leftover would show in the count and the positions.
    ListCreateColorKey(to.get(), 0.5f, Color(0, 1, 0));
    ListCreateColorKey(to.get(), 0.6f, Color(0, 1, 0));
    ListCreateColorKey(to.get(), 0.7f, Color(0, 1, 0));

    // The size given is that of the nodes in the list, here colour nodes, so that the colour is
    // copied along with the common fields; the check through KeyColor covers this.
    ListCopy(to.get(), from.get(), sizeof(GradientColorNode));
    EXPECT_EQ(Positions(to.get()), (std::vector<float>{0.25f, 0.75f}));
    EXPECT_EQ(Ids(to.get()), Ids(from.get()));
    EXPECT_EQ(to->count, 2);
    EXPECT_EQ(to->enabled, 0);
    EXPECT_FLOAT_EQ(to->factor, 2.5f);
    EXPECT_EQ(FirstKey(to.get())->type, GRADIENT_SPLINE);
    EXPECT_EQ(KeyColor(GradientKeys::FindNextKey(FirstKey(to.get()))), Color(0, 0, 1));
    // The copies are keys of their own.
    ListMoveKey(to.get(), FirstKey(to.get()), 0.9f);
    EXPECT_EQ(Positions(from.get()), (std::vector<float>{0.25f, 0.75f}));

    // A list copied onto itself keeps its keys.
    ListCopy(from.get(), from.get(), sizeof(GradientColorNode));
    EXPECT_EQ(Positions(from.get()), (std::vector<float>{0.25f, 0.75f}));
    EXPECT_EQ(from->count, 2);
}

TEST(GradientKeyList, TakingMovesTheKeysOverAndLeavesTheSourceEmpty) {
    ListPtr from = NewList(), to = NewList();
    GradientNode *a = ListCreateAlphaKey(from.get(), 0.1f, 0.5f);
    GradientNode *b = ListCreateAlphaKey(from.get(), 0.9f, 0.5f);
    from->enabled = 0;
    ListCreateAlphaKey(to.get(), 0.5f, 0.5f);
    // The nodes themselves change lists: a and b stay valid pointers and are now reached from the
    // receiver, while the key it held at 0.5 is gone from the chain and the count.
    ListTake(to.get(), from.get());
    EXPECT_EQ(FirstKey(to.get()), a);
    EXPECT_EQ(GradientKeys::FindNextKey(a), b);
    EXPECT_EQ(GradientKeys::FindNextKey(b), nullptr);
    EXPECT_EQ(to->count, 2);
    EXPECT_EQ(to->enabled, 0);
    EXPECT_EQ(FirstKey(from.get()), nullptr);
    EXPECT_EQ(from->count, 0);
    // With one list in both roles, the emptying of the source must not take the keys away.
    ListTake(to.get(), to.get());
    EXPECT_EQ(to->count, 2);
}

TEST(GradientKeyList, DeletesAndFlipsKeepTheCountAndTheOrder) {
    ListPtr list = NewList();
    GradientNode *a = ListCreateAlphaKey(list.get(), 0.1f, 0.1f);
    ListCreateAlphaKey(list.get(), 0.3f, 0.3f);
    ListCreateAlphaKey(list.get(), 0.8f, 0.8f);
    // The expected positions are written as 1.0f - x because the float difference need not equal
    // the literal: 1.0f - 0.8f is not 0.2f. The order turns round too, hence the ids 3, 2, 1.
    ListFlip(list.get());
    EXPECT_EQ(Positions(list.get()), (std::vector<float>{1.0f - 0.8f, 1.0f - 0.3f, 1.0f - 0.1f}));
    EXPECT_EQ(Ids(list.get()), (std::vector<int>{3, 2, 1}));
    // After the flip this key is the last one, at 0.9, and still carries id 1.
    ListDeleteKey(list.get(), a);
    ListDeleteKey(list.get(), nullptr);
    EXPECT_EQ(Ids(list.get()), (std::vector<int>{3, 2}));
    EXPECT_EQ(list->count, 2);
    ListDeleteKeys(list.get());
    EXPECT_EQ(FirstKey(list.get()), nullptr);
    EXPECT_EQ(list->count, 0);
    // Ids are sought among the keys present, not taken from a counter, so an emptied list numbers
    // from 1 again.
    EXPECT_EQ(ListCreateAlphaKey(list.get(), 0.5f, 0.5f)->id, 1);
}
