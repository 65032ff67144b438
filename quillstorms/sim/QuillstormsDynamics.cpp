// Velocity changes of whole frames: the bound force fields on the own
// particles, then the participant pass of the dynamics run (repulsion and
// bounce between participants, spin of the own particles, friction).
#include <algorithm>
#include <vector>

#include "host/escape.h"
#include "host/forcefield.h"
#include "quillstorms/sim/PairPass.h"
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsParams.h"
#include "quillstorms/sim/QuillstormsSpin.h"

bool QuillstormsObject::ApplyForceFields(int dt) {
    int n = std::min({parts.ages.Count(), parts.vels.Count(), parts.points.Count(), records.Count()});
    if (fields.Count() == 0 || n == 0)
        return true;
    const BirthSettings &b = sim.birth;
    float c = b.sizeDependenceOn ? b.sizeDependence : 0.0f;
    for (int i = 0; i < n; ++i) {
        if (EscapePressed())
            return false;
        if (parts.ages[i] < 0)
            continue;
        Point3 p = dynamicMaster.ParticipantPosition(i);
        float size = records[i].size;
        float w = float(dt);
        if (c != 0.0f && size != 0.0f)
            w = c > 0.0f ? float(dt) * c / size : -(float(dt) * size * c);
        for (int f = 0; f < fields.Count(); ++f)
            if (fields[f])
                parts.vels[i] += fields[f]->Force(tvalid, p, parts.vels[i], i) * w;
    }
    return true;
}

// The pair scratch of one frame: the participants' positions and velocities
// as the pass found them, and one entry each.
struct ParticipantScratch {
    std::vector<Point3> pos, vel;
    std::vector<uint8_t> active;
    std::vector<PairAccumulator> acc;
    PairInput Input() const { return {pos.data(), vel.data(), active.data(), int(pos.size())}; }
};

// The friction share is clamped to 0..1 so that friction never reverses or
// speeds up a particle.
bool QuillstormsObject::ParticipantPass(int dt, int tpf) {
    if (!block)
        return true;
    DynamicMaster &m = dynamicMaster;
    int n = m.ParticipantCount();
    float fdt = float(dt);
    float fr = std::min(block->GetFloat(PID_FRICTION, tvalid) * 0.0025f * fdt * 0.1f, 1.0f);
    float repulsion = block->GetFloat(PID_REPULSION, tvalid);
    float bounce = block->GetFloat(PID_BOUNCE, tvalid);
    float radius = block->GetFloat(PID_RADIUS, tvalid);
    bool pairs = (repulsion != 0.0f || bounce != 0.0f) && tvalid >= sim.dynamicStart && n > 1;
    const BirthSettings &b = sim.birth;
    float sd = SpinDamping(b, fdt);
    int own = std::min(n, records.Count());

    ParticipantScratch scratch;
    PairSettings ps = MakePairSettings(fdt / float(tpf), repulsion, bounce, radius);
    if (pairs) {
        scratch.pos.resize(n);
        scratch.vel.resize(n);
        scratch.active.resize(n);
        scratch.acc.resize(n);
        for (int i = 0; i < n; ++i) {
            scratch.active[i] = m.IsParticipantActive(i) ? 1 : 0;
            if (scratch.active[i]) {
                scratch.pos[i] = m.ParticipantPosition(i);
                scratch.vel[i] = m.ParticipantVelocity(i);
            }
        }
        PairInput in = scratch.Input();
        if (pairPass == PAIRS_DIRECT)
            ZeroPairEntries(in, ps, scratch.acc.data());
        else
            pairGrid.Accumulate(in, ps, scratch.acc.data(), pairThreads);
    }
    for (int i = 0; i < n; ++i) {
        if (EscapePressed())
            return false;
        if (!m.IsParticipantActive(i))
            continue;
        Point3 v = m.ParticipantVelocity(i);
        if (pairs) {
            if (pairPass == PAIRS_DIRECT)
                for (int j = i + 1; j < n; ++j)
                    if (scratch.active[j])
                        AccumulatePair(scratch.Input(), ps, i, j, scratch.acc.data());
            v = ApplyPairEntry(v, scratch.acc[i], ps);
        }
        if (i < own)
            SpinDynamics(records[i], v, fdt, sd, sim.speedScale, b);
        if (fr > 0.0f)
            v = v - v * fr;
        m.SetParticipantVelocity(i, v);
    }
    return true;
}
