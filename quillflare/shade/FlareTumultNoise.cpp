/*
 * Turns a noise value into a shape value by fractal type. Gaseous and fire scale the noise by an
 * exponential falloff, so zero noise gives 0; electric returns the falloff alone, so zero noise
 * gives 1.
 */
#include "quillflare/shade/FlareTumultNoise.h"

#include <cmath>

#include "quillflare/helper/FlareParams.h"
#include "vantor/interface/Noise.h"

float TumultNoise(int fractalType, const Point3 &p, float peakBlend, float phase, float detail) {
    switch (fractalType) {
        case FLARE_FRACTAL_GASEOUS: {
            float g = 0.5f * GasousNoise3D(p, -phase, detail);
            return g * std::exp(-(1.0f - g) * peakBlend);
        }
        case FLARE_FRACTAL_FIRE: {
            float f = FireNoise3D(p, -phase, detail, 0);
            return f * std::exp(-(1.0f - 2.0f * std::fabs(f)) * peakBlend);
        }
        default: {
            float e = 0.5f * ElectricNoise3D(p, phase, detail);
            return std::exp(-e * peakBlend);
        }
    }
}
