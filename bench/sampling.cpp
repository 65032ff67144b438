// The emitter sampling of spheres of about 1e3, 1e4 and 5e4 faces with a
// jittered 4 x 4 "MESH" template: the time of a whole update per sample
// (which stays flat when the sampling is linear in faces x template, as the
// growth exponent shows), and the points laid with the pattern built once
// beside the direct form that builds it anew for every face; both must give
// the update's samples. The throttled Escape poll runs once per grid cell
// and once per sample; its cost per call is shown against the cost of a
// sample. With --check only the smallest sphere runs and nothing is timed.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "BenchTiming.h"
#include "host/escape.h"
#include "host/geomobject.h"
#include "host/interface.h"
#include "quillstorms/sampling/EmitterSampling.h"
#include "quillstorms/object/Quillstorms.h"
#include "quillstorms/object/QuillstormsParams.h"
#include "tests/quillstorms/ParticleStepSetup.h"

namespace {

const int kTemplate = 4, kSeed = 1234;

struct Run {
    int faces = 0, samples = 0;
    double perSample = 0.0, directRatio = 0.0;
    double idle = 0.0;  // an update with nothing stale
    bool same = false;
};

// The points of the kept faces: the pattern built once and shared by every
// face, or (the direct form) built again for every face.
std::vector<Point3> LayPoints(QuillstormsObject *o, bool shared, std::vector<int> &faces) {
    std::vector<Point3> bary;
    bary.reserve(size_t(o->sampler.Samples().Count()));
    faces.reserve(size_t(o->sampler.Samples().Count()));
    Tab<Point3> pattern;
    if (shared)
        BuildBaryTemplate(kTemplate, kTemplate, TRUE, kSeed, pattern);
    for (int i = 0; i < o->sampler.SampledFaces().Count(); ++i) {
        if (!shared)
            BuildBaryTemplate(kTemplate, kTemplate, TRUE, kSeed, pattern);
        for (int k = 0; k < pattern.Count(); ++k) {
            bary.push_back(pattern[k]);
            faces.push_back(o->sampler.SampledFaces()[i]);
        }
    }
    return bary;
}

Run Measure(int segments, int rounds) {
    Interface *ip = GetCOREInterface();
    ip->ResetScene();
    TriObject *tri = CreateNewTriObject();
    MakeSphereMesh(tri->mesh, 50.0f, segments);
    INode *node = ip->CreateObjectNode(tri);
    QuillstormsObject *o = new QuillstormsObject;
    ParameterBlock *b = o->GetBlock();
    b->SetValue(PID_COORDINATE_SOURCE, 0, 0);
    b->SetValue(PID_U_EMITTER, 0, kTemplate);
    b->SetValue(PID_V_EMITTER, 0, kTemplate);
    b->SetValue(PID_RANDOM_DISTRIBUTION, 0, 1);
    ParticleStepSetup::Sim(o).randomSeed = kSeed;
    o->emitterHolder.SetEmitter(node);

    Run run;
    run.faces = tri->mesh.getNumFaces();
    bench::Stopwatch span;
    for (int r = 0; r < rounds; ++r) {
        o->InvalidateSamples(0);
        o->sampler.UpdateEmitter(0, nullptr);
    }
    double shared = span.Wall() / rounds;
    run.samples = o->sampler.Samples().Count();
    span.Restart();
    for (int r = 0; r < rounds; ++r)
        o->sampler.UpdateEmitter(0, nullptr);
    run.idle = span.Wall() / rounds;
    run.perSample = run.samples ? shared / run.samples : 0.0;

    std::vector<int> faces, directFaces;
    std::vector<Point3> bary, directBary;
    // Each form runs until it has taken a fifth of a second (one round for --check).
    auto timed = [&](bool shared, std::vector<int> &f, std::vector<Point3> &b) {
        int done = 0;
        bench::Stopwatch from;
        do {
            f.clear();
            b = LayPoints(o, shared, f);
            ++done;
        } while (rounds > 1 && from.Wall() < 0.2);
        return from.Wall() / done;
    };
    double once = timed(true, faces, bary);
    double direct = timed(false, directFaces, directBary);
    run.directRatio = once > 0.0 ? direct / once : 0.0;
    run.same = int(bary.size()) == run.samples && bary == directBary && faces == directFaces;
    for (int i = 0; run.same && i < run.samples; ++i)
        run.same = o->sampler.Samples()[i].face == faces[size_t(i)] && o->sampler.Samples()[i].bary == bary[size_t(i)];
    o->emitterHolder.SetEmitter(nullptr);
    o->DeleteThis();
    ip->ResetScene();
    return run;
}

}  // namespace

int main(int argc, char **argv) {
    bool check = argc > 1 && !std::strcmp(argv[1], "--check");
    std::vector<int> sizes = check ? std::vector<int>{24} : std::vector<int>{32, 100, 224};
    std::vector<Run> runs;
    bench::Stopwatch all;
    for (int segments : sizes) {
        Run run = Measure(segments, check ? 1 : 3);
        runs.push_back(run);
        if (check) {
            std::printf("%d faces, %d samples, direct form %s\n", run.faces, run.samples,
                        run.same ? "identical" : "DIFFERENT");
        } else {
            std::printf(
                "%6d faces %7d samples: update %6.1f ns per sample; points laid per face %.2f x the shared"
                " pattern's time, %s\n",
                run.faces, run.samples, run.perSample * 1e9, run.directRatio, run.same ? "identical" : "DIFFERENT");
            std::printf("       an update with nothing stale: %.3f ms\n", run.idle * 1e3);
        }
        if (!run.same)
            return 1;
    }
    if (check)
        return 0;
    const Run &a = runs.front(), &z = runs.back();
    double exponent =
        std::log((z.perSample * z.samples) / (a.perSample * a.samples)) / std::log(double(z.samples) / a.samples);
    std::printf("growth exponent of the sampling time in the samples: %.3f\n", exponent);

    const int polls = 2000000;
    bench::Stopwatch span;
    int down = 0;
    for (int i = 0; i < polls; ++i)
        down += EscapePressed() ? 1 : 0;
    double perPoll = span.Wall() / polls;
    std::printf("Escape poll: %.1f ns per call, %.3f of a sample's cost (%d presses seen)\n", perPoll * 1e9,
                perPoll / z.perSample, down);
    bench::PrintObtained("bench_sampling", all);
    return 0;
}
