// The simulation driver: restart, frame steps, seeding and abandonment on
// Escape. Ageing runs on every step, emission and births at whole frames only.
#include <algorithm>
#include <cstdlib>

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

TimeValue QuillstormsObject::EarliestStartTime(TimeValue t) {
    TimeValue e = std::min(SwitchStart(block, PID_FIRE), SwitchStart(block, PID_FRAGMENTATION_ON));
    // The linked nodes: a master met again around a loop of masters adds nothing.
    if (askingStart)
        return e;
    askingStart = 1;
    e = std::min(e, dynamicMaster.EarliestStartTime(t));
    askingStart = 0;
    return e;
}

void QuillstormsObject::ResetParticles(TimeValue t) {
    FreeParticles();
    if (!block)
        return;
    double p = IsRendering() ? 1.0 : double(block->GetFloat(PID_PERCENTAGE, 0)) * 0.01;
    perEmitter = block->GetInt(PID_PER_EMITTER, 0) ? TRUE : FALSE;
    switch (sim.birthType) {
        case BIRTH_SHOT:
            sim.shotCounter = 0;
            sim.amount = block->GetInt(PID_SHOT, 0);
            break;
        case BIRTH_COUNT:
            sim.amount = block->GetInt(PID_COUNT, 0);
            break;
        default:
            sim.rate = block->GetFloat(PID_RATE, 0);
            break;
    }
    if (p < 1.0) {
        if (sim.birthType == BIRTH_RATE)
            sim.rate = float(sim.rate * p);
        else
            sim.amount = int(double(sim.amount) * p + 0.5);
    }
}

void QuillstormsObject::ReadRestartCache() {
    sim.randomSeed = block->GetInt(PID_RANDOM_SEED, 0);
    sim.birthType = std::clamp(block->GetInt(PID_BIRTH_TYPE, 0), 0, 2);
    Interval iv = FOREVER;
    // Own copies of the two envelopes: edits of the block's gradients reach
    // the run at its next restart.
    sim.fireGradient = block->GetValue(PID_ATTACK_SUSTAIN_GRADIENT, 0, &restartFireGradient, iv)
                           ? &restartFireGradient
                           : nullptr;
    sim.attack = block->GetFloat(PID_ATTACK_TIME, 0) * TIME_TICKSPERSEC;
    sim.sustain = block->GetFloat(PID_SUSTAIN_TIME, 0) * TIME_TICKSPERSEC;
    sim.freezeGradient =
        block->GetValue(PID_FREEZE_GRADIENT, 0, &restartFreezeGradient, iv) ? &restartFreezeGradient : nullptr;
    sim.freezeAttack = block->GetFloat(PID_FREEZE_ATTACK_TIME, 0) * TIME_TICKSPERSEC;
    sim.freezeSustain = block->GetFloat(PID_FREEZE_SUSTAIN_TIME, 0) * TIME_TICKSPERSEC;
    manualUpdate = block->GetInt(PID_MANUAL_UPDATE, 0) ? TRUE : FALSE;
    double life = double(block->GetFloat(PID_LIFE_TIME, 0)) * TIME_TICKSPERSEC;
    sim.lifeTicks = SaturateToInt(life, -INT_MAX, INT_MAX);
    sim.plifeSize = block->GetInt(PID_PLIFE_SIZE, 0) ? TRUE : FALSE;
    sim.useEmitterDistance = block->GetInt(PID_FRAGMENT_USE_DISTANCE, 0) ? TRUE : FALSE;
    sim.useBornAlignment = block->GetInt(PID_FRAGMENT_USE_ALIGNMENT, 0) ? TRUE : FALSE;
    sim.useEmitDirection = block->GetInt(PID_FRAGMENT_USE_EMIT_DIRECTION, 0) ? TRUE : FALSE;
    sim.sizeAgesGradient = nullptr;
    block->GetValue(PID_SIZE_AGES_GRADIENT, 0, &sim.sizeAgesGradient, iv);
    sim.dynamicStart = block->GetInt(PID_DYNAMIC_START, 0);
}

TimeValue QuillstormsObject::RestartTime(TimeValue t, int tpf) {
    TimeValue e = EarliestStartTime(t);
    int64_t r = t;
    if (e != TIME_NegInfinity && e != TIME_PosInfinity)
        r = std::min<int64_t>(int64_t(e) - tpf, t);
    return FloorToFrame(r, tpf);
}

void QuillstormsObject::Restart(TimeValue t, int tpf) {
    valid = TRUE;
    sampler.DropActiveList();
    if (block)
        ReadRestartCache();
    tvalid = RestartTime(t, tpf);
    ResetParticles(tvalid);
    dynamicMaster.ResetAdopted();
    ResetFragmentation();
    viewport.MarkMeshStale();
}

float QuillstormsObject::FreezeKeep() {
    TimeValue start, end;
    if (!SwitchStretch(block, PID_FREEZE, tvalid, start, end))
        return 1.0f;
    double x = EnvelopePosition(tvalid, start, end, sim.freezeAttack, sim.freezeSustain);
    float alpha = sim.freezeGradient ? sim.freezeGradient->GetAlpha(float(x)) : 1.0f;
    return alpha >= 1.0f ? 0.0f : 1.0f - alpha;
}

bool QuillstormsObject::AgeParticles(int dt) {
    int n = std::min(parts.ages.Count(), records.Count());
    for (int i = 0; i < n; ++i) {
        if (EscapePressed())
            return false;
        TimeValue &age = parts.ages[i];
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

bool QuillstormsObject::FinalPass(int dt) {
    int n = std::min({parts.ages.Count(), records.Count(), parts.points.Count()});
    bool radii = parts.radius.Count() >= n;
    bool vels = parts.vels.Count() >= n;
    for (int i = 0; i < n; ++i) {
        if (EscapePressed())
            return false;
        if (parts.ages[i] < 0)
            continue;
        const ParticleRecord &r = records[i];
        if (radii) {
            if (sim.sizeAgesGradient && (!r.fragmentMesh || sim.plifeSize)) {
                float x = r.life > 0 ? float(parts.ages[i]) / float(r.life) : 1.0f;
                parts.radius[i] = sim.sizeAgesGradient->GetAlpha(x) * r.size;
            } else {
                parts.radius[i] = r.size;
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
        for (int c = 0; c < cobjs.Count() && !hit; ++c)
            hit = cobjs[c] &&
                  cobjs[c]->CheckCollision(tvalid, parts.points[i], parts.vels[i], float(dt), i, nullptr, TRUE);
        if (!hit)
            parts.points[i] += parts.vels[i] * float(dt);
    }
    return true;
}

// An adopted scene object moves through the master: its stored position is
// the offset the dynamics add to its own animation.
bool QuillstormsObject::MoveAdopted(int i, int dt) {
    Point3 p = dynamicMaster.ParticipantPosition(i);
    bool hit = false;
    for (int c = 0; c < cobjs.Count() && !hit; ++c)
        hit = cobjs[c] && cobjs[c]->CheckCollision(tvalid, p, parts.vels[i], float(dt), i, nullptr, TRUE);
    if (!hit)
        p += parts.vels[i] * float(dt);
    dynamicMaster.SetParticipantPosition(i, p);
    return true;
}

// One step from tvalid towards target; false when Escape abandoned the call.
bool QuillstormsObject::Step(TimeValue target, int tpf) {
    int64_t next = FrameStart(tvalid, tpf) + tpf;
    int dt0 = int(std::min<int64_t>(next - tvalid, int64_t(target) - tvalid));
    tvalid += dt0;
    sim.keep = FreezeKeep();
    if (sim.keep <= 0.0f)
        return true;  // frozen: time passes, nothing else happens
    int dt = int(double(dt0) * sim.keep);
    bool whole = FrameStart(tvalid, tpf) == tvalid;
    if (!AgeParticles(dt)) {
        valid = FALSE;
        tvalid = target;
        return false;
    }
    if (whole) {
        bool adopted = dynamicMaster.AdoptStartingObjects(tvalid) != FALSE;
        int n = EmissionCount(dt0);
        // Faces that break off now become particles after the frame's births.
        bool broken = SelectBreakingFaces(tvalid, ownNode) != 0;
        if (n > 0 || broken || adopted) {
            ReadBirthSettings();
            sampler.UpdateEmitter(tvalid, ownNode);
            srand(FrameSeed(tvalid, sim.randomSeed));
            if (broken && sim.birth.fragedSpacesOnly)
                sampler.DropActiveList();
            if (n > 0)
                n = PrepareBirths(n);
        }
        if (n > 0) {
            if (!BirthParticles(n, dt)) {
                tvalid = target;
                return false;
            }
        }
        if (broken)
            BirthFragments(tvalid, ownNode);
        dynamicMaster.SetStep(tvalid, dt0);
        if (!ApplyForceFields(dt) || !ParticipantPass(dt, tpf)) {
            tvalid = target;
            return false;
        }
    }
    if (!FinalPass(dt)) {
        tvalid = target;
        return false;
    }
    return true;
}

void QuillstormsObject::UpdateParticles(TimeValue t, INode *node) {
    if (node)
        ownNode = node;
    int tpf = GetTicksPerFrame();
    if (tpf <= 0)
        return;
    if (tpf != ticksPerFrame) {
        ticksPerFrame = tpf;
        valid = FALSE;
        sim.speedScale = 400.0f;
        sim.invSpeedScale = 0.0025f;
        sim.framesPerTick = float(GetFrameRate()) * (1.0f / TIME_TICKSPERSEC);
    }
    if (updating)
        return;  // reached again around a loop of masters
    updating = 1;
    if (liveCount <= 0)
        FreeParticles();
    dynamicMaster.SuspendLinks(TRUE);
    if (!valid || t < tvalid)
        Restart(t, tpf);
    else
        valid = TRUE;
    TimeValue target = IsRendering() ? t : FloorToFrame(t, tpf);
    while (tvalid < target)
        if (!Step(target, tpf))
            break;
    dynamicMaster.SuspendLinks(FALSE);
    updating = 0;
}

void QuillstormsObject::MapKeys(TimeMap *map, DWORD flags) {
    Animatable::MapKeys(map, flags);
}
