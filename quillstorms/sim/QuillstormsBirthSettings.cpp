// The birth and rotation settings of a whole frame that gives birth, in the
// form the births, the spin and the force fields use them.
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsParams.h"

namespace {

float Radians(float degrees) {
    return degrees * (PI / 180.0f);
}

}  // namespace

// Births, spin and force fields work from this copy in sim.birth, taken at the time o.tvalid.
// Without a parameter block the earlier settings stay.
void ParticleStep::ReadBirthSettings() {
    if (!o.block)
        return;
    ParameterBlock *p = o.block;
    TimeValue t = o.tvalid;
    BirthSettings &b = sim.birth;
    b.directionVariation = Radians(p->GetFloat(PID_DIRECTION_VARIATION, t));
    // The parameter asks for active emitters only, so its sense is turned round here.
    b.allEmitters = p->GetInt(PID_ACTIVE_EMITTERS_ONLY, t) ? FALSE : TRUE;
    b.fragedSpacesOnly = p->GetInt(PID_FRAGED_SPACES_ONLY, t) ? TRUE : FALSE;
    b.size = p->GetFloat(PID_SIZE, t);
    o.parts.size = b.size;
    // A percentage becomes a share that LessShare can only take off: size 10 with 25 gives 7.5 to
    // 10.
    b.sizeVariation = p->GetFloat(PID_SIZE_VARIATION, t) * 0.01f;
    b.distance = p->GetFloat(PID_DISTANCE, t);
    b.distanceVariation = p->GetFloat(PID_DISTANCE_VARIATION, t) * 0.01f;
    b.distanceDirection = p->GetInt(PID_DISTANCE_DIRECTION, t);
    b.lifeVariation = p->GetFloat(PID_LIFE_VARIATION, t) * 0.01f;
    b.speed = p->GetFloat(PID_SPEED, t);
    b.speedVariation = p->GetFloat(PID_SPEED_VARIATION, t) * 0.01f;
    b.sizeDependenceOn = p->GetInt(PID_SIZE_DEPENDENCE_ON, t) ? TRUE : FALSE;
    if (b.sizeDependenceOn) {
        float d = p->GetFloat(PID_SIZE_DEPENDENCE, t);
        // A negative value is stored as its reciprocal, since users multiply by size there but
        // divide by size for a positive one: -4 becomes -0.25, so speed is scaled by size / 4.
        // Zero stays zero and means no dependence. While the switch is off the old value remains,
        // so test sizeDependenceOn first.
        b.sizeDependence = d < 0.0f ? 1.0f / d : d;
    }
    b.particleTypes = p->GetInt(PID_PARTICLE_TYPES, t);
    b.tension = p->GetFloat(PID_TENSION, t);
    // Twice the usual percentage factor: 50 gives 1.0, which BirthParticle multiplies by a signed
    // draw.
    b.tensionVariation = p->GetFloat(PID_TENSION_VARIATION, t) * 0.02f;
    b.instanceVariation = p->GetFloat(PID_INSTANCE_VARIATION, t) * 0.01f;
    b.frameOffset = p->GetInt(PID_FRAME_OFFSET, t);
    b.animOffsetKeying = p->GetInt(PID_ANIM_OFFSET_KEYING, t) ? TRUE : FALSE;
    b.normalizeSize = p->GetInt(PID_NORMALIZE_SIZE, t) ? TRUE : FALSE;
    b.alignAxis = p->GetInt(PID_ALIGN_PARTICLE_AXIS, t);
    b.alignType = p->GetInt(PID_ALIGNMENT_TYPE, t);
    b.alignInvert = p->GetInt(PID_INVERT_ALIGNMENT, t) ? TRUE : FALSE;
    b.alignVariation = Radians(p->GetFloat(PID_ALIGNMENT_VARIATION, t));
    if (b.alignType == 7)
        b.alignVector = Normalize(p->GetPoint3(PID_ALIGNMENT_VECTOR, t));
    float time = p->GetFloat(PID_SPIN_TIME, t);
    // Seconds per turn become radians per tick: 2 s at 4800 ticks per second gives about 0.00065.
    // A time of 0 is not divided and gives rate 0.
    b.spinRate = time > 0.0f ? TWOPI / (time * TIME_TICKSPERSEC) : time;
    b.spinTimeVariation = p->GetFloat(PID_SPIN_TIME_VARIATION, t) * 0.01f;
    b.phaseVariation = p->GetFloat(PID_PHASE_VARIATION, t) * 0.01f;
    b.phase = Radians(p->GetFloat(PID_PHASE, t));
    b.spinFriction = p->GetFloat(PID_SPIN_FRICTION, t);
    b.spinSpeedDependence = p->GetFloat(PID_SPIN_SPEED_DEPENDENCE, t);
    b.spinSizeDependence = p->GetFloat(PID_SPIN_SIZE_DEPENDENCE, t);
    b.spinAxisType = p->GetInt(PID_SPIN_AXIS_TYPE, t);
    b.spinParticleAxis = p->GetInt(PID_SPIN_PARTICLE_AXIS, t);
    b.stretch = p->GetFloat(PID_STRETCH, t);
    b.laziness = p->GetFloat(PID_LAZINESS, t);
    b.spinInvert = p->GetInt(PID_SPIN_INVERT_ALIGNMENT, t) ? TRUE : FALSE;
    // Unit length, because SpinAtBirth uses it directly as a rotation axis.
    b.rotationVector = Normalize(p->GetPoint3(PID_ROTATION_VECTOR, t));
    b.vectorVariation = Radians(p->GetFloat(PID_VECTOR_VARIATION, t));
}
