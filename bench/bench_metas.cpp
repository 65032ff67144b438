// The host's meta-particle mesher over 1e2, 1e3 and 1e4 particles of radius
// 1 and tension 1, strewn at a fixed density (so the blended surface grows
// with the count), at the viewport's and the render's coarseness (a third
// and a sixth of the radius): the time per particle and the growth exponent
// of the time in the count, which is 1 when the mesher is linear. Each run
// is checked against the direct form of the field: the sum over every
// particle at every surface vertex must be the threshold, and the surface
// closed. With --check only the smallest count runs and nothing is timed.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "BenchTiming.h"
#include "host/mesh.h"
#include "host/metaparticle.h"

namespace {

const float kThreshold = 0.6f, kRadius = 1.0f, kTension = 1.0f;
// Particles per unit volume: neighbours about two radii apart, so most of
// them flow together into a few large shells.
const double kDensity = 0.12;

ParticleSys Strew(int n) {
    ParticleSys p;
    p.SetCount(n, PARTICLE_AGES | PARTICLE_RADIUS | PARTICLE_TENSION);
    double side = std::cbrt(n / kDensity);
    unsigned s = 2024u;
    auto next = [&s]() {
        s = s * 1664525u + 1013904223u;
        return double(s >> 8) / double(1 << 24);
    };
    for (int i = 0; i < n; ++i) {
        p.points[i] = Point3(float(next() * side), float(next() * side), float(next() * side));
        p.ages[i] = 0;
        p.radius[i] = kRadius;
        p.tension[i] = kTension;
    }
    return p;
}

// The field at p summed over every particle, as the mesher's header states it.
double DirectField(const ParticleSys &parts, const Point3 &p) {
    double sum = 0.0;
    for (int i = 0; i < parts.Count(); ++i) {
        double r = parts.radius[i], reach = r * (1.0 + 1.0 / parts.tension[i]);
        double x = r / reach, a = META_FIELD_AT_RADIUS / ((1.0 - x * x) * (1.0 - x * x));
        Point3 d = p - parts.points[i];
        double d2 = double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z;
        if (d2 < reach * reach) {
            double w = 1.0 - d2 / (reach * reach);
            sum += a * w * w;
        }
    }
    return sum;
}

// Closed: every directed edge once, and its reverse once.
bool Closed(const Mesh &m) {
    std::map<std::pair<DWORD, DWORD>, int> edges;
    for (const Face &f : m.faces)
        for (int k = 0; k < 3; ++k)
            ++edges[{f.v[k], f.v[(k + 1) % 3]}];
    for (const auto &e : edges)
        if (e.second != 1 || edges.count({e.first.second, e.first.first}) != 1)
            return false;
    return true;
}

struct Run {
    int faces = 0;
    double seconds = 0.0, worstField = 0.0;  // the best round's wall time
    double processors = 0.0;                  // obtained over all rounds
    bool ok = false, closed = false;
};

Run Measure(int n, float resolution, int rounds) {
    ParticleSys parts = Strew(n);
    MetaParticle mesher;
    Mesh mesh;
    Run run;
    run.seconds = 1e30;
    bench::Stopwatch all;
    for (int r = 0; r < rounds; ++r) {
        bench::Stopwatch span;
        run.ok = mesher.CreateMetas(parts, &mesh, kThreshold, resolution, kTension, 1) != 0;
        run.seconds = std::min(run.seconds, span.Wall());
    }
    run.processors = all.Processors();
    run.faces = mesh.getNumFaces();
    run.closed = Closed(mesh);
    // The direct form on a sample of the vertices (every one for the small count).
    int step = std::max(1, mesh.getNumVerts() / 2000);
    for (int v = 0; v < mesh.getNumVerts(); v += step)
        run.worstField = std::max(run.worstField, std::fabs(DirectField(parts, mesh.verts[v]) - kThreshold));
    return run;
}

}  // namespace

int main(int argc, char **argv) {
    bool check = argc > 1 && std::strcmp(argv[1], "--check") == 0;
    const int counts[] = {100, 1000, 10000};
    const float coarseness[] = {kRadius / 3.0f, kRadius / 6.0f};
    int rc = 0;
    bench::Stopwatch all;
    for (float res : coarseness) {
        std::printf("resolution %.3f (radius %.1f)\n", res, kRadius);
        std::printf("%8s %9s %11s %13s %9s %12s %7s\n", "count", "faces", "time [ms]", "per particle", "exponent",
                    "field error", "procs");
        double firstPer = 0.0, lastSeconds = 0.0;
        int lastCount = 0;
        for (int n : counts) {
            Run run = Measure(n, res, check ? 1 : 3);
            double per = run.seconds / n;
            if (!firstPer)
                firstPer = per;
            char exponent[32] = "";
            if (lastCount)
                std::snprintf(exponent, sizeof exponent, "%.2f",
                              std::log(run.seconds / lastSeconds) / std::log(double(n) / lastCount));
            std::printf("%8d %9d %11.2f %10.2f us %9s %12.2e %7.2f%s%s\n", n, run.faces, run.seconds * 1e3,
                        per * 1e6, exponent, run.worstField, run.processors, run.ok ? "" : "  FAILED",
                        run.closed ? "" : "  NOT CLOSED");
            // The cuts are refined on the field itself: every vertex lies
            // within a float's rounding of the threshold.
            if (!run.ok || !run.closed || run.faces == 0 || run.worstField > 1e-4)
                rc = 1;
            lastSeconds = run.seconds, lastCount = n;
            if (check)
                break;
        }
        if (!check)
            std::printf("per particle at 1e4 / at 1e2: %.2f\n", lastSeconds / lastCount / firstPer);
    }
    bench::PrintObtained("bench_metas", all);
    std::printf(rc ? "FAILED\n" : "ok\n");
    return rc;
}
