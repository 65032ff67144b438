// Speed of the fire's innermost loop: FireNoise3D with one octave and the
// host's noise4 alone, against stb's Perlin noise on the same points, all in
// this one process and compiled with the same flags. Prints evaluations per
// second and the ratios to stb (above 1 is faster).
#include <cstdio>
#include <vector>

#include "BenchTiming.h"
#include "host/noise.h"
#include "vantor/interface/Noise.h"

#define STB_PERLIN_IMPLEMENTATION
#include "stb_perlin.h"

namespace {

// Points are made before the runs, so every kernel reads ready values.
struct Sample {
    Point3 p;
    float t;
};

std::vector<Sample> MakeSamples(int count) {
    std::vector<Sample> samples(count);
    unsigned s = 12345;
    auto next = [&s](float lo, float hi) {
        s = s * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(s >> 8) / float(1 << 24);
    };
    for (Sample &p : samples)
        p = {Point3(next(-40.0f, 40.0f), next(-40.0f, 40.0f), next(-40.0f, 40.0f)), next(0.0f, 10.0f)};
    return samples;
}

// stb is called through a pointer the compiler cannot see through, as ours are
// called through the DLL's import table: one real call per evaluation.
float (*volatile stbNoise3)(float, float, float, int, int, int) = stb_perlin_noise3;

struct Kernel {
    const char *name;
    double (*run)(const std::vector<Sample> &);
    double best = 0.0;  // evaluations per second
};

double RunStb(const std::vector<Sample> &samples) {
    auto noise = stbNoise3;
    double sum = 0.0;
    for (const Sample &s : samples)
        sum += noise(s.p.x, s.p.y, s.p.z, 0, 0, 0);
    return sum;
}

double RunNoise4(const std::vector<Sample> &samples) {
    double sum = 0.0;
    for (const Sample &s : samples)
        sum += noise4(s.p, s.t);
    return sum;
}

double RunFire(const std::vector<Sample> &samples) {
    double sum = 0.0;
    for (const Sample &s : samples)
        sum += FireNoise3D(s.p, s.t, 1.0f, 0);
    return sum;
}

volatile double sink;

// Evaluations per second of one round of at least 50 ms.
double Measure(const Kernel &k, const std::vector<Sample> &samples) {
    long long evaluations = 0;
    double sum = 0.0, wall;
    bench::Stopwatch span;
    do {
        for (int i = 0; i < 16; ++i)
            sum += k.run(samples);
        evaluations += 16 * (long long)samples.size();
        wall = span.Wall();
    } while (wall < 0.05);
    sink = sum;
    return evaluations / wall;
}

}  // namespace

int main() {
    const std::vector<Sample> samples = MakeSamples(4096);
    Kernel kernels[] = {{"stb_perlin_noise3", RunStb}, {"noise4", RunNoise4}, {"FireNoise3D, 1 octave", RunFire}};
    const int rounds = 25;
    bench::Stopwatch all;
    // Rounds alternate between the kernels, so a slower spell of the machine
    // falls on all of them; each keeps its best round.
    for (int r = 0; r < rounds; ++r)
        for (Kernel &k : kernels) {
            double rate = Measure(k, samples);
            if (rate > k.best)
                k.best = rate;
        }

#ifdef _GLIBCXX_ASSERTIONS
    const char *build = "checked build (undefined-behaviour traps, library assertions)";
#else
    const char *build = "unchecked build";
#endif
    std::printf("noise evaluations per second, %zu points, best of %d rounds, %s\n", samples.size(), rounds, build);
    std::printf("  %-24s %12s %8s\n", "", "per second", "vs stb");
    for (const Kernel &k : kernels)
        std::printf("  %-24s %10.1f M %8.2f\n", k.name, k.best / 1e6, k.best / kernels[0].best);
    bench::PrintObtained("bench_noise", all);
    return 0;
}
