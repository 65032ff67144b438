// Three linked systems of the same size, the first the master of the other
// two, with mutual repulsion and bounce through the master's pair pass,
// beside one system that holds as many particles alone. The master walks
// every participant by its global index (its own slots, then each slave's),
// so a pass that stays linear keeps the cost per participant the same as in
// the one system.
#include "particles_linked.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "BenchTiming.h"
#include "host/classdesc.h"
#include "host/interface.h"
#include "quillstorms/links/ParticleLinkControl.h"
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsParams.h"
#include "vantor/core/BOOLControl.h"

namespace {

// A system on the sphere, "Fire" keyed on at 0, not yet stepped.
QuillstormsObject *NewSystem(INode *sphere, int count, int seed, float repulsion, float bounce, float radius) {
    QuillstormsObject *o = new QuillstormsObject;
    ParameterBlock *b = o->GetBlock();
    b->SetValue(PID_BIRTH_TYPE, 0, 1);
    b->SetValue(PID_COUNT, 0, count);
    b->SetValue(PID_LIFE_TIME, 0, 2.0f);
    b->SetValue(PID_SPEED, 0, 1.0f);
    b->SetValue(PID_SPEED_VARIATION, 0, 50.0f);
    b->SetValue(PID_DIRECTION_VARIATION, 0, 30.0f);
    b->SetValue(PID_FRICTION, 0, 0.5f);
    b->SetValue(PID_RANDOM_SEED, 0, seed);
    b->SetValue(PID_REPULSION, 0, repulsion);
    b->SetValue(PID_BOUNCE, 0, bounce);
    b->SetValue(PID_RADIUS, 0, radius);
    b->SetController(PID_FIRE, new BoolControl, FALSE);
    AnimateOn();
    b->SetValue(PID_FIRE, 0, 1);
    AnimateOff();
    o->emitterHolder.SetEmitter(sphere);
    return o;
}

// The systems of one run and their nodes; the first is the master.
struct Run {
    std::vector<QuillstormsObject *> systems;
    std::vector<INode *> nodes;
    int Live() const {
        int n = 0;
        for (QuillstormsObject *o : systems)
            n += o->step.LiveCount();
        return n;
    }
    void Free() {
        Interface *ip = GetCOREInterface();
        for (int i = int(nodes.size()) - 1; i >= 0; --i)
            ip->DeleteNode(nodes[i]);
        nodes.clear();
        systems.clear();
    }
};

// pieces systems of count each (the first the master of the others), or one
// system of count when pieces is 1; warmed up to a steady population.
Run MakeRun(INode *sphere, int pieces, int count, float radius, QuillstormsObject::PairPassKind kind, int warm) {
    Interface *ip = GetCOREInterface();
    Run run;
    for (int k = 0; k < pieces; ++k) {
        // Only the master's pass pairs: the slaves' own passes stay off.
        bool master = k == 0;
        QuillstormsObject *o =
            NewSystem(sphere, count, 11 + 7 * k, master ? 10.0f : 0.0f, master ? 0.5f : 0.0f, radius);
        o->pairPass = kind;
        o->pairThreads = 1;
        INode *n = ip->CreateObjectNode(o);
        o->RefreshOwnNode();
        run.systems.push_back(o);
        run.nodes.push_back(n);
    }
    for (int k = 1; k < pieces; ++k)
        run.systems[0]->dynamicMaster.AddNode(run.nodes[k]);
    run.systems[0]->UpdateParticles(warm * GetTicksPerFrame(), run.nodes[0]);
    return run;
}

bool SameRecords(QuillstormsObject *a, QuillstormsObject *b) {
    auto same = [](const auto &x, const auto &y) {
        return x.Count() == y.Count() &&
               (x.Count() == 0 || std::memcmp(x.Addr(0), y.Addr(0), sizeof(x[0]) * x.Count()) == 0);
    };
    if (!same(a->parts.points, b->parts.points) || !same(a->parts.vels, b->parts.vels) ||
        !same(a->parts.ages, b->parts.ages) || a->step.Records().Count() != b->step.Records().Count())
        return false;
    for (int i = 0; i < a->step.Records().Count(); ++i)
        if (std::memcmp(&a->step.Records()[i].tm, &b->step.Records()[i].tm, sizeof(Matrix3)))
            return false;
    return true;
}

}  // namespace

bool RunLinkedSystems(INode *sphere, bool check, float radius) {
    GetClassDirectory().AddClass(GetLinkedObjectControlDesc());
    GetClassDirectory().AddClass(GetLinkedSystemControlDesc());
    const int pieces = 3, warm = 62;
    const int count = check ? 1000 : 10000;
    const int frames = check ? 3 : 10;
    int tpf = GetTicksPerFrame();
    TimeValue t0 = warm * tpf;
    std::printf(
        "\nlinked systems: %d systems of %d particles, the first the master of the others, "
        "repulsion and bounce over all, against one system of %d (grid, 1 thread, radius %.3f)\n",
        pieces, count, pieces * count, radius);
    std::printf("%-28s %10s %10s %14s %7s\n", "run", "live", "ms/frame", "ns/participant", "procs");
    bool identical = true;
    double perParticipant[2] = {0.0, 0.0};
    struct Form {
        const char *name;
        int pieces, count;
    } forms[] = {{"one system", 1, pieces * count}, {"three linked systems", pieces, count}};
    for (int f = 0; f < 2; ++f) {
        const Form &form = forms[f];
        Run run = MakeRun(sphere, form.pieces, form.count, radius, QuillstormsObject::PAIRS_GRID, warm);
        Run direct;
        if (check)
            direct = MakeRun(sphere, form.pieces, form.count, radius, QuillstormsObject::PAIRS_DIRECT, warm);
        bench::Stopwatch span;
        for (int k = 1; k <= frames; ++k)
            run.systems[0]->UpdateParticles(t0 + k * tpf, run.nodes[0]);
        double s = span.Wall() / frames;
        int live = run.Live();
        perParticipant[f] = s * 1e9 / std::max(live, 1);
        std::printf("%-28s %10d %10.3f %14.1f %7.2f\n", form.name, live, s * 1e3, perParticipant[f],
                    span.Processors());
        if (check) {
            for (int k = 1; k <= frames; ++k)
                direct.systems[0]->UpdateParticles(t0 + k * tpf, direct.nodes[0]);
            for (size_t i = 0; i < run.systems.size(); ++i)
                if (!SameRecords(run.systems[i], direct.systems[i])) {
                    std::printf("  %s: system %d differs between the grid and the direct loop\n", form.name, int(i));
                    identical = false;
                }
            direct.Free();
        }
        run.Free();
    }
    if (!check)
        std::printf("cost per participant, three linked systems against one: %.2f\n",
                    perParticipant[1] / perParticipant[0]);
    return identical;
}
