// Velocity changes of whole frames: the bound force fields and the velocity
// friction of the own particles.
#include <algorithm>

#include "host/escape.h"
#include "host/forcefield.h"
#include "quillstorms/Quillstorms.h"
#include "quillstorms/QuillstormsParams.h"

bool QuillstormsObject::ApplyForceFields(int dt) {
    int n = std::min({parts.ages.Count(), parts.vels.Count(), parts.points.Count(), records.Count()});
    if (fields.Count() == 0 || n == 0 || !block)
        return true;
    BOOL sizeDependent = block->GetInt(PID_SIZE_DEPENDENCE_ON, tvalid);
    float c = sizeDependent ? block->GetFloat(PID_SIZE_DEPENDENCE, tvalid) : 0.0f;
    if (c < 0.0f)
        c = 1.0f / c;
    for (int i = 0; i < n; ++i) {
        if (EscapePressed())
            return false;
        if (parts.ages[i] < 0)
            continue;
        float size = records[i].size;
        float w = float(dt);
        if (c != 0.0f && size != 0.0f)
            w = c > 0.0f ? float(dt) * c / size : -(float(dt) * size * c);
        for (int f = 0; f < fields.Count(); ++f)
            if (fields[f])
                parts.vels[i] += fields[f]->Force(tvalid, parts.points[i], parts.vels[i], i) * w;
    }
    return true;
}

// The friction share is clamped to 0..1 so that friction never reverses or
// speeds up a particle.
bool QuillstormsObject::ApplyFriction(int dt) {
    if (!block)
        return true;
    float fr = block->GetFloat(PID_FRICTION, tvalid) * 0.0025f * float(dt) * 0.1f;
    if (!(fr > 0.0f))
        return true;
    fr = std::min(fr, 1.0f);
    int n = std::min(parts.ages.Count(), parts.vels.Count());
    for (int i = 0; i < n; ++i) {
        if (EscapePressed())
            return false;
        if (parts.ages[i] >= 0)
            parts.vels[i] = parts.vels[i] - parts.vels[i] * fr;
    }
    return true;
}
