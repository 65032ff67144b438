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

bool ParticleStep::ApplyForceFields(int dt) {
    int n = std::min({o.parts.ages.Count(), o.parts.vels.Count(), o.parts.points.Count(), records.Count()});
    if (o.fields.Count() == 0 || n == 0)
        return true;
    const BirthSettings &b = sim.birth;
    float c = b.sizeDependenceOn ? b.sizeDependence : 0.0f;
    for (int i = 0; i < n; ++i) {
        if (EscapePressed())
            return false;
        if (o.parts.ages[i] < 0)
            continue;
        Point3 p = o.dynamicMaster.ParticipantPosition(i);
        float size = records[i].size;
        float w = float(dt);
        if (c != 0.0f && size != 0.0f)
            w = c > 0.0f ? float(dt) * c / size : -(float(dt) * size * c);
        for (int f = 0; f < o.fields.Count(); ++f)
            if (o.fields[f])
                o.parts.vels[i] += o.fields[f]->Force(o.tvalid, p, o.parts.vels[i], i) * w;
    }
    return true;
}

// The friction share is clamped to 0..1 so that friction never reverses or
// speeds up a particle.
//
// The own slots (the first of the participants) are read and set in the
// object's own tables, as the master reads and sets them: each changes on
// its own, so with the grid on more than one thread shares of them change on
// several threads, after one poll of Escape for them all (a frame that Escape
// ends there has changed more or fewer particles than on one thread; a
// finished frame is the same on every number of threads). Threads help only
// frames with pair terms. An adopted object's position and the slots of the
// linked systems go through the master, on this thread. The direct loop
// completes an entry only when its loop reaches it, so it stays on one thread.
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
    bool pairs = (repulsion != 0.0f || bounce != 0.0f) && tvalid >= step.Sim().dynamicStart && n > 1;
    const BirthSettings &b = step.Sim().birth;
    float sd = SpinDamping(b, fdt);
    int own = std::min(n, step.Records().Count());
    int slots = std::min({n, parts.Count(), parts.ages.Count(), parts.vels.Count(), step.Records().Count()});
    const Point3 zero(0.0f, 0.0f, 0.0f);
    bool adopting = m.CanAdoptObjects();

    // The participants' positions and velocities as the pass finds them, and
    // one entry each, in tables the grid keeps from frame to frame. Without
    // the memory for them the direct loop reads the participants where they
    // are, into the entries alone; without even those the frame goes on
    // without pair terms.
    PairFrame &frame = pairGrid.Frame();
    PairSettings ps = MakePairSettings(fdt / float(tpf), repulsion, bounce, radius);
    bool copied = pairs && frame.Resize(n);
    bool live = pairs && !copied && frame.ResizeEntries(n);
    pairs = copied || live;
    PairPassKind kind = live ? PAIRS_DIRECT : pairPass;
    int threads = pairs && kind == PAIRS_GRID ? PairGrid::PickThreads(n, pairThreads) : 1;
    // Participant i where it is: whether it takes part, its position and its velocity.
    auto read = [&](int i, Point3 &p, Point3 &v) {
        bool on = i < slots ? parts.ages[i] >= 0 : m.IsParticipantActive(i) != 0;
        if (!on) {
            p = v = zero;
            return false;
        }
        if (i < slots) {
            p = adopting && step.Records()[i].dynamicNode ? m.ParticipantPosition(i) : parts.points[i];
            v = parts.vels[i];
        } else {
            p = m.ParticipantPosition(i);
            v = m.ParticipantVelocity(i);
        }
        return true;
    };
    if (copied) {
        // Without object links no record need be read for a position. With
        // only the own particles taking part, the grid reads their positions
        // and velocities where they are (it uses nothing of a particle that
        // takes no part, and no velocity changes before it has finished).
        bool inPlace = kind == PAIRS_GRID && !adopting && slots == n;
        if (inPlace) {
            for (int i = 0; i < n; ++i)
                frame.active[i] = parts.ages[i] >= 0 ? 1 : 0;
        } else {
            for (int i = 0; i < n; ++i)
                frame.active[i] = read(i, frame.pos[i], frame.vel[i]) ? 1 : 0;
        }
        PairInput in =
            inPlace ? PairInput{parts.points.Addr(0), parts.vels.Addr(0), frame.active.data(), n} : frame.Input();
        if (kind == PAIRS_DIRECT)
            ZeroPairEntries(in, ps, frame.acc.data());
        else if (!pairGrid.Accumulate(in, ps, frame.acc.data(), pairThreads))
            return false;
    } else if (live) {
        for (int i = 0; i < n; ++i) {
            Point3 p, v;
            bool on = read(i, p, v);
            frame.acc[i] = ZeroPairEntry(v, on, ps);
        }
    }
    // What the pass makes of one participant's velocity.
    auto change = [&](int i, Point3 v) {
        if (pairs) {
            if (live) {
                // The later participants' velocities have not changed yet.
                Point3 p, vi, pj, vj;
                read(i, p, vi);
                for (int j = i + 1; j < n; ++j)
                    if (read(j, pj, vj))
                        AccumulatePairOf(p, vi, pj, vj, ps, frame.acc[i], frame.acc[j]);
            } else if (kind == PAIRS_DIRECT) {
                for (int j = i + 1; j < n; ++j)
                    if (frame.active[j])
                        AccumulatePair(frame.Input(), ps, i, j, frame.acc.data());
            }
            v = ApplyPairEntry(v, frame.acc[i], ps);
        }
        if (i < own)
            SpinDynamics(step.Record(i), v, fdt, sd, step.Sim().speedScale, b);
        if (fr > 0.0f)
            v = v - v * fr;
        return v;
    };
    if (threads > 1) {
        if (EscapePressed())
            return false;
        pairGrid.ForParticipants(slots, threads, [&](int from, int to) {
            for (int i = from; i < to; ++i)
                if (parts.ages[i] >= 0)
                    parts.vels[i] = change(i, parts.vels[i]);
        });
    } else {
        for (int i = 0; i < slots; ++i) {
            if (EscapePressed())
                return false;
            if (parts.ages[i] >= 0)
                parts.vels[i] = change(i, parts.vels[i]);
        }
    }
    for (int i = slots; i < n; ++i) {
        if (EscapePressed())
            return false;
        if (m.IsParticipantActive(i))
            m.SetParticipantVelocity(i, change(i, m.ParticipantVelocity(i)));
    }
    return true;
}
