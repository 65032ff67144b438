/*
 * Evaluates and edits a bare list of gradient keys without needing a gradient around it. ListColor
 * and ListAlpha look up the keys around a position and hand their values to Interpolate. The
 * create functions return a key already at the position or let NewKey allocate one, fill in its
 * value, link it with InsertKey and raise the count. The count is kept by hand, so keys must be
 * added and deleted through these functions.
 */
#include "vantor/interface/GradientKeys.h"

#include <cstdlib>
#include <vector>

#include "vantor/core/Spline.h"

namespace {

// Both ends belong to the range; NaN fails the comparisons and is refused.
bool InUnitRange(float x) {
    return x >= 0.0f && x <= 1.0f;
}

// The key on the left decides the shape of the whole segment; a missing right key counts as having
// an in tangent of 0. A linear segment from 0 at 0.2 to 1 at 0.6 gives u = 0.25 at x = 0.3, hence
// 0.25. When the ends coincide u is 0, which avoids a division by zero and yields v0.
float Interpolate(const GradientNode *before, float x0, float v0, const GradientNode *after, float x1, float v1,
                  float x) {
    if (before && before->type != GRADIENT_LINEAR)
        return spline(Point2(x0, v0), before->outTan, Point2(x1, v1), after ? after->inTan : 0.0f, x);
    float u = x1 > x0 ? (x - x0) / (x1 - x0) : 0.0f;
    return v1 * u + v0 * (1.0f - u);
}

float Clamp01(float x) {
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

// The smallest positive id no key of the list uses. Among count keys one of the
// ids 1 .. count + 1 is free, so a table of those finds it in one walk.
int NewID(GradientList *list) {
    int n = 0;
    for (GradientNode *key = FirstKey(list); key; key = AColorGradient::FindNextKey(key))
        ++n;
    std::vector<char> used(size_t(n) + 2, 0);
    // Ids outside the table are skipped, as they cannot be the smallest free one. Ids 1, 2 and 4
    // give n = 3 and leave slot 3 free; ids 1, 2 and 3 lead to slot 4, the last, which always
    // stops the walk below when all others are taken.
    for (GradientNode *key = FirstKey(list); key; key = AColorGradient::FindNextKey(key))
        if (key->id >= 1 && key->id <= n + 1)
            used[key->id] = 1;
    int id = 1;
    while (used[id])
        ++id;
    return id;
}

void InsertKey(GradientList *list, GradientNode *key) {
    ListNode *pred = AColorGradient::FindKeyBeforeX(list, key->position);
    if (pred)
        Insert(&list->header, &key->node, pred);
    else
        AddTail(&list->header, &key->node);
}

// The key comes back unlinked and uncounted, with calloc's zeros for its tangents and value. Its
// id is free only as long as no other key is added before this one is linked.
template <class Node>
Node *NewKey(GradientList *list, float x, float largest) {
    auto *key = static_cast<Node *>(std::calloc(1, sizeof(Node)));
    if (!key)
        return nullptr;
    key->position = x;
    key->type = GRADIENT_LINEAR;
    key->id = NewID(list);
    // A value above 1 becomes the multiplier and anything lower gives 1: 2.5 yields 2.5, 0.4
    // yields 1.
    key->multiplier = largest < 1.0f ? 1.0f : largest;
    return key;
}

}  // namespace

GradientList *NewGradientList() {
    auto *list = static_cast<GradientList *>(std::calloc(1, sizeof(GradientList)));
    if (!list)
        return nullptr;
    NewList(&list->header);
    list->count = 0;
    list->enabled = 1;
    list->factor = 1.0f;
    return list;
}

void FreeGradientList(GradientList *list) {
    if (!list)
        return;
    ListDeleteKeys(list);
    std::free(list);
}

Color ListColor(GradientList *list, float x) {
    x = Clamp01(x);
    GradientNode *exact, *before, *after;
    AColorGradient::FindKeys(list, &exact, &before, &after, x);
    // A key exactly at x gives its own colour, with no interpolation.
    if (exact)
        return KeyColor(exact);
    Color white(1.0f, 1.0f, 1.0f);
    // With a key on one side only, both ends take its colour, so a linear segment stays constant
    // out to the edge of the range.
    Color c0 = before ? KeyColor(before) : (after ? KeyColor(after) : white);
    Color c1 = after ? KeyColor(after) : (before ? KeyColor(before) : white);
    float x0 = before ? before->position : 0.0f, x1 = after ? after->position : 1.0f;
    Color c;
    for (int i = 0; i < 3; ++i)
        c[i] = Interpolate(before, x0, c0[i], after, x1, c1[i], x);
    return c;
}

float ListAlpha(GradientList *list, float x) {
    x = Clamp01(x);
    GradientNode *exact, *before, *after;
    AColorGradient::FindKeys(list, &exact, &before, &after, x);
    if (exact)
        return KeyAlpha(exact);
    // Without any key the ends are 1 at position 0 and 0 at position 1, so the alpha at 0.25 is
    // 0.75.
    float a0 = before ? KeyAlpha(before) : (after ? KeyAlpha(after) : 1.0f);
    float a1 = after ? KeyAlpha(after) : (before ? KeyAlpha(before) : 0.0f);
    float x0 = before ? before->position : 0.0f, x1 = after ? after->position : 1.0f;
    return Interpolate(before, x0, a0, after, x1, a1, x);
}

GradientColorNode *ListCreateColorKey(GradientList *list, float x, const Color &value) {
    if (!InUnitRange(x))
        return nullptr;
    // A key already at x is returned as it is, and value is ignored. The cast relies on a colour
    // list holding nothing but colour keys.
    if (GradientNode *key = AColorGradient::FindKey(list, x))
        return static_cast<GradientColorNode *>(key);
    float largest =
        value.r > value.g ? (value.r > value.b ? value.r : value.b) : (value.g > value.b ? value.g : value.b);
    auto *key = NewKey<GradientColorNode>(list, x, largest);
    if (!key)
        return nullptr;
    key->r = value.r, key->g = value.g, key->b = value.b;
    InsertKey(list, key);
    ++list->count;
    return key;
}

GradientAlphaNode *ListCreateAlphaKey(GradientList *list, float x, float value) {
    if (!InUnitRange(x))
        return nullptr;
    if (GradientNode *key = AColorGradient::FindKey(list, x))
        return static_cast<GradientAlphaNode *>(key);
    auto *key = NewKey<GradientAlphaNode>(list, x, value);
    if (!key)
        return nullptr;
    key->alpha = value;
    InsertKey(list, key);
    ++list->count;
    return key;
}

int ListMoveKey(GradientList *list, GradientNode *key, float x) {
    if (!key || x == key->position || !InUnitRange(x) || !InUnitRange(key->position))
        return 0;
    // The old neighbour is read before Remove unlinks the key. The position changes while the key
    // is out of the list, and InsertKey then uses the new one to find its place.
    GradientNode *before = AColorGradient::FindPrevKey(key);
    Remove(&key->node);
    key->position = x;
    InsertKey(list, key);
    return AColorGradient::FindPrevKey(key) != before ? 2 : 1;
}

void ListDeleteKey(GradientList *list, GradientNode *key) {
    if (!key)
        return;
    Remove(&key->node);
    --list->count;
    std::free(key);
}

void ListDeleteKeys(GradientList *list) {
    // Freeing through the node pointer requires node to be the first member of a key, so that both
    // have the address that was allocated.
    while (ListNode *n = RemHead(&list->header))
        std::free(n);
    list->count = 0;
}

void ListCopy(GradientList *to, GradientList *from, size_t keySize) {
    // The old keys of to are deleted before the copy, so copying a list onto itself would empty
    // it.
    if (to == from)
        return;
    ListDeleteKeys(to);
    CopyList(&to->header, &from->header, keySize);
    to->count = from->count;
    to->enabled = from->enabled;
    to->factor = from->factor;
}
