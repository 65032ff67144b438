// Spin of one particle at a whole frame: the spin rate follows the speed
// (with rotation friction), the particle turns toward its direction of
// travel (with laziness) and stretches along its axis, or rolls.
#pragma once

#include "quillstorms/object/Quillstorms.h"

// 1 / (1 + rotation friction × 0.0025 × dt × m), m = 100 with speed
// dependence, else 0.1; 1 when the denominator is not above 0.
QUILLSTORMS_API float SpinDamping(const BirthSettings &b, float dt);
// Updates r for the particle's velocity v over the whole-frame step dt.
QUILLSTORMS_API void SpinDynamics(ParticleRecord &r, const Point3 &v, float dt, float sd, float speedScale,
                                  const BirthSettings &b);
