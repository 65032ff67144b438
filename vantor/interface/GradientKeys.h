// Key operations on a bare GradientList over the fixed range 0 to 1: the lists a
// gradient control shows belong to no gradient (they are its own, another
// control's, or a gradient's lent to it), so the control works on them directly.
// The rules are a gradient's: keys sorted by position, one key per position, ids
// the smallest positive number unused in the list, keys malloc'ed blocks owned by
// their list.
#pragma once

#include "host/maths.h"
#include "vantor/core/Gradient.h"
#include "vantor/core/api.h"

// A new empty list (enabled, factor 1); null when memory runs out.
VANTOR_API GradientList *NewGradientList();
// Deletes the list's keys and frees it; nothing for null.
VANTOR_API void FreeGradientList(GradientList *list);

// The list's colour or alpha at x (clamped to [0, 1]) as a gradient evaluates its
// part, without part switches and without clamping of the result. A list without
// keys is white; alpha without a key on the right falls to 0, without one on the
// left starts from 1.
VANTOR_API Color ListColor(GradientList *list, float x);
VANTOR_API float ListAlpha(GradientList *list, float x);

// The key at exactly x, else a new linear key there with that value and the
// multiplier max(1, largest component) (or max(1, alpha)). Null when x lies outside
// [0, 1] (NaN included) or memory runs out.
VANTOR_API GradientColorNode *ListCreateColorKey(GradientList *list, float x, const Color &value);
VANTOR_API GradientAlphaNode *ListCreateAlphaKey(GradientList *list, float x, float value);

// Moves key to x: 0 when x equals its position or either lies outside [0, 1];
// else 2 when the key has another key before it than it had, 1 when not.
VANTOR_API int ListMoveKey(GradientList *list, GradientNode *key, float x);

// Unlinks and frees one key, or every key.
VANTOR_API void ListDeleteKey(GradientList *list, GradientNode *key);
VANTOR_API void ListDeleteKeys(GradientList *list);

// Replaces the keys of to by copies of from's keys (keySize bytes each) and takes
// from's count, enabled flag and factor. Nothing when the lists are the same.
VANTOR_API void ListCopy(GradientList *to, GradientList *from, size_t keySize);

// The value of a colour or alpha key.
inline Color KeyColor(const GradientNode *key) {
    auto *c = static_cast<const GradientColorNode *>(key);
    return Color(c->r, c->g, c->b);
}
inline float KeyAlpha(const GradientNode *key) {
    return static_cast<const GradientAlphaNode *>(key)->alpha;
}
