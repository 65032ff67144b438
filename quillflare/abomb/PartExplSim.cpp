// The simulation of the explosion system: the step loop, ageing, the bursts
// of births, the curl and friction of a frame step, and collisions and
// movement.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "host/debug.h"
#include "host/inode.h"
#include "host/interface.h"
#include "quillflare/abomb/PartExpl.h"
#include "quillflare/abomb/PartExplEmission.h"
#include "quillflare/abomb/PartExplParams.h"
#include "vantor/core/Random.h"

namespace {

// The most slots the tables grow to. A rate typed or loaded that far out of
// scale stops giving births there instead of exhausting the memory.
constexpr int kMaxSlots = 1 << 20;

// One draw of the generator in 0 .. 1.
float Draw() {
    return RandShareByReciprocal(rand());
}

}  // namespace

void ABombObject::ResetParticles(TimeValue t) {
    parts.FreeAll();
    records.SetCount(0);
    records.Shrink();
    liveCount = 0;
    tvalid = t;
    valid = TRUE;
}

void ABombObject::ReleaseWhenEmpty() {
    parts.FreeAll();
    records.SetCount(0);
    records.Shrink();
}

void ABombObject::UpdateParticles(TimeValue t, INode *node) {
    int frameTicks = GetTicksPerFrame();
    if (frameTicks != frameLength) {
        frameLength = frameTicks;
        valid = FALSE;
    }
    parts.size = FloatAt(ABOMB_SIZE, t);
    // The catalogue allows no life below 0 (a loaded block is kept inside its
    // limits); one that comes another way counts as 0, or the simulation
    // would start after the requested time.
    int64_t life = std::max<int64_t>(0, ABombSecondsToTickSpan(FloatAt(ABOMB_LIFE_TIME, 0)));

    if (liveCount < 1)
        ReleaseWhenEmpty();
    if (!valid || t < tvalid)
        ResetParticles(ABombFloorToFrame(int64_t(t) - life, frameTicks));
    valid = TRUE;
    if (!Rendering())
        t = ABombFloorToFrame(t, frameTicks);

    while (tvalid < t) {
        if (liveCount < 1 && SkipQuietFrames(t, frameTicks))
            continue;
        int64_t dt = FrameStart(tvalid, frameTicks) + frameTicks - tvalid;
        if (dt > int64_t(t) - tvalid)
            dt = int64_t(t) - tvalid;
        tvalid = TimeValue(tvalid + dt);
        Step(int(dt), node, life, frameTicks);
    }
    if (tvalid != t)
        assert1(__LINE__, "PartExpl");
}

bool ABombObject::SkipQuietFrames(TimeValue t, int frameTicks) {
    // With nothing alive, a step whose frame gives no birth changes nothing:
    // ageing, curl, forces, collisions and movement find no particle, and no
    // birth draws from the generator. So the frames over which Fire stays off
    // are passed at once. A long life starts the simulation that long before
    // the requested time, so without this a quiet stretch costs one step per
    // frame of it.
    int64_t next = FrameStart(tvalid, frameTicks) + frameTicks;
    if (next > int64_t(t))
        return false;
    Interval fireValid = FOREVER;
    int fire = 0;
    int64_t end = t;
    if (pblock && pblock->GetValue(ABOMB_FIRE, TimeValue(next), fire, fireValid)) {
        if (fire > 0)
            return false;
        end = std::min<int64_t>(end, fireValid.End());
    }
    // The last frame up to which Fire is known to stay off; a partial step
    // after it, with nothing alive, changes nothing either.
    int64_t last = FrameStart(end, frameTicks);
    if (last < next)
        return false;
    tvalid = TimeValue(last);
    return true;
}

void ABombObject::Step(int dt, INode *node, int64_t life, int frameTicks) {
    Age(dt);
    if (FrameStart(tvalid, frameTicks) == tvalid) {
        Emit(dt, node, life);
        Curl(dt, life, frameTicks);
    }
    Move(dt);
}

void ABombObject::Age(int dt) {
    for (int i = 0; i < parts.ages.Count(); ++i) {
        if (parts.ages[i] < 0)
            continue;
        int64_t age = int64_t(parts.ages[i]) + dt;
        if (age >= records[i].life) {
            parts.ages[i] = -1;
            --liveCount;
        } else {
            parts.ages[i] = TimeValue(age);
        }
    }
}

void ABombObject::Emit(int dt, INode *node, int64_t life) {
    Interval fireValid = FOREVER;
    int fire = 0;
    if (!pblock || !pblock->GetValue(ABOMB_FIRE, tvalid, fire, fireValid) || fire <= 0)
        return;
    double attack = double(ABombSecondsToTicks(FloatAt(ABOMB_ATTACK_TIME, tvalid)));
    double sustain = double(ABombSecondsToTicks(FloatAt(ABOMB_SUSTAIN_TIME, tvalid)));
    bool constant = IntAt(ABOMB_CONSTANT_RATE, tvalid) != 0;
    double count = 0, rate = 0;
    if (constant) {
        int viewport = IntAt(ABOMB_VIEWPORT_COUNT, tvalid);
        int render = IntAt(ABOMB_RENDER_COUNT, tvalid);
        count = Rendering() ? render : viewport;
    } else {
        rate = FloatAt(Rendering() ? ABOMB_RENDER_RATE : ABOMB_VIEWPORT_RATE, tvalid);
    }

    double since = double(tvalid) - double(fireValid.Start());
    double until = double(fireValid.End()) - double(tvalid);
    double envelope = ABombEnvelope(since, until, attack, sustain);
    float q = ABombRate(constant, count, life, rate, envelope);
    int64_t n = ABombBirthCount(q, since, dt);
    if (n <= 0)
        return;

    ReadBirthParameters(life);
    srand(ABombSeed(tvalid));
    float birthTime = float(tvalid);
    float spacing = float(dt) / float(n);
    int slot = 0;
    for (int64_t k = 0; k < n; ++k) {
        emitterTM = node ? node->GetObjTMBeforeWSM(TimeValue(birthTime)) : Matrix3();
        slot = FreeSlot(slot);
        if (slot < 0)
            break;
        BirthParticle(slot);
        ++liveCount;
        ++slot;
        birthTime -= spacing;
    }
}

void ABombObject::ReadBirthParameters(int64_t life) {
    TimeValue t = tvalid;
    cache.life = life;
    cache.lifeVar = FloatAt(ABOMB_LIFE_VAR, t) * 0.01f;
    cache.speed = FloatAt(ABOMB_SPEED, t);
    cache.speedVar = FloatAt(ABOMB_SPEED_VAR, t) * 0.01f;
    cache.startBalance = FloatAt(ABOMB_START_BALANCE, t);
    cache.startBalanceVar = FloatAt(ABOMB_START_BALANCE_VAR, t) * 0.01f;
    cache.centreDrift = FloatAt(ABOMB_CENTER_DRIFT, t);
    cache.centreDriftVar = FloatAt(ABOMB_CENTER_DRIFT_VAR, t) * 0.01f;
    cache.dirDrift = FloatAt(ABOMB_DIR_DRIFT, t);
    cache.dirDriftVar = FloatAt(ABOMB_DIR_DRIFT_VAR, t) * 0.01f;
    cache.rotationSpeed = FloatAt(ABOMB_ROTATION_SPEED, t);
    cache.rotationSpeedVar = FloatAt(ABOMB_ROTATION_SPEED_VAR, t) * 0.01f;
    cache.emitAngle = FloatAt(ABOMB_EMIT_ANGLE, t) * 0.017453292f;
    cache.emitAngleVar = FloatAt(ABOMB_EMIT_ANGLE_VAR, t) * 0.01f;
    cache.width = FloatAt(ABOMB_EMITTER_WIDTH, t);
    cache.height = FloatAt(ABOMB_EMITTER_HEIGHT, t);
    cache.radial = IntAt(ABOMB_RADIAL, t);
}

int ABombObject::FreeSlot(int from) {
    int count = parts.Count();
    for (int i = from; i < count; ++i) {
        if (parts.ages[i] < 0)
            return i;
    }
    if (count >= kMaxSlots)
        return -1;
    parts.SetCount(count + 1, PARTICLE_VELS | PARTICLE_AGES);
    records.SetCount(count + 1);
    return count;
}

void ABombObject::BirthParticle(int slot) {
    const ABombStepCache &c = cache;
    // Nine draws, each made whatever its variation, in this order: the
    // emitter point (two), centre drift, direction drift, speed, emit angle,
    // life, rotation speed, start balance.
    Point3 local;
    if (c.radial) {
        float g = float(rand()) * 1.9175345e-04f;
        float m = float(rand()) * 1.5259255e-05f;
        local = Point3(std::cos(g) * c.width * m, std::sin(g) * c.height * m, 0.0f);
    } else {
        float u1 = Draw(), u2 = Draw();
        local = Point3((u1 - 0.5f) * c.width, (u2 - 0.5f) * c.height, 0.0f);
    }
    ABombParticleRecord &r = records[slot];
    parts.points[slot] = local * emitterTM;

    Point3 d = Normalize(local);
    r.radialDir = emitterTM.VectorTransform(d);
    r.centreDrift = r.radialDir * (c.centreDrift * (1.0f - c.centreDriftVar * Draw()));
    Point3 tangent(-d.y, d.x, 0.0f);
    r.rotationAxis = emitterTM.VectorTransform(tangent);
    r.dirDrift = emitterTM.VectorTransform(Point3(0.0f, 0.0f, -1.0f)) * (c.dirDrift * (1.0f - c.dirDriftVar * Draw()));

    float speed = -0.0025f * c.speed * (1.0f - c.speedVar * Draw());
    float u = Draw();
    float angle = c.emitAngleVar != 0.0f ? (u - 0.5f) * c.emitAngleVar * TWOPI - c.emitAngle : -c.emitAngle;
    Point3 velocity = RotAngleAxisMatrix(tangent, angle).VectorTransform(Point3(0.0f, 0.0f, speed));
    parts.vels[slot] = emitterTM.VectorTransform(velocity);
    parts.ages[slot] = 0;

    u = Draw();
    if (c.lifeVar != 0.0f) {
        double life = std::trunc(double(c.life) - double(u) * double(c.life) * double(c.lifeVar));
        r.life = life > INT_MAX ? INT_MAX : (life < 0 ? 0 : int32_t(life));
    } else {
        r.life = int32_t(c.life);
    }
    u = Draw();
    r.rotationSpeed = c.rotationSpeed - u * c.rotationSpeedVar * c.rotationSpeed;
    u = Draw();
    r.startBalance = c.startBalance - u * c.startBalanceVar * c.startBalance;
}

void ABombObject::Curl(int dt, int64_t life, int frameTicks) {
    float rotationLife = FloatAt(ABOMB_ROTATION_LIFE_VAR, tvalid);
    float friction = FloatAt(ABOMB_FRICTION, tvalid);
    float particleFriction = FloatAt(ABOMB_PARTICLE_FRICTION, tvalid);
    float frames = float(dt) / float(frameTicks);
    float k = frames * friction * friction;
    float forceScale = float(dt) * 100.0f;

    for (int i = 0; i < parts.Count(); ++i) {
        if (parts.ages[i] < 0)
            continue;
        for (int f = 0; f < fields.Count(); ++f)
            parts.points[i] += fields[f]->Force(tvalid, parts.points[i], parts.vels[i], i) * forceScale;

        // A nominal life of 0 gives no age fraction: such a particle lives
        // only for the step of its birth and gets no curl or friction.
        if (life <= 0)
            continue;
        const ABombParticleRecord &r = records[i];
        float h = float(parts.ages[i]) / float(life);
        float sb = r.startBalance;
        if (h < sb)
            continue;
        Point3 v = parts.vels[i];
        float speed = Length(v);
        if (!(speed > 0.0f)) {
            parts.vels[i] = v * (1.0f - k);
            continue;
        }
        Point3 dir = v / speed;
        float fa = dir % r.dirDrift;
        float fb = dir % r.centreDrift;
        float divisor = (fa > 0.0f ? 1.0f + fa : 1.0f) * (fb > 0.0f ? 1.0f + fb : 1.0f);
        // The curl speed runs from rotationSpeed at h = sb to rotationLife
        // times that at the end of the nominal life.
        float ramp = sb < 1.0f ? 1.0f + (h - sb) * (rotationLife - 1.0f) / (1.0f - sb) : rotationLife;
        float angle = ramp * r.rotationSpeed * speed * frames * TWOPI / divisor;
        Point3 curled = RotAngleAxisMatrix(r.rotationAxis, angle).VectorTransform(v);
        float g = -(r.radialDir % dir);
        float damping = g > 0.0f ? 1.0f - k + g * k * particleFriction : 1.0f - k;
        parts.vels[i] = curled * damping;
    }
}

void ABombObject::Move(int dt) {
    float step = float(dt);
    for (int i = 0; i < parts.Count(); ++i) {
        if (parts.ages[i] < 0)
            continue;
        bool collided = false;
        for (int c = 0; c < cobjs.Count() && !collided; ++c)
            collided = cobjs[c]->CheckCollision(tvalid, parts.points[i], parts.vels[i], step, i, nullptr, TRUE) != 0;
        if (!collided)
            parts.points[i] += parts.vels[i] * step;
    }
}
