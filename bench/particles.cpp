// Whole frames of one particle system emitting from the default scene's
// sphere with 1e3, 1e4 and 1e5 live particles ("Count" births over a two
// second life), with mutual repulsion and bounce off and on. The pair pass
// runs as the grid (one thread, and every processor) and, up to 1e4
// particles, as the direct loop over all pairs beside it; after the measured
// frames the particle tables of every pass must be identical bit for bit.
// Then three linked systems against one (particles_linked.cpp).
//
// "Radius" is chosen for each count so that a particle has about four others
// within it before repulsion and bounce start: a pass that stays linear in
// the particles then keeps its cost per particle-step flat, which the growth
// exponent checks.
#include <windows.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/defaultscene.h"
#include "particles_linked.h"
#include "host/interface.h"
#include "quillstorms/PairPass.h"
#include "quillstorms/Quillstorms.h"
#include "quillstorms/QuillstormsParams.h"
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

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Mean neighbours within radius of a live particle.
double MeanNeighbours(QuillstormsObject *o, float radius) {
    int n = o->parts.Count();
    std::vector<uint8_t> active(n);
    int live = 0;
    for (int i = 0; i < n; ++i)
        live += active[i] = o->parts.ages[i] >= 0;
    PairSettings s = MakePairSettings(1.0f, 1.0f, 0.0f, radius);
    PairInput in{o->parts.points.Addr(0), o->parts.vels.Addr(0), active.data(), n};
    std::vector<PairAccumulator> acc(n);
    PairGrid().Accumulate(in, s, acc.data(), 1);
    double sum = 0.0;
    for (const PairAccumulator &e : acc)
        sum += e.neighbours;
    return live ? sum / live : 0.0;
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
    float lo = 0.01f, hi = 50.0f;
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
        !same(a->parts.tension, b->parts.tension) || a->records.Count() != b->records.Count())
        return false;
    for (int i = 0; i < a->records.Count(); ++i) {
        const ParticleRecord &r = a->records[i], &s = b->records[i];
        if (std::memcmp(&r.tm, &s.tm, sizeof r.tm) || r.spinRate != s.spinRate || r.spinAxis != s.spinAxis ||
            r.life != s.life || r.size != s.size)
            return false;
    }
    return true;
}

// The pair accumulation alone over the system's particles, ms per call.
double PairMs(QuillstormsObject *o, int threads) {
    int n = o->parts.Count();
    std::vector<uint8_t> active(n);
    for (int i = 0; i < n; ++i)
        active[i] = o->parts.ages[i] >= 0;
    ParameterBlock *b = o->GetBlock();
    PairSettings s =
        MakePairSettings(1.0f, b->GetFloat(PID_REPULSION, 0), b->GetFloat(PID_BOUNCE, 0), b->GetFloat(PID_RADIUS, 0));
    PairInput in{o->parts.points.Addr(0), o->parts.vels.Addr(0), active.data(), n};
    std::vector<PairAccumulator> acc(n);
    const int rounds = 5;
    auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < rounds; ++k)
        PairGrid().Accumulate(in, s, acc.data(), threads);
    return Seconds(start) * 1e3 / rounds;
}

struct Figure {
    double ms = 0.0, ns = 0.0;
    int live = 0;
};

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
    std::printf("%-8s %-6s %-16s %10s %14s %10s %11s\n", "live", "pairs", "pass", "ms/frame", "ns/particle", "vs grid",
                "neighbours");
    Figure first[2], last[2];
    std::vector<int> counts = check ? std::vector<int>{1000, 4000} : std::vector<int>{1000, 10000, 100000};
    for (int count : counts) {
        int frames = check ? 3 : count >= 100000 ? 4 : 10;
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
                auto start = std::chrono::steady_clock::now();
                for (int f = 1; f <= frames; ++f)
                    o->UpdateParticles(t + f * tpf, nullptr);
                double s = Seconds(start) / frames;
                Figure fig{s * 1e3, s * 1e9 / std::max(o->liveCount, 1), o->liveCount};
                if (&p == &kPasses[0]) {
                    grid1 = s;
                    if (count == 1000)
                        first[pairs] = fig;
                    if (count == counts.back())
                        last[pairs] = fig;
                }
                std::printf("%-8d %-6s %-16s %10.3f %14.1f %10.2f %11.1f\n", fig.live, pairs ? "on" : "off", p.name,
                            fig.ms, fig.ns, s / grid1, MeanNeighbours(o, o->GetBlock()->GetFloat(PID_RADIUS, 0)));
                if (pairs && p.kind == QuillstormsObject::PAIRS_GRID)
                    std::printf("%-8s %-6s %-16s %10.3f   (the pair accumulation alone)\n", "", "", "",
                                PairMs(o, p.threads));
                if (!systems.empty() && !SameTables(systems[0], o)) {
                    std::printf("  tables differ from the first pass\n");
                    identical = false;
                }
                systems.push_back(o);
            }
            for (QuillstormsObject *o : systems)
                delete o;
        }
    }
    for (int pairs = 0; pairs < 2; ++pairs) {
        double k =
            1.0 + std::log(last[pairs].ns / first[pairs].ns) / std::log(double(last[pairs].live) / first[pairs].live);
        std::printf("growth exponent of the frame time, %d to %d live, pairs %s (grid, 1 thread): %.3f%s\n",
                    first[pairs].live, last[pairs].live, pairs ? "on" : "off", k, k <= 1.1 ? "" : "  (above 1.1)");
    }
    // The same neighbours for the linked systems: the radius fitted on one
    // system of their whole size.
    QuillstormsObject *fit = MakeSystem(sphere, check ? 3000 : 30000, true);
    float radius = fit->GetBlock()->GetFloat(PID_RADIUS, 0);
    delete fit;
    identical = RunLinkedSystems(sphere, check, radius) && identical;
    std::printf("tables %s\n", identical ? "identical in every pass" : "DIFFER");
    return identical ? 0 : 1;
}
