#include "vantor/core/GradientKeyList.h"

#include <cstdlib>
#include <vector>

#include "vantor/core/Spline.h"

namespace {

bool InRange(float x, float start, float end) {
    return start <= x && x <= end;
}

float Clamp(float x, float start, float end) {
    return x < start ? start : (x > end ? end : x);
}

// The keys around x, and the values on either side: a missing side takes the
// other side's value, or its own fallback when the list has no key at all.
struct Span {
    GradientNode *before, *after;
    float x0, x1;
};

float Interpolate(const Span &s, float v0, float v1, float x) {
    const bool curved = s.before && s.before->type != GRADIENT_LINEAR;
    return InterpolateKeys(curved, curved ? s.before->outTan : 0.0f, s.after ? s.after->inTan : 0.0f, s.x0, v0, s.x1,
                           v1, x);
}

// The key at x (exact, also told through *found), else the span around x.
GradientNode *SpanAt(GradientList *list, float x, float start, float end, Span &s, GradientNode **found) {
    GradientNode *exact;
    GradientKeys::FindKeys(list, &exact, &s.before, &s.after, x);
    s.x0 = s.before ? s.before->position : start;
    s.x1 = s.after ? s.after->position : end;
    if (found)
        *found = exact;
    return exact;
}

// The key at exactly x, else a new linear key there whose value set gives,
// with the multiplier max(1, largest) and the id given (null: the smallest
// free one).
template <class Node, class Set>
Node *CreateKey(GradientList *list, float x, float start, float end, float largest, const int *id, Set set) {
    if (!InRange(x, start, end))
        return nullptr;
    if (GradientNode *key = GradientKeys::FindKey(list, x))
        return static_cast<Node *>(key);
    auto *key = static_cast<Node *>(std::calloc(1, sizeof(Node)));
    if (!key)
        return nullptr;
    key->position = x;
    key->type = GRADIENT_LINEAR;
    key->id = id ? *id : ListNewKeyID(list);
    key->multiplier = largest < 1.0f ? 1.0f : largest;
    set(key);
    ListInsertKey(list, key);
    ++list->count;
    return key;
}

}  // namespace

// ---- lists

void InitGradientList(GradientList *list) {
    NewList(&list->header);
    list->count = 0;
    list->enabled = 1;
    list->factor = 1.0f;
}

GradientList *NewGradientList() {
    auto *list = static_cast<GradientList *>(std::calloc(1, sizeof(GradientList)));
    if (list)
        InitGradientList(list);
    return list;
}

void FreeGradientList(GradientList *list) {
    if (!list)
        return;
    ListDeleteKeys(list);
    std::free(list);
}

// ---- searches

int GradientKeys::FindKeys(GradientList *list, GradientNode **exact, GradientNode **before, GradientNode **after,
                           float x) {
    *exact = *before = *after = nullptr;
    // Above the last key (where a reader appends its keys) the walk would end
    // after it.
    if (GradientNode *last = LastKey(list)) {
        if (x > last->position) {
            *before = last;
            return 0;
        }
    }
    GradientNode *prev = nullptr;
    for (GradientNode *key = FirstKey(list); key; prev = key, key = GradientKeys::FindNextKey(key)) {
        if (key->position == x) {
            *exact = key;
            *before = GradientKeys::FindPrevKey(key);
            *after = GradientKeys::FindNextKey(key);
            return 1;
        }
        if ((!prev && x < key->position) || (prev && prev->position < x && x < key->position)) {
            *before = prev;
            *after = key;
            return 0;
        }
    }
    *before = prev;
    return 0;
}

GradientNode *GradientKeys::FindKeyID(GradientList *list, int id) {
    for (GradientNode *key = FirstKey(list); key; key = GradientKeys::FindNextKey(key))
        if (key->id == id)
            return key;
    return nullptr;
}

GradientNode *GradientKeys::FindKey(GradientList *list, float x) {
    // The keys are sorted: none lies at x past the first one above it.
    GradientNode *last = LastKey(list);
    if (!last || x > last->position)
        return nullptr;
    for (GradientNode *key = FirstKey(list); key; key = GradientKeys::FindNextKey(key)) {
        if (key->position == x)
            return key;
        if (key->position > x)
            break;
    }
    return nullptr;
}

ListNode *GradientKeys::FindKeyBeforeX(GradientList *list, float x) {
    if (IsListEmpty(&list->header))
        return nullptr;
    GradientNode *behind = GradientKeys::FindKeyBehindX(list, x);
    return behind ? behind->node.pred : list->header.tailPred;
}

GradientNode *GradientKeys::FindKeyBehindX(GradientList *list, float x) {
    GradientNode *last = LastKey(list);
    if (!last || !(last->position > x))
        return nullptr;
    for (GradientNode *key = FirstKey(list); key; key = GradientKeys::FindNextKey(key))
        if (key->position > x)
            return key;
    return nullptr;
}

GradientNode *GradientKeys::FindNextKey(GradientNode *key) {
    // The last key's successor is the tail sentinel, whose own successor is null.
    return key && key->node.succ && key->node.succ->succ ? reinterpret_cast<GradientNode *>(key->node.succ) : nullptr;
}

GradientNode *GradientKeys::FindPrevKey(GradientNode *key) {
    // The first key's predecessor is the head sentinel, whose own predecessor is null.
    return key && key->node.pred && key->node.pred->pred ? reinterpret_cast<GradientNode *>(key->node.pred) : nullptr;
}

int GradientKeys::CountKeys(GradientList *list, float x, bool below) {
    int n = 0;
    for (GradientNode *key = FirstKey(list); key; key = GradientKeys::FindNextKey(key))
        if (below ? key->position <= x : key->position >= x)
            ++n;
    return n;
}

// ---- evaluation

namespace {

float Mix(const Span &s, float v0, float v1, float x) {
    return Interpolate(s, v0, v1, x);
}
Color Mix(const Span &s, const Color &c0, const Color &c1, float x) {
    Color c;
    for (int i = 0; i < 3; ++i)
        c[i] = Interpolate(s, c0[i], c1[i], x);
    return c;
}

// The value at x of a list whose keys hold values of (a key's colour or
// alpha); a side without a key takes the other side's value, left and right
// when the list has none.
template <class V, class Of>
V Evaluate(GradientList *list, float x, float start, float end, GradientNode **found, Of of, V left, V right) {
    x = Clamp(x, start, end);
    Span s;
    if (GradientNode *exact = SpanAt(list, x, start, end, s, found))
        return of(exact);
    V v0 = s.before ? of(s.before) : (s.after ? of(s.after) : left);
    V v1 = s.after ? of(s.after) : (s.before ? of(s.before) : right);
    return Mix(s, v0, v1, x);
}

}  // namespace

Color ListColor(GradientList *list, float x, float start, float end, GradientNode **found) {
    Color white(1.0f, 1.0f, 1.0f);
    return Evaluate(list, x, start, end, found, KeyColor, white, white);
}

float ListAlpha(GradientList *list, float x, float start, float end, GradientNode **found) {
    return Evaluate(list, x, start, end, found, KeyAlpha, 1.0f, 0.0f);
}

// ---- keys

namespace {

// The direct rule: start at 1; whenever a key has the candidate, take the next
// one and look again from the first key. Needs no memory.
int NewKeyIDByRescan(GradientList *list) {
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

}  // namespace

int ListNewKeyID(GradientList *list) {
    // Among n keys the smallest free id is at most n + 1: mark the ids 1 to
    // n + 1 the keys use, in one walk, and take the first one unmarked. Without
    // memory for the marks the direct rule answers, so making a key still
    // fails only for want of the key itself.
    size_t n = 0;
    for (GradientNode *key = FirstKey(list); key; key = GradientKeys::FindNextKey(key))
        ++n;
    if (n == 0)
        return 1;
    auto *used = static_cast<unsigned char *>(std::calloc(n + 2, 1));
    if (!used)
        return NewKeyIDByRescan(list);
    for (GradientNode *key = FirstKey(list); key; key = GradientKeys::FindNextKey(key))
        if (key->id >= 1 && size_t(key->id) <= n + 1)
            used[key->id] = 1;
    size_t id = 1;
    while (used[id])
        ++id;
    std::free(used);
    return int(id);
}

void ListInsertKey(GradientList *list, GradientNode *key) {
    ListNode *pred = GradientKeys::FindKeyBeforeX(list, key->position);
    if (pred)
        Insert(&list->header, &key->node, pred);
    else
        AddTail(&list->header, &key->node);
}

namespace {

GradientColorNode *CreateColorKey(GradientList *list, float x, const Color &value, const int *id, float start,
                                  float end) {
    float largest =
        value.r > value.g ? (value.r > value.b ? value.r : value.b) : (value.g > value.b ? value.g : value.b);
    return CreateKey<GradientColorNode>(list, x, start, end, largest, id, [&](GradientColorNode *key) {
        key->r = value.r, key->g = value.g, key->b = value.b;
    });
}

GradientAlphaNode *CreateAlphaKey(GradientList *list, float x, float value, const int *id, float start, float end) {
    return CreateKey<GradientAlphaNode>(list, x, start, end, value, id,
                                        [&](GradientAlphaNode *key) { key->alpha = value; });
}

}  // namespace

GradientColorNode *ListCreateColorKey(GradientList *list, float x, const Color &value, float start, float end) {
    return CreateColorKey(list, x, value, nullptr, start, end);
}

GradientAlphaNode *ListCreateAlphaKey(GradientList *list, float x, float value, float start, float end) {
    return CreateAlphaKey(list, x, value, nullptr, start, end);
}

GradientColorNode *ListCreateColorKeyWithID(GradientList *list, float x, const Color &value, int id, float start,
                                            float end) {
    return CreateColorKey(list, x, value, &id, start, end);
}

GradientAlphaNode *ListCreateAlphaKeyWithID(GradientList *list, float x, float value, int id, float start, float end) {
    return CreateAlphaKey(list, x, value, &id, start, end);
}

int ListMoveKey(GradientList *list, GradientNode *key, float x, float start, float end) {
    if (!key || x == key->position || !InRange(key->position, start, end) || !InRange(x, start, end))
        return 0;
    GradientNode *before = GradientKeys::FindPrevKey(key);
    Remove(&key->node);
    key->position = x;
    ListInsertKey(list, key);
    return GradientKeys::FindPrevKey(key) == before ? 1 : 2;
}

void ListFlip(GradientList *list) {
    std::vector<GradientNode *> keys;
    for (GradientNode *key = FirstKey(list); key; key = GradientKeys::FindNextKey(key))
        keys.push_back(key);
    for (GradientNode *key : keys) {
        Remove(&key->node);
        key->position = 1.0f - key->position;
        ListInsertKey(list, key);
    }
}

void ListDeleteKey(GradientList *list, GradientNode *key) {
    if (!key)
        return;
    Remove(&key->node);
    --list->count;
    std::free(key);
}

void ListDeleteKeys(GradientList *list) {
    while (ListNode *n = RemHead(&list->header))
        std::free(n);
    list->count = 0;
}

// ---- whole lists

void ListCopy(GradientList *to, GradientList *from, size_t keySize) {
    if (to == from)
        return;
    ListDeleteKeys(to);
    CopyList(&to->header, &from->header, keySize);
    int n = 0;
    for (GradientNode *key = FirstKey(to); key; key = GradientKeys::FindNextKey(key))
        ++n;
    to->count = n;
    to->enabled = from->enabled;
    to->factor = from->factor;
}

void ListTake(GradientList *to, GradientList *from) {
    if (to == from)
        return;
    ListDeleteKeys(to);
    // The keys change lists as one chain: the first takes to's head sentinel
    // (the header's first two words) as predecessor, the last its tail
    // sentinel (the last two) as successor.
    if (!IsListEmpty(&from->header)) {
        ListNode *first = from->header.head, *last = from->header.tailPred;
        to->header.head = first;
        first->pred = reinterpret_cast<ListNode *>(&to->header);
        to->header.tailPred = last;
        last->succ = reinterpret_cast<ListNode *>(&to->header.tail);
        NewList(&from->header);
    }
    to->count = from->count;
    from->count = 0;
    to->enabled = from->enabled;
}
