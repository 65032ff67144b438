// The Tumult noise of a cluster: the value that shapes a blob's colour and
// density at one noise point, by fractal type. The renderers and the noise
// preview compute it the same way.
#pragma once

#include "host/maths.h"

// type 0 gaseous: g = GasousNoise3D / 2, g * exp(-(1 - g) * peakBlend);
// 1 fire: f = FireNoise3D, f * exp(-(1 - 2 |f|) * peakBlend);
// 2 electric: e = ElectricNoise3D(p, +phase) / 2, exp(-e * peakBlend).
// The gaseous and fire noises run at time -phase. Any other type is taken
// as electric.
float TumultNoise(int fractalType, const Point3 &p, float peakBlend, float phase, float detail);
