// Whole frames of one particle system emitting from the default scene's
// sphere with 1e3, 1e4 and 1e5 live particles ("Count" births over a two
// second life), with mutual repulsion and bounce off and on. The pair pass
// runs as the grid (one thread, and every processor) and, up to 1e4
// particles, as the direct loop over all pairs beside it; after the measured
// frames the particle tables of every pass must be identical bit for bit.
// Beside each figure: the processors' worth of time the run obtained (on a
// busy machine the all-cores rows get less than every processor), and for
// the grid how many participants it tested per neighbour it found (a pair is
// a neighbour of each of its participants, and is tested once). A system with
// pairs and one without then run their frames in turn, for what the pairs
// cost a particle-step. Then three linked systems against one
// (particles_linked.cpp).
//
// "Radius" is chosen for each count so that a particle has about four others
// within it before repulsion and bounce start: a pass that stays linear in
// the particles then keeps its cost per particle-step flat, which the growth
// exponent checks.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "BenchTiming.h"
#include "host/defaultscene.h"
#include "particles_linked.h"
#include "host/interface.h"
#include "quillstorms/sim/PairPass.h"
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsParams.h"
#include "vantor/core/BOOLControl.h"

namespace {

const int kWarmFrames = 62;  // two seconds: the population is steady
const double kNeighbours = 4.0;

struct Pass {
    const char *name;
    QuillstormsObject::PairPassKind kind;
    int threads;
};
const Pass kPasses[] = {{"grid, 1 thread", QuillstormsObject::PAIRS_GRID, 1},
                        {"grid, all cores", QuillstormsObject::PAIRS_GRID, 0},
                        {"direct loop", QuillstormsObject::PAIRS_DIRECT, 1}};

// The system's particles as they are, as the input of a pair pass of the
// bench's own, with a table for its entries.
struct PairPassInput {
    std::vector<uint8_t> active;
    std::vector<PairAccumulator> acc;
    PairInput in;
    int live = 0;
    explicit PairPassInput(QuillstormsObject *o) {
        int n = o->parts.Count();
        active.resize(n);
        acc.resize(n);
        for (int i = 0; i < n; ++i)
            live += active[i] = o->parts.ages[i] >= 0;
        in = {o->parts.points.Addr(0), o->parts.vels.Addr(0), active.data(), n};
    }
};

// The system's particles as its next frame's pass meets them (but for those
// born in that frame): copies of their positions and velocities, taken before
// the frame.
void TakeParticipants(QuillstormsObject *o, PairFrame &met) {
    int n = o->parts.Count();
    met.Resize(n);
    for (int i = 0; i < n; ++i) {
        met.active[i] = o->parts.ages[i] >= 0;
        met.pos[i] = o->parts.points[i];
        met.vel[i] = o->parts.vels[i];
    }
}

// The pair settings of the system's block, for a whole frame.
PairSettings SettingsOf(QuillstormsObject *o) {
    ParameterBlock *b = o->GetBlock();
    return MakePairSettings(1.0f, b->GetFloat(PID_REPULSION, 0), b->GetFloat(PID_BOUNCE, 0),
                            b->GetFloat(PID_RADIUS, 0));
}

// Mean neighbours within radius of a live particle.
double MeanNeighbours(QuillstormsObject *o, float radius) {
    PairPassInput p(o);
    PairGrid().Accumulate(p.in, MakePairSettings(1.0f, 1.0f, 0.0f, radius), p.acc.data(), 1);
    double sum = 0.0;
    for (const PairAccumulator &e : p.acc)
        sum += e.neighbours;
    return p.live ? sum / p.live : 0.0;
}

// A system on the sphere, "Fire" keyed on at 0, warmed up to a steady count.
QuillstormsObject *MakeSystem(INode *sphere, int count, bool pairs) {
    QuillstormsObject *o = new QuillstormsObject;
    ParameterBlock *b = o->GetBlock();
    b->SetValue(PID_BIRTH_TYPE, 0, 1);
    b->SetValue(PID_COUNT, 0, count);
    b->SetValue(PID_LIFE_TIME, 0, 2.0f);
    b->SetValue(PID_SPEED, 0, 1.0f);
    b->SetValue(PID_SPEED_VARIATION, 0, 50.0f);
    b->SetValue(PID_DIRECTION_VARIATION, 0, 30.0f);
    b->SetValue(PID_SPIN_AXIS_TYPE, 0, 1);  // turn to the direction of travel
    b->SetValue(PID_FRICTION, 0, 0.5f);
    b->SetValue(PID_REPULSION, 0, pairs ? 10.0f : 0.0f);
    b->SetValue(PID_BOUNCE, 0, pairs ? 0.5f : 0.0f);
    b->SetValue(PID_RADIUS, 0, 0.0f);
    b->SetController(PID_FIRE, new BoolControl, FALSE);
    AnimateOn();
    b->SetValue(PID_FIRE, 0, 1);
    AnimateOff();
    o->emitterHolder.SetEmitter(sphere);
    o->pairPass = QuillstormsObject::PAIRS_GRID;
    o->pairThreads = 0;
    o->UpdateParticles(kWarmFrames * GetTicksPerFrame(), nullptr);
    // The same neighbours at every size: a radius with about kNeighbours
    // particles around each (the cloud is made of rays from the emission
    // points, so no fixed power of the count keeps that).
    // (Doubled up from a small one first: a radius far too large would
    // make each of these passes meet every pair.)
    float lo = 0.01f, hi = 0.02f;
    while (hi < 50.0f && MeanNeighbours(o, hi) < kNeighbours)
        lo = hi, hi *= 2.0f;
    for (int k = 0; k < 24; ++k) {
        float mid = std::sqrt(lo * hi);
        (MeanNeighbours(o, mid) < kNeighbours ? lo : hi) = mid;
    }
    b->SetValue(PID_RADIUS, 0, hi);
    o->valid = TRUE;  // the value changed the block, not the particles
    return o;
}

bool SameTables(QuillstormsObject *a, QuillstormsObject *b) {
    auto same = [](const auto &x, const auto &y) {
        return x.Count() == y.Count() &&
               (x.Count() == 0 || std::memcmp(x.Addr(0), y.Addr(0), sizeof(x[0]) * x.Count()) == 0);
    };
    if (!same(a->parts.points, b->parts.points) || !same(a->parts.vels, b->parts.vels) ||
        !same(a->parts.ages, b->parts.ages) || !same(a->parts.radius, b->parts.radius) ||
        !same(a->parts.tension, b->parts.tension) || a->step.Records().Count() != b->step.Records().Count())
        return false;
    for (int i = 0; i < a->step.Records().Count(); ++i) {
        const ParticleRecord &r = a->step.Records()[i], &s = b->step.Records()[i];
        if (std::memcmp(&r.tm, &s.tm, sizeof r.tm) || r.spinRate != s.spinRate || r.spinAxis != s.spinAxis ||
            r.life != s.life || r.size != s.size)
            return false;
    }
    return true;
}

// Untimed passes of a grid, one at the least, for the given seconds.
void PassesFor(PairGrid &grid, PairPassInput &p, const PairSettings &s, int threads, double seconds) {
    bench::Stopwatch span;
    do
        grid.Accumulate(p.in, s, p.acc.data(), threads);
    while (span.Wall() < seconds);
}

// The pair accumulation alone over the system's particles: one grid used
// call after call, as a system uses its own.
struct PairFigure {
    double ms = 0.0, processors = 0.0;
    PairScan scan;
};
PairFigure PairAlone(QuillstormsObject *o, int threads) {
    PairPassInput p(o);
    PairSettings s = SettingsOf(o);
    PairGrid grid;
    // Untimed first: its tables and threads, for longer than the threads of
    // the systems before watch for their next pass (they would share the
    // processors with these), and for as long as new threads take to start.
    PassesFor(grid, p, s, threads, 0.02);
    const int rounds = p.in.count >= 100000 ? 10 : 40;
    bench::Stopwatch span;
    for (int k = 0; k < rounds; ++k)
        grid.Accumulate(p.in, s, p.acc.data(), threads);
    return {span.Wall() * 1e3 / rounds, span.Processors(), grid.LastScan()};
}

// The pass alone on one thread against all cores, over the same particles,
// in blocks in turn (on this kind of machine its speed drifts from one second
// to the next): the ratio of their whole times. Each block of one thread runs
// with the other grid's threads asleep; each block of all cores with its
// threads awake, after untimed passes for longer than they take to wake.
struct InTurn {
    double ratio = 0.0, processors = 0.0;
    int threads = 0;
};
InTurn AloneInTurn(QuillstormsObject *o) {
    PairPassInput p(o);
    PairSettings s = SettingsOf(o);
    PairGrid grid[2];  // one thread, all cores
    const int threads[2] = {1, 0};
    PassesFor(grid[0], p, s, threads[0], 0.02);
    PassesFor(grid[1], p, s, threads[1], 0.02);
    const int blocks = 10, rounds = p.in.count >= 100000 ? 2 : 8;
    double wall[2] = {0.0, 0.0}, cpu = 0.0;
    for (int b = 0; b < blocks; ++b)
        for (int k = 0; k < 2; ++k) {
            if (k == 0)
                Sleep(10);  // longer than the other grid's threads watch for a pass
            else
                PassesFor(grid[1], p, s, threads[1], 0.005);
            bench::Stopwatch span;
            for (int r = 0; r < rounds; ++r)
                grid[k].Accumulate(p.in, s, p.acc.data(), threads[k]);
            wall[k] += span.Wall();
            if (k == 1)
                cpu += span.Cpu();
        }
    return {wall[1] > 0.0 ? wall[0] / wall[1] : 0.0, wall[1] > 0.0 ? cpu / wall[1] : 0.0, grid[1].LastScan().threads};
}

double PerNeighbour(const PairScan &scan) {
    return scan.neighbours ? double(scan.candidates) / double(scan.neighbours) : 0.0;
}

struct Figure {
    double ms = 0.0, ns = 0.0, processors = 0.0;
    int live = 0;
};

// A particle-step with repulsion and bounce against one without, one thread:
// a system of each, their frames run in turn, so that both meet the machine
// as it is at the time (on this kind of machine its speed drifts from one
// second to the next). The ratio of their whole times, and the median of the
// ratios frame by frame. After each frame of the system with pairs, a pass
// alone over the participants its own pass met in the frame, as they were
// before it, but for those born in it (a grid of the bench's own, one thread;
// the particles after the frame would have moved apart, the newly born ones
// most): what the pass costs at the time, and what the rest of the frame
// costs more. The first frames are not timed: the
// system with pairs has only just been given its "Radius", and its grid and
// the bench's take their tables' memory then, once in a system's life.
struct StepRatio {
    double ratio = 0.0, median = 0.0, processors[2] = {0.0, 0.0};
    double pass = 0.0;  // the pass alone, against a particle-step without pairs
};
StepRatio FramesInTurn(INode *sphere, int count, int frames) {
    QuillstormsObject *o[2] = {MakeSystem(sphere, count, false), MakeSystem(sphere, count, true)};
    for (QuillstormsObject *s : o)
        s->pairThreads = 1;
    double wall[2] = {0.0, 0.0}, cpu[2] = {0.0, 0.0}, pass = 0.0;
    std::vector<double> ratios;
    PairGrid grid;
    PairSettings s = SettingsOf(o[1]);
    PairFrame met;
    int tpf = GetTicksPerFrame();
    const int untimed = 2;
    for (int f = 1; f <= untimed + frames; ++f) {
        bool timed = f > untimed;
        double ns[2];
        TakeParticipants(o[1], met);
        for (int k = 0; k < 2; ++k) {
            bench::Stopwatch span;
            o[k]->UpdateParticles((kWarmFrames + f) * tpf, nullptr);
            double w = span.Wall();
            if (timed)
                wall[k] += w, cpu[k] += span.Cpu();
            ns[k] = w / std::max(o[k]->step.LiveCount(), 1);
        }
        bench::Stopwatch passSpan;
        grid.Accumulate(met.Input(), s, met.acc.data(), 1);
        double passWall = passSpan.Wall();
        if (!timed)
            continue;
        ratios.push_back(ns[1] / ns[0]);
        pass += passWall / std::max(o[1]->step.LiveCount(), 1);
    }
    std::sort(ratios.begin(), ratios.end());
    StepRatio r;
    double per[2];
    for (int k = 0; k < 2; ++k) {
        per[k] = wall[k] / std::max(o[k]->step.LiveCount(), 1);
        r.processors[k] = wall[k] > 0.0 ? cpu[k] / wall[k] : 0.0;
        delete o[k];
    }
    r.ratio = per[1] / per[0];
    r.pass = per[0] > 0.0 ? pass / per[0] : 0.0;
    r.median = ratios[ratios.size() / 2];
    return r;
}

}  // namespace

int main(int argc, char **argv) {
    // --check: smaller runs that only compare the tables of the passes.
    bool check = argc > 1 && std::strcmp(argv[1], "--check") == 0;
    Interface *ip = GetCOREInterface();
    SetTicksPerFrame(160);
    DefaultScene scene = BuildDefaultScene(ip);
    INode *sphere = scene.meshes[2];
    int tpf = GetTicksPerFrame();
    bool identical = true;
    std::printf("%-8s %-6s %-16s %10s %12s %8s %7s %10s %9s %8s\n", "live", "pairs", "pass", "ms/frame", "ns/particle",
                "vs grid", "procs", "neighbours", "tested/nb", "threads");
    // Per count: the grid's frame on one thread and on all, pairs off and on,
    // and the pair accumulation alone on one thread and on all.
    struct Row {
        int count = 0;
        Figure frame[2][2];  // [pairs][all cores]
        PairFigure alone[2];
        InTurn inTurn;
    };
    std::vector<Row> rows;
    std::vector<int> counts = check ? std::vector<int>{1000, 4000} : std::vector<int>{1000, 10000, 100000};
    bench::Stopwatch whole;
    for (int count : counts) {
        int frames = check ? 3 : count >= 100000 ? 6 : count >= 10000 ? 20 : 60;
        Row row;
        row.count = count;
        for (int pairs = 0; pairs < 2; ++pairs) {
            std::vector<QuillstormsObject *> systems;
            double grid1 = 0.0;
            for (const Pass &p : kPasses) {
                if (p.kind == QuillstormsObject::PAIRS_DIRECT && count > 10000)
                    continue;
                QuillstormsObject *o = MakeSystem(sphere, count, pairs != 0);
                o->pairPass = p.kind;
                o->pairThreads = p.threads;
                TimeValue t = kWarmFrames * tpf;
                bench::Stopwatch span;
                for (int f = 1; f <= frames; ++f)
                    o->UpdateParticles(t + f * tpf, nullptr);
                double s = span.Wall() / frames;
                Figure fig{s * 1e3, s * 1e9 / std::max(o->step.LiveCount(), 1), span.Processors(), o->step.LiveCount()};
                if (&p == &kPasses[0])
                    grid1 = s;
                if (p.kind == QuillstormsObject::PAIRS_GRID)
                    row.frame[pairs][p.threads == 0] = fig;
                bool grid = pairs && p.kind == QuillstormsObject::PAIRS_GRID;
                const PairScan &scan = o->pairGrid.LastScan();
                std::printf("%-8d %-6s %-16s %10.3f %12.1f %8.2f %7.2f %10.2f", fig.live, pairs ? "on" : "off", p.name,
                            fig.ms, fig.ns, s / grid1, fig.processors,
                            MeanNeighbours(o, o->GetBlock()->GetFloat(PID_RADIUS, 0)));
                if (grid)
                    std::printf(" %9.2f %8d", PerNeighbour(scan), scan.threads);
                std::printf("\n");
                if (grid) {
                    PairFigure a = PairAlone(o, p.threads);
                    row.alone[p.threads == 0] = a;
                    if (p.threads == 0 && count >= 10000)
                        row.inTurn = AloneInTurn(o);
                    std::printf(
                        "%-8s %-6s %-16s %10.3f %12.1f %8s %7.2f %10s %9.2f %8d   (the pair accumulation alone)\n", "",
                        "", "", a.ms, a.ms * 1e6 / std::max(o->step.LiveCount(), 1), "", a.processors, "",
                        PerNeighbour(a.scan), a.scan.threads);
                }
                if (!systems.empty() && !SameTables(systems[0], o)) {
                    std::printf("  tables differ from the first pass\n");
                    identical = false;
                }
                systems.push_back(o);
            }
            for (QuillstormsObject *o : systems)
                delete o;
        }
        rows.push_back(row);
    }
    const Row &first = rows.front(), &last = rows.back();
    for (int pairs = 0; pairs < 2; ++pairs) {
        const Figure &a = first.frame[pairs][0], &b = last.frame[pairs][0];
        double k = 1.0 + std::log(b.ns / a.ns) / std::log(double(b.live) / a.live);
        std::printf("growth exponent of the frame time, %d to %d live, pairs %s (grid, 1 thread): %.3f%s\n", a.live,
                    b.live, pairs ? "on" : "off", k, k <= 1.1 ? "" : "  (above 1.1)");
    }
    for (const Row &r : rows) {
        if (r.count < 10000)
            continue;
        StepRatio step = FramesInTurn(sphere, r.count, r.count >= 100000 ? 16 : 60);
        std::printf(
            "%d: particle-step with repulsion and bounce / without, 1 thread, frames in turn: %.2f (median of the "
            "frames %.2f; %.2f and %.2f processors obtained); the pass alone %.2f of a step without, the rest of "
            "the step with pairs %.2f\n",
            r.count, step.ratio, step.median, step.processors[1], step.processors[0], step.pass,
            step.ratio - step.pass);
        std::printf(
            "%d: all cores / 1 thread, pair accumulation alone, in turn: %.2f times as fast with %.2f processors "
            "obtained (%d threads); the rows above: %.2f times with %.2f; whole frames with pairs: %.2f times "
            "with %.2f\n",
            r.count, r.inTurn.ratio, r.inTurn.processors, r.inTurn.threads, r.alone[0].ms / r.alone[1].ms,
            r.alone[1].processors, r.frame[1][0].ms / r.frame[1][1].ms, r.frame[1][1].processors);
    }
    // The same neighbours for the linked systems: the radius fitted on one
    // system of their whole size.
    QuillstormsObject *fit = MakeSystem(sphere, check ? 3000 : 30000, true);
    float radius = fit->GetBlock()->GetFloat(PID_RADIUS, 0);
    delete fit;
    identical = RunLinkedSystems(sphere, check, radius) && identical;
    std::printf("tables %s\n", identical ? "identical in every pass" : "DIFFER");
    bench::PrintObtained("bench_particles", whole);
    return identical ? 0 : 1;
}
