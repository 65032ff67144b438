// The Tumult noise of a cluster: the value that shapes a blob's colour and
// density at one noise point, by fractal type. The renderers and the noise
// preview compute it the same way.
#pragma once

#include <cmath>

#include "host/maths.h"
#include "quillflare/helper/FlareParams.h"
#include "vantor/interface/Noise.h"
#include "vantor/interface/NoiseExp.h"

// type 0 gaseous: g = GasousNoise3D / 2, g * exp(-(1 - g) * peakBlend);
// 1 fire: f = FireNoise3D, f * exp(-(1 - 2 |f|) * peakBlend);
// 2 electric: e = ElectricNoise3D(p, +phase) / 2, exp(-e * peakBlend).
// The gaseous and fire noises run at time -phase. Any other type is taken
// as electric.
// Inline: it runs once per shading sample, between the look and the noise.
inline float TumultNoise(int fractalType, const Point3 &p, float peakBlend, float phase, float detail) {
    switch (fractalType) {
        case FLARE_FRACTAL_GASEOUS: {
            float g = 0.5f * GasousNoise3D(p, -phase, detail);
            return g * NoiseExp::Exp(-(1.0f - g) * peakBlend);
        }
        case FLARE_FRACTAL_FIRE: {
            float f = FireNoise3D(p, -phase, detail, 0);
            return f * NoiseExp::Exp(-(1.0f - 2.0f * std::fabs(f)) * peakBlend);
        }
        default: {
            float e = 0.5f * ElectricNoise3D(p, phase, detail);
            return NoiseExp::Exp(-e * peakBlend);
        }
    }
}
