// The fire's line shading at 640 x 480: the direct loops (every line tests
// every blob, every pixel of the line tests the blob's screen square) beside
// the covered-span path (each blob's rows and columns found once, only the
// covered pixel-blob pairs shaded, each pixel's camera ray made once), in the
// same run, with identical images required. Scenes per blob count: small
// blobs (the per-blob overhead) and a fixed total coverage with each of the
// three fractal noises (the cost of a covered sample, which should not grow
// with the count). Times are wall times from the high-resolution counter,
// with the processor time the run got beside them.
//
// Sections run in order; a new figure joins as one more entry of kSections.
// "--quick" runs a small image once (for CI): it only checks the images.
// "--spans NOISE COUNT RUNS" shades one fixed-coverage scene (NOISE gaseous,
// fire or electric) RUNS times by the covered-span path alone and prints its
// cost per covered sample: a fixed workload for timing the whole process
// against another build; a FILE after them receives the image's channels as
// the render would write them (16 bits each, r g b a per pixel).
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "host/renderinfo.h"
#include "quillflare/render/FlareRenderer.h"
#include "quillflare/shade/FlareGather.h"
#include "quillflare/shade/FlareShade.h"
#include "quillflare/shade/FlareShadeContext.h"
#include "vantor/core/Gradient.h"

namespace {

struct Options {
    bool quick = false;
    int spansNoise = -1;  // --spans: the fractal type, else -1
    int spansCount = 0, spansRuns = 0;
    std::string spansImage;  // --spans ... FILE: the image's colours as 16-bit channels
};

// The fractal types of the cluster look, by name; -1 for none (no tumult).
const char *const kNoiseNames[] = {"gaseous", "fire", "electric"};

struct Lcg {
    unsigned s;
    float Next() {
        s = s * 1664525u + 1013904223u;
        return float(s >> 8) / float(1u << 24);
    }
};

// A finished image with its channels and blobs placed by hand: a perspective
// view down -z, a ground surface over the lower half with anti-aliased edges.
class FireFrame {
public:
    FireFrame(int w, int h, int count, float pixelRadius, int noise) : w(w), h(h) {
        ri.projType = ProjPerspective;
        ri.kx = ri.ky = float(w);
        ri.xc = w * 0.5f, ri.yc = h * 0.5f;
        fr.renderInfo = &ri;
        fr.width = w, fr.height = h;
        fr.invAspect = 1.0f;
        z.assign(size_t(w) * h, FLARE_NO_DEPTH);
        cov.assign(size_t(w) * h, 0);
        bg.assign(size_t(w) * h * 3, 0);
        Lcg rng{12345};
        for (int y = h / 2; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                size_t i = size_t(y) * w + x;
                z[i] = -60.0f - 40.0f * rng.Next();
                cov[i] = (x % 37 == 0 || y == h / 2) ? (unsigned char)(64 + 128 * rng.Next()) : 255;
                bg[i * 3] = 40, bg[i * 3 + 1] = 60, bg[i * 3 + 2] = 90;
            }
        fr.depthIn = z.data();
        fr.coverageChannel = cov.data();
        fr.bgChannel = bg.data();
        grad.SetColor(0.0f, Color(1.0f, 0.9f, 0.4f));
        grad.SetColor(1.0f, Color(0.8f, 0.1f, 0.0f));
        grad.SetAlpha(0.0f, 0.9f);
        grad.SetAlpha(1.0f, 0.0f);
        ClusterRecord cl;
        cl.particleGradient = &grad;
        cl.visibility = 1.0f;
        if (noise >= 0) {
            cl.tumultOn = 1;
            cl.fractalType = noise;
            cl.intensity = 1.0f;
            cl.noiseScale = 0.2f;
            cl.peakBlend = 1.0f;
            cl.detail = 3.0f;
            cl.density = 1.0f;
            cl.colorOn = 0;
        }
        fr.clusters.Append(1, &cl);
        struct P {
            Point3 pos;
            float r;
        };
        std::vector<P> ps;
        for (int i = 0; i < count; ++i) {
            float depth = -40.0f - 40.0f * rng.Next();
            // A screen radius of pixelRadius at this depth (kx pixels per unit at 1).
            float r = pixelRadius * -depth / ri.kx;
            float sx = (rng.Next() - 0.5f) * w, sy = (rng.Next() - 0.5f) * h;
            ps.push_back({Point3(sx * -depth / ri.kx, -sy * -depth / ri.ky, depth), r});
        }
        std::stable_sort(ps.begin(), ps.end(), [](const P &a, const P &b) { return a.pos.z < b.pos.z; });
        for (const P &p : ps)
            Add(p.pos, p.r);
        fr.IndexRows();
    }
    ~FireFrame() { FreeBlobList(&fr.blobs); }

    void Add(Point3 pos, float radius) {
        auto *node = new BlobNode;
        auto *rec = new BlobRecord;
        node->record = rec;
        rec->cluster = &fr.clusters[0];
        rec->pos = pos;
        rec->radius = radius;
        rec->transparency = 0.3f;
        rec->toWorld.SetTrans(pos);
        rec->toLocal = Inverse(rec->toWorld);
        rec->bounds = Box3(pos - Point3(radius, radius, radius), pos + Point3(radius, radius, radius));
        node->camPos = pos;
        rec->screenRadius = fr.ScreenRadius(radius, pos);
        Point2 s = ri.MapWorldToScreen(pos, 0);
        rec->screenX = s.x, rec->screenY = s.y;
        AddTail(&fr.blobs, &node->link);
    }

    // The whole image, one way or the other; answers the covered samples.
    long long Shade(bool direct, std::vector<RowSample> &image) {
        image.resize(size_t(w) * h);
        long long covered = 0;
        FlareShadeContext sc(&ri, 0);
        std::vector<RowSample> row(w);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                row[x] = RowSample{0.1f, 0.1f, 0.2f, 0.0f, 0.0f, z[size_t(y) * w + x]};
            if (direct) {
                for (ListNode *n = fr.blobs.head; n->succ; n = n->succ) {
                    BlobNode *node = reinterpret_cast<BlobNode *>(n);
                    const BlobRecord &rec = *node->record;
                    if (!(std::fabs((y - rec.screenY) * fr.invAspect) <= rec.screenRadius + 1.0f))
                        continue;
                    for (int x = 0; x < w; ++x)
                        if (std::fabs(rec.screenX - x) <= rec.screenRadius + 1.0f) {
                            fr.ShadeBlobPixel(sc, node, row.data(), x, y, nullptr);
                            ++covered;
                        }
                }
            } else {
                fr.ShadeRow(row.data(), y, nullptr);
            }
            std::copy(row.begin(), row.end(), image.begin() + size_t(y) * w);
        }
        return covered;
    }

    int w, h;
    RenderInfo ri;
    FlareRenderer fr;
    AColorGradient grad;
    std::vector<float> z;
    std::vector<unsigned char> cov, bg;
};

// Direct and covered-span shading of one scene, the best of a few runs of
// each on a fresh frame; 0 when the images agree.
int CompareScene(const char *what, int w, int h, int count, float pixelRadius, int noise, const Options &o) {
    const int runs = o.quick ? 1 : 3;
    double tDirect = 1e30, tFast = 1e30, cDirect = 0, cFast = 0;
    long long covered = 0;
    bool same = true;
    for (int run = 0; run < runs; ++run) {
        FireFrame direct(w, h, count, pixelRadius, noise), fast(w, h, count, pixelRadius, noise);
        std::vector<RowSample> a, b;
        bench::Stopwatch watch;
        covered = direct.Shade(true, a);
        if (watch.Wall() < tDirect)
            tDirect = watch.Wall(), cDirect = watch.Cpu();
        watch.Restart();
        fast.Shade(false, b);
        if (watch.Wall() < tFast)
            tFast = watch.Wall(), cFast = watch.Cpu();
        same = same && std::memcmp(a.data(), b.data(), a.size() * sizeof(RowSample)) == 0 && direct.bg == fast.bg;
    }
    std::printf(
        "  %-24s %6d blobs  %9lld covered  direct %8.2f ms (%8.2f ms processor)  spans %8.2f ms (%8.2f ms "
        "processor)  direct/spans %6.2f  %7.1f ns/covered sample (spans)  images %s\n",
        what, count, covered, tDirect * 1e3, cDirect * 1e3, tFast * 1e3, cFast * 1e3,
        tFast > 0 ? tDirect / tFast : 0.0, covered ? tFast * 1e9 / double(covered) : 0.0,
        same ? "identical" : "DIFFER");
    return same ? 0 : 1;
}

// The radius that gives count blobs of the fixed coverage of a w x h image.
float FixedCoverageRadius(int w, int h, int count) {
    return std::sqrt(2.0f * w * h / (3.14159265f * count));
}

int RunShading(const Options &o) {
    const int w = o.quick ? 160 : 640, h = o.quick ? 120 : 480;
    std::printf("Line shading, %d x %d:\n", w, h);
    int rc = 0;
    const int counts[] = {100, 1000, 10000};
    for (int n : counts) {
        if (o.quick && n > 1000)
            break;
        rc |= CompareScene("small blobs", w, h, n, 1.5f, -1, o);
    }
    // The same covered area for every count: radius shrinks as 1/sqrt(n).
    for (int noise : {1, 0, 2}) {
        const std::string what = std::string("fixed coverage, ") + kNoiseNames[noise];
        for (int n : counts) {
            if (o.quick && n > 1000)
                break;
            rc |= CompareScene(what.c_str(), w, h, n, FixedCoverageRadius(w, h, n), noise, o);
        }
    }
    return rc;
}

// --spans: one scene, the covered-span path only, several times.
int RunSpansOnly(const Options &o) {
    const int w = 640, h = 480;
    FireFrame frame(w, h, o.spansCount, FixedCoverageRadius(w, h, o.spansCount), o.spansNoise);
    std::vector<RowSample> image;
    long long covered = 0;
    for (int y = 0; y < h; ++y)
        for (ListNode *n = frame.fr.blobs.head; n->succ; n = n->succ) {
            const BlobRecord &rec = *reinterpret_cast<BlobNode *>(n)->record;
            if (std::fabs((y - rec.screenY) * frame.fr.invAspect) <= rec.screenRadius + 1.0f)
                for (int x = 0; x < w; ++x)
                    covered += std::fabs(rec.screenX - x) <= rec.screenRadius + 1.0f;
        }
    bench::Stopwatch watch;
    for (int run = 0; run < o.spansRuns; ++run)
        frame.Shade(false, image);
    const double wall = watch.Wall();
    std::printf("spans, fixed coverage, %s, %d blobs, %d runs: %lld covered samples a run, %.1f ns/covered sample\n",
                kNoiseNames[o.spansNoise], o.spansCount, o.spansRuns, covered,
                covered ? wall * 1e9 / double(covered) / o.spansRuns : 0.0);
    bench::PrintObtained("shading", watch);
    if (!o.spansImage.empty()) {
        // As the render writes a line back: clamped to [0, 1], times 65535, truncated.
        std::vector<unsigned short> channels;
        for (const RowSample &px : image)
            for (float v : {px.r, px.g, px.b, px.a})
                channels.push_back((unsigned short)((v >= 0.0f ? (v > 1.0f ? 1.0f : v) : 0.0f) * 65535.0f));
        FILE *f = std::fopen(o.spansImage.c_str(), "wb");
        if (!f || std::fwrite(channels.data(), 2, channels.size(), f) != channels.size()) {
            std::printf("cannot write %s\n", o.spansImage.c_str());
            if (f)
                std::fclose(f);
            return 1;
        }
        std::fclose(f);
    }
    return 0;
}

struct Section {
    const char *name;
    int (*run)(const Options &);
};

const Section kSections[] = {
    {"shading", RunShading},
};

}  // namespace

int main(int argc, char **argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--quick") {
            o.quick = true;
        } else if (a == "--spans" && i + 3 < argc) {
            for (int k = 0; k < 3; ++k)
                if (std::string(argv[i + 1]) == kNoiseNames[k])
                    o.spansNoise = k;
            o.spansCount = std::atoi(argv[i + 2]);
            o.spansRuns = std::atoi(argv[i + 3]);
            i += 3;
            if (i + 1 < argc && argv[i + 1][0] != '-')
                o.spansImage = argv[++i];
            if (o.spansNoise < 0 || o.spansCount < 1 || o.spansRuns < 1) {
                std::printf("--spans NOISE COUNT RUNS: NOISE gaseous, fire or electric; COUNT and RUNS above 0\n");
                return 2;
            }
        } else {
            std::printf("usage: bench_fire [--quick] [--spans NOISE COUNT RUNS [FILE]]\n");
            return 2;
        }
    }
    if (o.spansNoise >= 0)
        return RunSpansOnly(o);
    bench::Stopwatch whole;
    int rc = 0;
    for (const Section &s : kSections) {
        std::printf("== %s\n", s.name);
        rc |= s.run(o);
    }
    bench::PrintObtained("whole run", whole);
    return rc;
}
