// Births: the emitter sample of each birth, and the one particle it gives,
// with its fixed sequence of draws.
//
// Every birth that is carried out takes the same draws in the same order (20,
// and one more with several instance objects), whether a feature is on or
// not, so switching one feature changes no other feature's random values and
// a restarted run repeats its particles.
#include <algorithm>
#include <cstdlib>

#include "host/escape.h"
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/sampling/QuillstormsGeometry.h"
#include "quillstorms/object/QuillstormsParams.h"
#include "quillstorms/sim/QuillstormsRandom.h"
#include "quillstorms/sim/QuillstormsSpin.h"
#include "vantor/core/Random.h"

namespace {

void Draw(int n) {
    for (int i = 0; i < n; ++i)
        rand();
}

// rand() / 32767, the share a variation takes off.
float Share() {
    return RandShareByDivision(rand());
}

// Three signed draws, in the order x, y, z.
Point3 RandVector() {
    float x = RandSigned();
    float y = RandSigned();
    float z = RandSigned();
    return Point3(x, y, z);
}

// v turned by up to `range` radians about an axis square to it (4 draws), or
// v with four plain draws when the range is 0.
Point3 Vary(const Point3 &v, float range) {
    if (range == 0.0f) {
        Draw(4);
        return v;
    }
    Point3 q = RandVector();
    Point3 axis = Normalize(q ^ v);
    float angle = RandUnit() * range;
    return v * RotAngleAxisMatrix(axis, angle);
}

// A value less a random share of it: one draw either way.
float LessShare(float value, float variation) {
    if (variation == 0.0f) {
        rand();
        return value;
    }
    return value - Share() * value * variation;
}

// Held to the floats nearest 2^31 inside the int range (2^31 - 128).
int Truncate(float v) {
    return SaturateToInt(v, -2147483520, 2147483520);
}

}  // namespace

BOOL ParticleStep::BirthParticle(int slot, int sampleIndex) {
    if (slot < 0 || slot >= std::min(o.parts.Count(), records.Count()) || o.parts.vels.Count() <= slot)
        return FALSE;
    ParticleRecord &r = records[slot];
    const BirthSettings &b = sim.birth;
    bool emitted = r.fragmentMesh == nullptr;
    const EmitterSample *sample = nullptr;
    Point3 pos, vel, normal;
    if (emitted) {
        int j = 0;
        if (!o.sampler.ChooseSample(b.allEmitters, b.fragedSpacesOnly, sim.birthCounter, j))
            return FALSE;
        sample = &o.sampler.UseSample(j);
        pos = sample->position * emitterTM;
        vel = VectorTransform(emitterTM, sample->direction);
        normal = VectorTransform(emitterTM, sample->normal);
        o.parts.vels[slot] = vel;
    } else {
        if (sampleIndex >= 0 && sampleIndex < o.sampler.Samples().Count())
            sample = &o.sampler.Samples()[sampleIndex];
        pos = o.parts.points[slot];
        normal = vel = o.parts.vels[slot];
        if (sample && sim.useEmitDirection && o.sampler.EmitDirection() != DIRECTION_FACE_NORMAL)
            vel = VectorTransform(emitterTM, sample->direction);
    }

    // Direction variation (4 draws).
    vel = Vary(vel, b.directionVariation);

    // Distance from the emitter (1 draw); the velocity is still a direction.
    if (b.distance != 0.0f && (emitted || sim.useEmitterDistance)) {
        float d = b.distance;
        if (o.sampler.MaskPresent(MASK_DISTANCE) && sample)
            d *= sample->distanceMask;
        d = LessShare(d, b.distanceVariation);
        pos += (b.distanceDirection == 0 ? normal : vel) * d;
    } else {
        rand();
    }
    o.parts.points[slot] = pos;

    // Size (1 draw); a fragment keeps its own.
    if (emitted) {
        float size = b.size;
        if (o.sampler.MaskPresent(MASK_SIZE) && sample)
            size *= sample->sizeMask;
        r.size = LessShare(size, b.sizeVariation);
    } else {
        rand();
    }

    // Speed (1 draw).
    float sp = b.speed;
    if (o.sampler.MaskPresent(MASK_SPEED) && sample)
        sp *= sample->speedMask;
    sp = LessShare(sp, b.speedVariation);
    float c = b.sizeDependence;
    if (b.sizeDependenceOn && c != 0.0f && r.size != 0.0f)
        sp = c > 0.0f ? c / r.size * sp : -(c * r.size * sp);

    // Life (1 draw).
    float lt = float(sim.lifeTicks);
    if (o.sampler.MaskPresent(MASK_LIFE) && sample)
        lt *= sample->lifeMask;
    r.life = Truncate(LessShare(lt, b.lifeVariation));

    r.tm.IdentityMatrix();
    AlignAtBirth(r, emitted, normal, vel);
    SpinAtBirth(r, vel, sp);

    r.birthFrame = sim.framesSinceFire;

    // Tension (1 draw).
    if (o.parts.tension.Count() > slot)
        o.parts.tension[slot] = std::max((RandSigned() * b.tensionVariation + 1.0f) * b.tension, 0.1f);
    else
        rand();

    // Frame offset (1 draw).
    r.frameOffset = RandInt(b.frameOffset) * ticksPerFrame;

    r.instanceIndex = ChooseInstance(sample);

    o.parts.ages[slot] = 0;
    o.parts.vels[slot] = vel * sp * sim.invSpeedScale;
    if (o.parts.radius.Count() > slot)
        o.parts.radius[slot] = r.size;
    return TRUE;
}

// Birth alignment (4 draws). The target is taken as a unit vector, so a scaled
// emitter does not change the angle.
void ParticleStep::AlignAtBirth(ParticleRecord &r, bool emitted, const Point3 &normal, const Point3 &vel) {
    const BirthSettings &b = sim.birth;
    if (!emitted && !sim.useBornAlignment) {
        Draw(4);
        return;
    }
    Point3 target;
    switch (b.alignType) {
        case ALIGN_WORLD_X:
            target = Point3::XAxis;
            break;
        case ALIGN_WORLD_Y:
            target = Point3::YAxis;
            break;
        case ALIGN_WORLD_Z:
            target = Point3::ZAxis;
            break;
        case ALIGN_FACE_NORMAL:
            target = Normalize(normal);
            break;
        case ALIGN_EMIT_DIRECTION:
            target = Normalize(vel);
            break;
        case ALIGN_RANDOM:
            target = Normalize(RandVector());
            rand();
            break;
        case ALIGN_USER:
            target = b.alignVector;
            break;
        case ALIGN_NONE:
        default:
            Draw(4);
            return;
    }
    if (b.alignType != ALIGN_RANDOM)
        target = Normalize(Vary(target, b.alignVariation));
    int axis = std::clamp(b.alignAxis, int(PARTICLE_AXIS_X), int(PARTICLE_AXIS_Z));
    Point3 p = r.tm.GetRow(axis);
    if (b.alignInvert)
        p = -p;
    float cosine = p % target;
    if (cosine < 0.9995f)
        r.tm = r.tm * RotAngleAxisMatrix(TurnAxis(target, p), (1.0f - (cosine + 1.0f) / 2.0f) * PI);
}

// Spin axis (4 draws), spin rate (1 draw) and phase (1 draw).
void ParticleStep::SpinAtBirth(ParticleRecord &r, const Point3 &vel, float sp) {
    const BirthSettings &b = sim.birth;
    Point3 q = RandVector();
    switch (b.spinAxisType) {
        case SPIN_AXIS_TRAVEL:
            r.spinAxis = r.tm.GetRow(PARTICLE_AXIS_Z);
            rand();
            break;
        case SPIN_AXIS_ROLL:
            r.spinAxis = sp != 0.0f ? Normalize(b.rotationVector ^ vel) : Normalize(q);
            rand();
            break;
        case SPIN_AXIS_USER:
            if (b.vectorVariation > 0.0f) {
                r.spinAxis = b.rotationVector * RotAngleAxisMatrix(Normalize(q), RandUnit() * b.vectorVariation);
            } else {
                r.spinAxis = b.rotationVector;
                rand();
            }
            break;
        case SPIN_AXIS_RANDOM:
        default:
            r.spinAxis = Normalize(q);
            rand();
            break;
    }

    // A size of 0 that would divide the rate by 0 leaves it as it is.
    float base = ((RandUnit() - 1.0f) * b.spinTimeVariation + 1.0f) * b.spinRate;
    float g = b.spinSizeDependence;
    if (g > 0.0f) {
        float x = r.size * 0.37024024f;
        float den = g < 1.0f ? (x - 1.0f) * g + 1.0f : x * g;
        if (den != 0.0f)
            base = base / den;
    } else if (g < 0.0f) {
        float y = r.size * 1.3504745f;
        base = g > -1.0f ? base * (1.0f - (y - 1.0f) * g) : -(y * base * g);
    }
    r.birthSpinRate = base;
    r.spinRate = b.spinSpeedDependence == 0.0f ? base : 0.0f;

    if (b.phase != 0.0f)
        r.tm = r.tm * RotAngleAxisMatrix(r.spinAxis, (RandSigned() * b.phaseVariation + 1.0f) * b.phase);
    else
        rand();
}

// Instance choice: no draw with at most one instance object, else one.
int ParticleStep::ChooseInstance(const EmitterSample *sample) {
    int m = o.instances.Count();
    if (m <= 1)
        return 0;
    const BirthSettings &b = sim.birth;
    float index;
    if (o.sampler.MaskPresent(MASK_INSTANCE) && sample) {
        float v = sample->instanceMask;
        if (b.instanceVariation != 0.0f)
            v += RandSigned() * b.instanceVariation;
        else
            rand();
        index = float(m - 1) * std::clamp(v, 0.0f, 1.0f) + 0.5f;
    } else {
        float u = Share();
        index = o.sampler.MaskGradient(MASK_INSTANCE).GetAlpha(u) * float(m - 1) + 0.5f;
    }
    return std::clamp(Truncate(index), 0, m - 1);
}

// The emitter samples of a frame with n births: the used marks cleared, the
// active list brought up to date, and n multiplied per emitter.
int ParticleStep::PrepareBirths(int n) {
    o.sampler.ClearUsedMarks();
    o.sampler.BuildActiveList(o.tvalid, sim.birth.allEmitters, sim.birth.fragedSpacesOnly);
    if (!o.perEmitter)
        return n;
    int64_t emitters = sim.birth.allEmitters ? o.sampler.Samples().Count() : o.sampler.ActiveSamples().Count();
    return int(std::min<int64_t>(int64_t(n) * emitters, 0x7FFFFFFF));
}

// The births of a frame, spread over its step: each at its own time tb with
// the emitter's transform then. A failed birth takes no draw and no slot, but
// uses up its time.
bool ParticleStep::BirthParticles(int n, int dt) {
    float dtb = float(dt) / float(n);
    float tb = float(o.tvalid - dt) + dtb;
    int start = 0;
    for (int k = 0; k < n; ++k) {
        if (EscapePressed())
            return false;
        emitterTM = o.emitterNode ? o.emitterNode->GetObjectTM(TimeValue(tb)) : Matrix3();
        int slot = FindFreeSlot(start);
        if (slot < 0)
            return true;
        if (BirthParticle(slot, -1)) {
            start = slot + 1;
            ++liveCount;
        } else {
            start = slot;
        }
        tb += dtb;
    }
    return true;
}
