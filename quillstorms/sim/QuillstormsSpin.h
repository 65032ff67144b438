// Spin of one particle at a whole frame: the spin rate follows the speed
// (with rotation friction), the particle turns toward its direction of
// travel (with laziness) and stretches along its axis, or rolls.
#pragma once

#include "quillstorms/object/Quillstorms.h"

// "Spin Axis Type", as its list names the choices.
enum SpinAxisType {
    SPIN_AXIS_RANDOM = 0,  // "Random"
    SPIN_AXIS_TRAVEL = 1,  // "Direction of Travel/MBlur"
    SPIN_AXIS_ROLL = 2,    // "Roll"
    SPIN_AXIS_USER = 3,    // "User Defined"
};

// "Alignment Type" at birth, as its list names the choices.
enum AlignmentType {
    ALIGN_NONE = 0,            // "None"
    ALIGN_WORLD_X = 1,         // "World X"
    ALIGN_WORLD_Y = 2,         // "World Y"
    ALIGN_WORLD_Z = 3,         // "World Z"
    ALIGN_FACE_NORMAL = 4,     // "Face Normal"
    ALIGN_EMIT_DIRECTION = 5,  // "Emit Direction"
    ALIGN_RANDOM = 6,          // "Random"
    ALIGN_USER = 7,            // "User Defined"
};

// "Particle Axis" of the alignment and of the spin: the row of the particle's transform that turns
// toward the direction of travel and along which it stretches.
enum ParticleAxis { PARTICLE_AXIS_X = 0, PARTICLE_AXIS_Y = 1, PARTICLE_AXIS_Z = 2 };

// 1 / (1 + rotation friction × 0.0025 × dt × m), m = 100 with speed
// dependence, else 0.1; 1 when the denominator is not above 0.
QUILLSTORMS_API float SpinDamping(const BirthSettings &b, float dt);
// Updates r for the particle's velocity v over the whole-frame step dt.
QUILLSTORMS_API void SpinDynamics(ParticleRecord &r, const Point3 &v, float dt, float sd, float speedScale,
                                  const BirthSettings &b);
