// New key ids against the rule they are defined by, the searches at and
// beyond the last key (where a reader appends), keys made with the id a file
// gives, and a gradient read from keys in any order.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <random>
#include <vector>

#include "support/chunk_bytes.h"
#include "vantor/core/Gradient.h"
#include "vantor/core/GradientKeyList.h"

namespace {

struct ListDeleter {
    void operator()(GradientList *list) const { FreeGradientList(list); }
};
using ListPtr = std::unique_ptr<GradientList, ListDeleter>;

// A list of alpha keys at 0.001, 0.002, ... with these ids in that order.
ListPtr ListWithIds(const std::vector<int> &ids) {
    ListPtr list(NewGradientList());
    float x = 0.0f;
    for (int id : ids) {
        x += 0.001f;
        ListCreateAlphaKey(list.get(), x, 0.5f)->id = id;
    }
    return list;
}

// The rule as it is stated: start at 1; whenever a key has the candidate,
// take the next one and look again from the first key.
int DirectRule(GradientList *list) {
    int id = 1;
    for (GradientNode *key = FirstKey(list); key;) {
        if (key->id == id) {
            ++id;
            key = FirstKey(list);
        } else {
            key = GradientKeys::FindNextKey(key);
        }
    }
    return id;
}

std::vector<int> Ids(GradientList *list) {
    std::vector<int> out;
    for (GradientNode *k = FirstKey(list); k; k = GradientKeys::FindNextKey(k))
        out.push_back(k->id);
    return out;
}

std::vector<float> Positions(GradientList *list) {
    std::vector<float> out;
    for (GradientNode *k = FirstKey(list); k; k = GradientKeys::FindNextKey(k))
        out.push_back(k->position);
    return out;
}

}  // namespace

TEST(GradientKeyIds, ANewIdIsWhatTheRuleGivesWithClashesAndStrayIds) {
    struct Row {
        std::vector<int> ids;
        int expected;  // the smallest positive id none of them has
    } rows[] = {
        {{}, 1},
        {{1}, 2},
        {{5, 4, 3, 2, 1}, 6},          // every candidate clashes, last key first
        {{1, 2, 3, 4, 5}, 6},          // every candidate clashes, first key first
        {{2, 2, 2}, 1},                // repeated ids
        {{1, 1, 2, 2, 4, 4}, 3},       // clashes, then a gap
        {{3, 1, 2, 5}, 4},             // a gap inside
        {{0, -1, INT_MIN, 1}, 2},      // ids that are no candidates
        {{INT_MAX, 2, 1}, 3},          // an id far beyond the count
        {{4, 3, 2}, 1},                // 1 free below the others
        {{2, 3, 4, 5, 6, 7, 8, 1}, 9}, // as many ids as keys, 1 last
        {{1, 2, 3, 4, 5, 6, 7, 9}, 8}, // the count plus one taken, the count free
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.ids));
        ListPtr list = ListWithIds(row.ids);
        EXPECT_EQ(DirectRule(list.get()), row.expected);
        EXPECT_EQ(ListNewKeyID(list.get()), row.expected);
        EXPECT_EQ(ListCreateColorKey(list.get(), 0.9f, Color(0, 0, 0))->id, row.expected);
    }
    // Lists of random ids from -2 to 12, as many as 12 keys.
    std::minstd_rand draw(11);
    for (int n = 0; n < 300; ++n) {
        std::vector<int> ids(draw() % 13);
        for (int &id : ids)
            id = int(draw() % 15) - 2;
        SCOPED_TRACE(testing::PrintToString(ids));
        ListPtr list = ListWithIds(ids);
        ASSERT_EQ(ListNewKeyID(list.get()), DirectRule(list.get()));
    }
}

TEST(GradientKeyIds, AKeyMadeWithAGivenIdKeepsItAndAKeyThereStaysAsItWas) {
    ListPtr list = ListWithIds({1, 2});
    GradientColorNode *given = ListCreateColorKeyWithID(list.get(), 0.5f, Color(0.5f, 2.0f, 0.0f), 2);
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(given->id, 2) << "an id already used is taken as it is";
    EXPECT_FLOAT_EQ(given->multiplier, 2.0f);
    EXPECT_EQ(KeyColor(given), Color(0.5f, 2.0f, 0.0f));
    EXPECT_EQ(ListCreateAlphaKeyWithID(list.get(), 0.75f, 0.25f, 0)->id, 0);
    EXPECT_EQ(ListCreateColorKeyWithID(list.get(), 0.5f, Color(1, 1, 1), 9), given) << "the key at 0.5";
    EXPECT_EQ(given->id, 2);
    EXPECT_EQ(ListCreateAlphaKeyWithID(list.get(), 1.5f, 0.25f, 9), nullptr) << "outside the range";
    EXPECT_EQ(list->count, 4);
    EXPECT_EQ(Ids(list.get()), (std::vector<int>{1, 2, 2, 0}));
}

// Keys at 0.25, 0.5, 0.5 (a key moved onto another's position) and 0.75.
TEST(GradientKeyIds, SearchesAtAndBeyondTheLastKeyAnswerAsTheWalk) {
    ListPtr list(NewGradientList());
    GradientNode *k25 = ListCreateAlphaKey(list.get(), 0.25f, 0.0f);
    GradientNode *k50 = ListCreateAlphaKey(list.get(), 0.5f, 0.0f);
    GradientNode *k60 = ListCreateAlphaKey(list.get(), 0.6f, 0.0f);
    GradientNode *k75 = ListCreateAlphaKey(list.get(), 0.75f, 0.0f);
    ASSERT_EQ(ListMoveKey(list.get(), k60, 0.5f), 1) << "after the key at 0.5, in the same place";
    ASSERT_EQ(Positions(list.get()), (std::vector<float>{0.25f, 0.5f, 0.5f, 0.75f}));
    struct Row {
        float x;
        GradientNode *found, *before, *after, *behind;
        ListNode *insertAfter;
    } rows[] = {
        // Below every key a new one goes first: after the list's head.
        {0.0f, nullptr, nullptr, k25, k25, reinterpret_cast<ListNode *>(&list->header)},
        {0.25f, k25, nullptr, k50, k50, &k25->node},
        {0.3f, nullptr, k25, k50, k50, &k25->node},
        {0.5f, k50, k25, k60, k75, &k60->node},  // the first key there; a new one goes after both
        {0.75f, k75, k60, nullptr, nullptr, &k75->node},
        {0.8f, nullptr, k75, nullptr, nullptr, &k75->node},
        {1.0f, nullptr, k75, nullptr, nullptr, &k75->node},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.x);
        GradientNode *exact, *before, *after;
        EXPECT_EQ(GradientKeys::FindKeys(list.get(), &exact, &before, &after, row.x), row.found ? 1 : 0);
        EXPECT_EQ(exact, row.found);
        EXPECT_EQ(before, row.before);
        EXPECT_EQ(after, row.after);
        EXPECT_EQ(GradientKeys::FindKey(list.get(), row.x), row.found);
        EXPECT_EQ(GradientKeys::FindKeyBehindX(list.get(), row.x), row.behind);
        EXPECT_EQ(GradientKeys::FindKeyBeforeX(list.get(), row.x), row.insertAfter);
    }
    // An empty list has none of them.
    ListPtr empty(NewGradientList());
    GradientNode *exact, *before, *after;
    EXPECT_EQ(GradientKeys::FindKeys(empty.get(), &exact, &before, &after, 0.5f), 0);
    EXPECT_TRUE(!exact && !before && !after);
    EXPECT_EQ(GradientKeys::FindKey(empty.get(), 0.5f), nullptr);
    EXPECT_EQ(GradientKeys::FindKeyBehindX(empty.get(), 0.5f), nullptr);
    EXPECT_EQ(GradientKeys::FindKeyBeforeX(empty.get(), 0.5f), nullptr);
    EXPECT_EQ(LastKey(empty.get()), nullptr);
    EXPECT_EQ(LastKey(list.get()), k75);
}

// Keys read out of order come out sorted with the ids of their chunks. In a
// version 17 file a key keeps the multiplier it was made with, from the
// gradient's value where it was made (mode 7: colours only kept from going
// below 0):
//   0.5   first key, the value of no keys is white                  -> 1
//   0.75  only the key at 0.5, (4, 0, 0), on both sides             -> 4
//   0.625 halfway from (4, 0, 0) at 0.5 to (0, 2, 0) at 0.75: (2, 1, 0) -> 2
//   0.25  left of the first key, its colour (4, 0, 0)                -> 4
TEST(GradientKeyIds, AGradientReadOutOfOrderIsSortedWithTheIdsOfItsFile) {
    auto key = [](float x, int id, Color c) {
        return Chunk(0x3FA, Cat({F32(x), I32(0), I32(id), F32(0), F32(0), F32(c.r), F32(c.g), F32(c.b)}));
    };
    Bytes file = Cat({Chunk(0x3F9, Cat({I32(17), F32(0.0f), F32(1.0f), U32(7)})), key(0.5f, 9, Color(4, 0, 0)),
                      key(0.75f, 7, Color(0, 2, 0)), key(0.625f, 7, Color(1, 1, 1)), key(0.25f, 3, Color(0, 0, 1))});
    AColorGradient g;
    MemoryLoad load(file);
    ASSERT_EQ(g.Load(load), IO_OK);
    GradientList *list = g.GetColorList();
    EXPECT_EQ(Positions(list), (std::vector<float>{0.25f, 0.5f, 0.625f, 0.75f}));
    EXPECT_EQ(Ids(list), (std::vector<int>{3, 9, 7, 7}));
    std::vector<float> multipliers;
    for (GradientNode *k = FirstKey(list); k; k = GradientKeys::FindNextKey(k))
        multipliers.push_back(k->multiplier);
    EXPECT_EQ(multipliers, (std::vector<float>{4.0f, 1.0f, 2.0f, 4.0f}));
    EXPECT_EQ(list->count, 4);
}
