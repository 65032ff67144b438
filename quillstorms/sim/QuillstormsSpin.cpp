/*
 * Updates a particle's spin rate, spin axis and orientation from its velocity and the birth
 * settings. SpinDynamics strips the last stretch so that it cannot build up, then sets the rate,
 * then the axis; travel alignment also turns and stretches the matrix. FinalPass later spins the
 * particle by the stored rate and axis.
 */
#include "quillstorms/sim/QuillstormsSpin.h"

#include <algorithm>

#include "quillstorms/sampling/QuillstormsGeometry.h"

namespace {

// The slowest spin (radians per tick) that laziness turns a particle with.
const float kLazySpin = 0.000654498f;

// A stored "Particle Axis" outside the three counts as the nearest of them.
int AxisIndex(int axis) {
    return std::clamp(axis, int(PARTICLE_AXIS_X), int(PARTICLE_AXIS_Z));
}

// Turns r toward dir; answers the stretch weight q.
float AlignToTravel(ParticleRecord &r, const Point3 &dir, float dt, const BirthSettings &b) {
    int axis = AxisIndex(b.spinParticleAxis);
    Point3 a = r.tm.GetRow(axis);
    if (b.spinInvert)
        a = -a;
    float c = a % dir;
    // Within about 1.8 degrees no turn is made; the negated test also sends a NaN out here.
    if (!(c < 0.9995f))
        return c;
    float half = (c + 1.0f) / 2.0f;
    // Linear in the cosine, not an arccosine: c = 0.5 gives 45 degrees, while 0 and -1 give the
    // exact 90 and 180.
    float angle = (1.0f - half) * PI;
    float rot = angle;
    if (b.laziness != 0.0f) {
        float base = b.laziness <= 1.0f ? (r.spinRate - kLazySpin) * b.laziness + kLazySpin : r.spinRate;
        rot = std::min(base * dt / b.laziness, angle);
    }
    r.tm = r.tm * RotAngleAxisMatrix(TurnAxis(dir, a), rot);
    return half;
}

void Stretch(ParticleRecord &r, float q, float fastSpeed, const BirthSettings &b) {
    if (b.stretch == 0.0f)
        return;
    float g = q * b.stretch * fastSpeed;
    // Negative stretch shrinks without reaching zero: g = 1 doubles the axis, g = -1 halves it.
    float scale = b.stretch > 0.0f ? 1.0f + g : 1.0f / (1.0f - g);
    Point3 s(1.0f, 1.0f, 1.0f);
    s[AxisIndex(b.spinParticleAxis)] = scale;
    r.tm.PreScale(s);
}

}  // namespace

float SpinDamping(const BirthSettings &b, float dt) {
    float m = b.spinSpeedDependence != 0.0f ? 100.0f : 0.1f;
    float den = 1.0f + b.spinFriction * 0.0025f * dt * m;
    return den > 0.0f ? 1.0f / den : 1.0f;
}

void SpinDynamics(ParticleRecord &r, const Point3 &v, float dt, float sd, float speedScale, const BirthSettings &b) {
    r.tm.NoScale();
    float s = v.Length();
    float fast = s * speedScale;
    float h = b.spinSpeedDependence;
    if (h != 0.0f) {
        // The two forms meet at h = 1; with fast = 3, h = 0.5 gives twice the birth rate and h = 2
        // six times.
        float target = h < 1.0f ? ((fast - 1.0f) * h + 1.0f) * r.birthSpinRate : fast * r.birthSpinRate * h;
        if (sd < 1.0f)
            r.spinRate += sd * (target - r.spinRate);
        else
            r.spinRate = target;
    } else if (sd < 1.0f) {
        r.spinRate *= sd;
    }
    int axis = AxisIndex(b.spinParticleAxis);
    switch (b.spinAxisType) {
        case SPIN_AXIS_TRAVEL:
            if (s > 0.0f) {
                float q = AlignToTravel(r, v / s, dt, b);
                // Read after the turn but before Stretch, so the scale stays out of the axis.
                r.spinAxis = r.tm.GetRow(axis);
                Stretch(r, q, fast, b);
            } else {
                r.spinAxis = r.tm.GetRow(axis);
            }
            break;
        case SPIN_AXIS_ROLL:
            if (s > 0.0f)
                r.spinAxis = Normalize(b.rotationVector ^ (v / s));
            break;
        case SPIN_AXIS_RANDOM:
        case SPIN_AXIS_USER:
        default:  // these keep the axis of the birth
            break;
    }
}
