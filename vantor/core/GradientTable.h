// A flat copy of a gradient's keys, for a caller that evaluates one gradient
// many times while it stays unchanged (the samples of a line of fire): its
// GetColor and GetAlpha answer exactly what the gradient's own do, reading
// keys side by side instead of walking their links through the list's
// searches. It holds kMaxKeys keys a list; a gradient with more is not taken.
#pragma once

#include "host/maths.h"
#include "vantor/core/Gradient.h"
#include "vantor/core/GradientKeyList.h"
#include "vantor/core/api.h"

class VANTOR_API GradientTable {
public:
    static constexpr int kMaxKeys = 16;

    // Copies g's keys, range and mode; false (and nothing to evaluate) when g
    // is null or one of its lists holds more than kMaxKeys keys.
    bool Take(AColorGradient *g);

    Color GetColor(float x) const {
        if (!colour.on)
            return Color(1.0f, 1.0f, 1.0f);
        const float white[3] = {1.0f, 1.0f, 1.0f};
        float v[3];
        const bool exact = colour.Evaluate<3>(x, start, end, white, white, v) >= 0;
        const Color c(v[0], v[1], v[2]);
        return exact ? c : ClampGradientColor(c, mode);
    }
    float GetAlpha(float x) const {
        if (!alpha.on)
            return 1.0f;
        const float one = 1.0f, zero = 0.0f;
        float a;
        return alpha.Evaluate<1>(x, start, end, &one, &zero, &a) >= 0 ? a : ClampGradientAlpha(a, mode);
    }

private:
    struct Key {
        float position;
        int type;
        float inTan, outTan;
        float value[3];
    };

    struct Keys {
        bool on = false;
        int count = 0;
        Key keys[kMaxKeys];

        bool Take(GradientList *list, bool used, int components);

        // The keys around x as the list's FindKeys finds them, and the value
        // there as its evaluation gives it (unclamped): the index of the key
        // at x, else -1.
        template <int N>
        int Evaluate(float x, float from, float to, const float *left, const float *right, float *out) const {
            x = x < from ? from : (x > to ? to : x);
            int before = -1, after = -1;
            if (count > 0 && x > keys[count - 1].position) {
                before = count - 1;
            } else {
                int i = 0;
                for (; i < count; ++i) {
                    const float p = keys[i].position;
                    if (p == x) {
                        for (int k = 0; k < N; ++k)
                            out[k] = keys[i].value[k];
                        return i;
                    }
                    if ((i == 0 && x < p) || (i > 0 && keys[i - 1].position < x && x < p)) {
                        before = i - 1, after = i;
                        break;
                    }
                }
                if (i == count)
                    before = count - 1;
            }
            const Key *b = before >= 0 ? &keys[before] : nullptr;
            const Key *a = after >= 0 ? &keys[after] : nullptr;
            const float x0 = b ? b->position : from, x1 = a ? a->position : to;
            const bool curved = b && b->type != GRADIENT_LINEAR;
            const float outTan = curved ? b->outTan : 0.0f, inTan = a ? a->inTan : 0.0f;
            for (int k = 0; k < N; ++k) {
                const float v0 = b ? b->value[k] : (a ? a->value[k] : left[k]);
                const float v1 = a ? a->value[k] : (b ? b->value[k] : right[k]);
                out[k] = InterpolateKeys(curved, outTan, inTan, x0, v0, x1, v1, x);
            }
            return -1;
        }
    };

    Keys colour, alpha;
    float start = 0.0f, end = 1.0f;
    unsigned mode = 0;
};
