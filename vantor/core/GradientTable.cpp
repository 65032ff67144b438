/*
 * Flattens a gradient's two key lists into fixed arrays, colour first, keeping list order because
 * evaluation needs ascending positions.
 */
#include "vantor/core/GradientTable.h"

#include "vantor/core/Gradient.h"

bool GradientTable::Keys::Take(GradientList *list, bool used, int components) {
    on = used && list->enabled;
    count = 0;
    // A part switched off counts as taken, whatever its number of keys.
    if (!on)
        return true;
    for (GradientNode *key = FirstKey(list); key; key = GradientKeys::FindNextKey(key)) {
        // Tested before the write: 16 keys fit, a 17th fails.
        if (count == kMaxKeys)
            return false;
        Key &k = keys[count++];
        k.position = key->position;
        k.type = key->type;
        k.inTan = key->inTan;
        k.outTan = key->outTan;
        if (components == 3) {
            const Color c = KeyColor(key);
            k.value[0] = c.r, k.value[1] = c.g, k.value[2] = c.b;
        } else {
            k.value[0] = KeyAlpha(key);
        }
    }
    return true;
}

bool GradientTable::Take(AColorGradient *g) {
    colour.on = alpha.on = false;
    colour.count = alpha.count = 0;
    if (!g)
        return false;
    mode = g->GetMode();
    start = g->GetStart();
    end = g->GetEnd();
    if (colour.Take(g->GetColorList(), (mode & GRADIENT_COLOR) != 0, 3) &&
        alpha.Take(g->GetAlphaList(), (mode & GRADIENT_ALPHA) != 0, 1))
        return true;
    // Colour may already be on when alpha fails; with both off, GetColor answers white and
    // GetAlpha 1.0.
    colour.on = alpha.on = false;
    return false;
}
