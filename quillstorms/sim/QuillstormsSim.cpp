// The simulation driver: restart, frame steps, seeding and abandonment on
// Escape. Ageing runs on every step, emission and births at whole frames only.
#include <algorithm>
#include <cstdlib>
#include <new>

#include "host/escape.h"
#include "host/forcefield.h"
#include "host/interface.h"
#include "host/noise.h"
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsParams.h"
#include "quillstorms/sim/QuillstormsSim.h"
#include "vantor/core/Gradient.h"

uint32_t FrameSeed(TimeValue t, int randomSeed) {
    uint32_t h = uint32_t(t);
    uint32_t seed = 0;
    for (int shift = 0; shift < 32; shift += 8)
        seed = seed * 256u + uint32_t(Perm(int((h >> shift) & 0xFF)));
    return seed + uint32_t(randomSeed);
}

double EnvelopePosition(TimeValue t, TimeValue start, TimeValue end, float attack, float sustain) {
    double a = double(t) - double(start);
    double b = double(end) - double(t);
    double u = attack > a ? a / attack : 1.0;
    double w = sustain > b ? 1.0 - b / sustain : 0.0;
    return 0.5 * (u + w);
}

// A switch's stretch at t: on, with [start, end] the stretch it keeps its
// value over; an open start counts from 0 when the stretch reaches past 0 and
// t is not before 0, otherwise the switch counts as off.
static bool SwitchStretch(ParameterBlock *block, int pid, TimeValue t, TimeValue &start, TimeValue &end) {
    int on = 0;
    Interval iv = FOREVER;
    if (!block || !block->GetValue(pid, t, on, iv) || !on)
        return false;
    start = iv.Start();
    end = iv.End();
    if (start == TIME_NegInfinity) {
        if (end > 0 && t >= 0)
            start = 0;
        else
            return false;
    }
    return true;
}

// When a switch first turns the simulation on: the first key when the switch
// is on there, else the second key; without keys, always (on at time 0) or
// never.
static TimeValue SwitchStart(ParameterBlock *block, int pid) {
    if (!block)
        return TIME_PosInfinity;
    Control *c = block->GetController(pid);
    if (c && c->NumKeys() > 0) {
        TimeValue k0 = c->GetKeyTime(0);
        if (block->GetInt(pid, k0))
            return k0;
        return c->NumKeys() >= 2 ? c->GetKeyTime(1) : TIME_PosInfinity;
    }
    return block->GetInt(pid, 0) ? TIME_NegInfinity : TIME_PosInfinity;
}

TimeValue ParticleStep::EarliestStartTime(TimeValue t) {
    TimeValue e = std::min(SwitchStart(o.block, PID_FIRE), SwitchStart(o.block, PID_FRAGMENTATION_ON));
    // The linked nodes: a master met again around a loop of masters adds nothing.
    if (askingStart)
        return e;
    askingStart = 1;
    e = std::min(e, o.dynamicMaster.EarliestStartTime(t));
    askingStart = 0;
    return e;
}

void ParticleStep::ResetParticles(TimeValue t) {
    FreeParticles();
    if (!o.block)
        return;
    double p = o.IsRendering() ? 1.0 : double(o.block->GetFloat(PID_PERCENTAGE, 0)) * 0.01;
    o.perEmitter = o.block->GetInt(PID_PER_EMITTER, 0) ? TRUE : FALSE;
    switch (sim.birthType) {
        case BIRTH_SHOT:
            sim.shotCounter = 0;
            sim.amount = o.block->GetInt(PID_SHOT, 0);
            break;
        case BIRTH_COUNT:
            sim.amount = o.block->GetInt(PID_COUNT, 0);
            break;
        default:
            sim.rate = o.block->GetFloat(PID_RATE, 0);
            break;
    }
    if (p < 1.0) {
        if (sim.birthType == BIRTH_RATE)
            sim.rate = float(sim.rate * p);
        else
            sim.amount = int(double(sim.amount) * p + 0.5);
    }
}

void ParticleStep::FreeParticles() {
    o.parts.FreeAll();
    for (int i = 0; i < records.Count(); ++i)
        delete records[i].fragmentMesh;
    records.SetCount(0);
    liveCount = fragmentCount = 0;
}

void ParticleStep::ReadRestartCache() {
    sim.randomSeed = o.block->GetInt(PID_RANDOM_SEED, 0);
    sim.birthType = std::clamp(o.block->GetInt(PID_BIRTH_TYPE, 0), 0, 2);
    Interval iv = FOREVER;
    // Own copies of the two envelopes: edits of the block's gradients reach
    // the run at its next restart.
    sim.fireGradient =
        o.block->GetValue(PID_ATTACK_SUSTAIN_GRADIENT, 0, &restartFireGradient, iv) ? &restartFireGradient : nullptr;
    sim.attack = o.block->GetFloat(PID_ATTACK_TIME, 0) * TIME_TICKSPERSEC;
    sim.sustain = o.block->GetFloat(PID_SUSTAIN_TIME, 0) * TIME_TICKSPERSEC;
    sim.freezeGradient =
        o.block->GetValue(PID_FREEZE_GRADIENT, 0, &restartFreezeGradient, iv) ? &restartFreezeGradient : nullptr;
    sim.freezeAttack = o.block->GetFloat(PID_FREEZE_ATTACK_TIME, 0) * TIME_TICKSPERSEC;
    sim.freezeSustain = o.block->GetFloat(PID_FREEZE_SUSTAIN_TIME, 0) * TIME_TICKSPERSEC;
    o.manualUpdate = o.block->GetInt(PID_MANUAL_UPDATE, 0) ? TRUE : FALSE;
    double life = double(o.block->GetFloat(PID_LIFE_TIME, 0)) * TIME_TICKSPERSEC;
    sim.lifeTicks = SaturateToInt(life, -INT_MAX, INT_MAX);
    sim.plifeSize = o.block->GetInt(PID_PLIFE_SIZE, 0) ? TRUE : FALSE;
    sim.useEmitterDistance = o.block->GetInt(PID_FRAGMENT_USE_DISTANCE, 0) ? TRUE : FALSE;
    sim.useBornAlignment = o.block->GetInt(PID_FRAGMENT_USE_ALIGNMENT, 0) ? TRUE : FALSE;
    sim.useEmitDirection = o.block->GetInt(PID_FRAGMENT_USE_EMIT_DIRECTION, 0) ? TRUE : FALSE;
    sim.sizeAgesGradient = nullptr;
    o.block->GetValue(PID_SIZE_AGES_GRADIENT, 0, &sim.sizeAgesGradient, iv);
    sim.dynamicStart = o.block->GetInt(PID_DYNAMIC_START, 0);
}

TimeValue ParticleStep::RestartTime(TimeValue t, int tpf) {
    TimeValue e = EarliestStartTime(t);
    int64_t r = t;
    if (e != TIME_NegInfinity && e != TIME_PosInfinity)
        r = std::min<int64_t>(int64_t(e) - tpf, t);
    return FloorToFrame(r, tpf);
}

void ParticleStep::Restart(TimeValue t, int tpf) {
    o.valid = TRUE;
    o.sampler.DropActiveList();
    if (o.block)
        ReadRestartCache();
    o.tvalid = RestartTime(t, tpf);
    ResetParticles(o.tvalid);
    o.dynamicMaster.ResetAdopted();
    ResetFragmentation();
    o.viewport.MarkMeshStale();
}

float ParticleStep::FreezeKeep() {
    TimeValue start, end;
    if (!SwitchStretch(o.block, PID_FREEZE, o.tvalid, start, end))
        return 1.0f;
    double x = EnvelopePosition(o.tvalid, start, end, sim.freezeAttack, sim.freezeSustain);
    float alpha = sim.freezeGradient ? sim.freezeGradient->GetAlpha(float(x)) : 1.0f;
    return alpha >= 1.0f ? 0.0f : 1.0f - alpha;
}

bool ParticleStep::AgeParticles(int dt) {
    int n = std::min(o.parts.ages.Count(), records.Count());
    for (int i = 0; i < n; ++i) {
        if (EscapePressed())
            return false;
        TimeValue &age = o.parts.ages[i];
        if (age < 0)
            continue;
        age = ClampTicks(int64_t(age) + dt);
        if (age >= records[i].life) {
            age = -1;
            --liveCount;
            if (records[i].fragmentMesh) {
                delete records[i].fragmentMesh;
                records[i].fragmentMesh = nullptr;
                --fragmentCount;
            }
        }
    }
    return true;
}

bool ParticleStep::FinalPass(int dt) {
    int n = std::min({o.parts.ages.Count(), records.Count(), o.parts.points.Count()});
    bool radii = o.parts.radius.Count() >= n;
    bool vels = o.parts.vels.Count() >= n;
    for (int i = 0; i < n; ++i) {
        if (EscapePressed())
            return false;
        if (o.parts.ages[i] < 0)
            continue;
        const ParticleRecord &r = records[i];
        if (radii) {
            if (sim.sizeAgesGradient && (!r.fragmentMesh || sim.plifeSize)) {
                float x = r.life > 0 ? float(o.parts.ages[i]) / float(r.life) : 1.0f;
                o.parts.radius[i] = sim.sizeAgesGradient->GetAlpha(x) * r.size;
            } else {
                o.parts.radius[i] = r.size;
            }
        }
        if (r.spinRate > 0.0f)
            records[i].tm = r.tm * RotAngleAxisMatrix(r.spinAxis, float(dt) * r.spinRate);
        if (!vels)
            continue;
        if (r.dynamicNode) {
            MoveAdopted(i, dt);
            continue;
        }
        bool hit = false;
        for (int c = 0; c < o.cobjs.Count() && !hit; ++c)
            hit = o.cobjs[c] &&
                  o.cobjs[c]->CheckCollision(o.tvalid, o.parts.points[i], o.parts.vels[i], float(dt), i, nullptr, TRUE);
        if (!hit)
            o.parts.points[i] += o.parts.vels[i] * float(dt);
    }
    return true;
}

// An adopted scene object moves through the master: its stored position is
// the offset the dynamics add to its own animation.
bool ParticleStep::MoveAdopted(int i, int dt) {
    Point3 p = o.dynamicMaster.ParticipantPosition(i);
    bool hit = false;
    for (int c = 0; c < o.cobjs.Count() && !hit; ++c)
        hit = o.cobjs[c] && o.cobjs[c]->CheckCollision(o.tvalid, p, o.parts.vels[i], float(dt), i, nullptr, TRUE);
    if (!hit)
        p += o.parts.vels[i] * float(dt);
    o.dynamicMaster.SetParticipantPosition(i, p);
    return true;
}

// One step from tvalid towards target; false when Escape abandoned the call.
bool ParticleStep::Step(TimeValue target, int tpf) {
    int64_t next = FrameStart(o.tvalid, tpf) + tpf;
    int dt0 = int(std::min<int64_t>(next - o.tvalid, int64_t(target) - o.tvalid));
    o.tvalid += dt0;
    sim.keep = FreezeKeep();
    if (sim.keep <= 0.0f)
        return true;  // frozen: time passes, nothing else happens
    int dt = int(double(dt0) * sim.keep);
    bool whole = FrameStart(o.tvalid, tpf) == o.tvalid;
    if (!AgeParticles(dt)) {
        o.valid = FALSE;
        o.tvalid = target;
        return false;
    }
    if (whole) {
        bool adopted = o.dynamicMaster.AdoptStartingObjects(o.tvalid) != FALSE;
        int n = EmissionCount(dt0);
        // Faces that break off now become particles after the frame's births.
        bool broken = SelectBreakingFaces(o.tvalid, o.ownNode) != 0;
        if (n > 0 || broken || adopted) {
            ReadBirthSettings();
            o.sampler.UpdateEmitter(o.tvalid, o.ownNode);
            srand(FrameSeed(o.tvalid, sim.randomSeed));
            if (broken && sim.birth.fragedSpacesOnly)
                o.sampler.DropActiveList();
            if (n > 0)
                n = PrepareBirths(n);
        }
        if (n > 0) {
            if (!BirthParticles(n, dt)) {
                o.tvalid = target;
                return false;
            }
        }
        if (broken)
            BirthFragments(o.tvalid, o.ownNode);
        o.dynamicMaster.SetStep(o.tvalid, dt0);
        if (!ApplyForceFields(dt) || !o.ParticipantPass(dt, tpf)) {
            o.tvalid = target;
            return false;
        }
    }
    if (!FinalPass(dt)) {
        o.tvalid = target;
        return false;
    }
    return true;
}

void ParticleStep::UpdateParticles(TimeValue t, INode *node) {
    if (node)
        o.ownNode = node;
    int tpf = GetTicksPerFrame();
    if (tpf <= 0)
        return;
    if (tpf != ticksPerFrame) {
        ticksPerFrame = tpf;
        o.valid = FALSE;
        sim.speedScale = 400.0f;
        sim.invSpeedScale = 0.0025f;
        sim.framesPerTick = float(GetFrameRate()) * (1.0f / TIME_TICKSPERSEC);
    }
    if (updating)
        return;  // reached again around a loop of masters
    updating = 1;
    if (liveCount <= 0)
        FreeParticles();
    o.dynamicMaster.SuspendLinks(TRUE);
    ranOutOfMemory = false;
    // The host's update calls this: nothing may leave it. A step that finds
    // no memory leaves no half-made particles: none are left, the run starts
    // again at the next update, and the callers ask RanOutOfMemory.
    try {
        if (!o.valid || t < o.tvalid)
            Restart(t, tpf);
        else
            o.valid = TRUE;
        TimeValue target = o.IsRendering() ? t : FloorToFrame(t, tpf);
        while (o.tvalid < target)
            if (!Step(target, tpf))
                break;
    } catch (const std::bad_alloc &) {
        // Nothing of the lost run stays in the scene: adopted objects go back
        // to where they were, and the emitter's faces are whole again.
        FreeParticles();
        o.dynamicMaster.ResetAdopted();
        ResetFragmentation();
        o.valid = FALSE;
        ranOutOfMemory = true;
    }
    o.dynamicMaster.SuspendLinks(FALSE);
    updating = 0;
}

void QuillstormsObject::MapKeys(TimeMap *map, DWORD flags) {
    Animatable::MapKeys(map, flags);
}
