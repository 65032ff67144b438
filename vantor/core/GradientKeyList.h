// The key list of one part of a gradient (colour or alpha) and the rules every
// owner of such a list keeps: the gradient value class over its own range, and
// the gradient control over the fixed range 0 to 1 on lists that may belong to
// another control or a gradient.
//
// - Keys are malloc'ed blocks owned by their list, sorted by ascending position
//   at all times, one key per position.
// - A new key gets the smallest positive id no key of its list uses.
// - Between two keys a list interpolates linearly or, when the left key's type
//   is not 0, along the Hermite curve with the left key's out tangent and the
//   right key's in tangent. Outside its outermost keys it holds their value,
//   except that alpha without a key on the right falls to 0 at the end of the
//   range and without one on the left starts from 1. A colour list without keys
//   is white. Results are not clamped: each owner clamps by its own mode.
// - A key's value is what evaluation uses; its multiplier (max(1, largest
//   component) or max(1, alpha) when the key is made) is only the factor by
//   which an editor shows the value.
#pragma once

#include <cstddef>

#include "host/maths.h"
#include "vantor/core/List.h"
#include "vantor/core/Spline.h"
#include "vantor/core/api.h"

enum GradientKeyType {
    GRADIENT_LINEAR = 0,
    GRADIENT_SPLINE = 1,  // any value but 0
};

// The head of every key.
struct GradientNode {
    ListNode node;
    float position;
    int type;
    int id;
    float inTan;
    float outTan;
    float multiplier;
};

struct GradientColorNode : GradientNode {
    float r, g, b;
};

struct GradientAlphaNode : GradientNode {
    float alpha;
};

struct GradientList {
    ListHeader header;
    int count;
    int enabled;
    float factor;  // carried with the list, never saved
};

inline GradientNode *FirstKey(GradientList *list) {
    return list->header.head->succ ? reinterpret_cast<GradientNode *>(list->header.head) : nullptr;
}
// The last key; null for an empty list (whose tail predecessor is the header,
// which has no predecessor).
inline GradientNode *LastKey(GradientList *list) {
    return list->header.tailPred->pred ? reinterpret_cast<GradientNode *>(list->header.tailPred) : nullptr;
}

// The value of a colour or alpha key.
inline Color KeyColor(const GradientNode *key) {
    auto *c = static_cast<const GradientColorNode *>(key);
    return Color(c->r, c->g, c->b);
}
inline float KeyAlpha(const GradientNode *key) {
    return static_cast<const GradientAlphaNode *>(key)->alpha;
}

// ---- lists

// Makes list empty, enabled, factor 1 (it holds no keys before).
VANTOR_API void InitGradientList(GradientList *list);
// A new empty list as above; null when memory runs out.
VANTOR_API GradientList *NewGradientList();
// Deletes the list's keys and frees it; nothing for null.
VANTOR_API void FreeGradientList(GradientList *list);

// ---- searches (a key answered is a real key, never the list header)

// The gradient answers them under its own name (AColorGradient::FindKeys, ...).
struct VANTOR_API GradientKeys {
    // exact is the key at x (before and after its neighbours; answer 1); else
    // before and after are the keys around x (answer 0).
    static int FindKeys(GradientList *list, GradientNode **exact, GradientNode **before, GradientNode **after, float x);
    static GradientNode *FindKeyID(GradientList *list, int id);
    static GradientNode *FindKey(GradientList *list, float x);
    // The node to insert a key at x after: the last key at or below x, the
    // list's head (so the key goes first) when every key lies above x, null for
    // an empty list.
    static ListNode *FindKeyBeforeX(GradientList *list, float x);
    // The first key above x, else null.
    static GradientNode *FindKeyBehindX(GradientList *list, float x);
    static GradientNode *FindNextKey(GradientNode *key);
    static GradientNode *FindPrevKey(GradientNode *key);
    // Keys at or below x (below true), or at or above x.
    static int CountKeys(GradientList *list, float x, bool below);
};

// ---- evaluation over [start, end] (x is clamped into it)

// The value at x between v0 at x0 and v1 at x1: along the Hermite curve with
// the left key's out tangent and the right key's in tangent when curved, else
// linearly (a span of no width holds v0). The one step every evaluation of
// keys takes, so that each gives the same values.
inline float InterpolateKeys(bool curved, float outTan, float inTan, float x0, float v0, float x1, float v1, float x) {
    if (curved)
        return spline(Point2(x0, v0), outTan, Point2(x1, v1), inTan, x);
    float u = x1 > x0 ? (x - x0) / (x1 - x0) : 0.0f;
    return v1 * u + v0 * (1.0f - u);
}

// The value at x; when a key lies exactly there, its value, and *exact (when
// asked) is that key, else null.
VANTOR_API Color ListColor(GradientList *list, float x, float start = 0.0f, float end = 1.0f,
                           GradientNode **exact = nullptr);
VANTOR_API float ListAlpha(GradientList *list, float x, float start = 0.0f, float end = 1.0f,
                           GradientNode **exact = nullptr);

// ---- keys

// The smallest positive id no key of the list uses.
VANTOR_API int ListNewKeyID(GradientList *list);
// Links key in at its position (first when every key lies above it).
VANTOR_API void ListInsertKey(GradientList *list, GradientNode *key);
// The key at exactly x, else a new linear key there with that value. Null when
// x lies outside [start, end] (NaN included) or memory runs out; the list is
// then unchanged.
VANTOR_API GradientColorNode *ListCreateColorKey(GradientList *list, float x, const Color &value, float start = 0.0f,
                                                 float end = 1.0f);
VANTOR_API GradientAlphaNode *ListCreateAlphaKey(GradientList *list, float x, float value, float start = 0.0f,
                                                 float end = 1.0f);
// The same for a reader that gives a new key the id its file holds: the key
// takes id, and no free one is looked for.
VANTOR_API GradientColorNode *ListCreateColorKeyWithID(GradientList *list, float x, const Color &value, int id,
                                                       float start = 0.0f, float end = 1.0f);
VANTOR_API GradientAlphaNode *ListCreateAlphaKeyWithID(GradientList *list, float x, float value, int id,
                                                       float start = 0.0f, float end = 1.0f);
// Moves key to x: 0 when there is no key, x equals its position or either lies
// outside [start, end]; else 2 when the key has another key before it than it
// had, 1 when not.
VANTOR_API int ListMoveKey(GradientList *list, GradientNode *key, float x, float start = 0.0f, float end = 1.0f);
// Mirrors every key about 0.5 (position becomes 1 - position).
VANTOR_API void ListFlip(GradientList *list);
// Unlinks and frees one key (nothing for null), or every key.
VANTOR_API void ListDeleteKey(GradientList *list, GradientNode *key);
VANTOR_API void ListDeleteKeys(GradientList *list);

// ---- whole lists

// Replaces the keys of to by copies of from's keys (keySize bytes each) and
// takes from's enabled flag and factor. Nothing when the lists are the same.
// Out of memory, to keeps the copies made so far and counts them.
VANTOR_API void ListCopy(GradientList *to, GradientList *from, size_t keySize);
// Replaces the keys of to by from's own keys, which leave from; to takes
// from's enabled flag.
VANTOR_API void ListTake(GradientList *to, GradientList *from);
