// The fire's line shading at 640 x 480: the direct loops (every line tests
// every blob, every pixel of the line tests the blob's screen square) beside
// the covered-span path (each blob's rows and columns found once, only the
// covered pixel-blob pairs shaded), in the same run, with identical images
// required. Two scenes per blob count: small blobs (the per-blob overhead)
// and a fixed total coverage (the cost of a covered sample, which should not
// grow with the count).
//
// Sections run in order; a new figure joins as one more entry of kSections.
// "--quick" runs a small image once (for CI): it only checks the images.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/renderinfo.h"
#include "quillflare/FlareGather.h"
#include "quillflare/FlareShade.h"
#include "quillflare/FlareShadeContext.h"
#include "vantor/core/Gradient.h"

namespace {

struct Options {
    bool quick = false;
};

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
    FireFrame(int w, int h, int count, float pixelRadius, bool tumult) : w(w), h(h) {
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
        fr.zChannel = z.data();
        fr.coverageChannel = cov.data();
        fr.bgChannel = bg.data();
        grad.SetColor(0.0f, Color(1.0f, 0.9f, 0.4f));
        grad.SetColor(1.0f, Color(0.8f, 0.1f, 0.0f));
        grad.SetAlpha(0.0f, 0.9f);
        grad.SetAlpha(1.0f, 0.0f);
        ClusterRecord cl;
        cl.particleGradient = &grad;
        cl.visibility = 1.0f;
        if (tumult) {
            cl.tumultOn = 1;
            cl.fractalType = 1;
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

// Processor time of this thread: the figures stay fair on a busy machine.
double ThreadSeconds() {
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    auto ticks = [](const FILETIME &f) { return (double(f.dwHighDateTime) * 4294967296.0 + f.dwLowDateTime) * 1e-7; };
    return ticks(kernel) + ticks(user);
}

// Direct and covered-span shading of one scene, the best of a few runs of
// each on a fresh frame; 0 when the images agree.
int CompareScene(const char *what, int w, int h, int count, float pixelRadius, bool tumult, const Options &o) {
    const int runs = o.quick ? 1 : 3;
    double tDirect = 1e30, tFast = 1e30;
    long long covered = 0;
    bool same = true;
    for (int run = 0; run < runs; ++run) {
        FireFrame direct(w, h, count, pixelRadius, tumult), fast(w, h, count, pixelRadius, tumult);
        std::vector<RowSample> a, b;
        double t0 = ThreadSeconds();
        covered = direct.Shade(true, a);
        double t1 = ThreadSeconds();
        fast.Shade(false, b);
        double t2 = ThreadSeconds();
        tDirect = std::min(tDirect, t1 - t0);
        tFast = std::min(tFast, t2 - t1);
        same = same && std::memcmp(a.data(), b.data(), a.size() * sizeof(RowSample)) == 0 && direct.bg == fast.bg;
    }
    std::printf(
        "  %-15s %6d blobs  %9lld covered  direct %8.2f ms  spans %8.2f ms  direct/spans %6.2f  "
        "%7.1f ns/covered sample (spans)  images %s\n",
        what, count, covered, tDirect * 1e3, tFast * 1e3, tFast > 0 ? tDirect / tFast : 0.0,
        covered ? tFast * 1e9 / double(covered) : 0.0, same ? "identical" : "DIFFER");
    return same ? 0 : 1;
}

int RunShading(const Options &o) {
    const int w = o.quick ? 160 : 640, h = o.quick ? 120 : 480;
    std::printf("Line shading, %d x %d:\n", w, h);
    int rc = 0;
    const int counts[] = {100, 1000, 10000};
    for (int n : counts) {
        if (o.quick && n > 1000)
            break;
        rc |= CompareScene("small blobs", w, h, n, 1.5f, false, o);
    }
    // The same covered area for every count: radius shrinks as 1/sqrt(n).
    for (int n : counts) {
        if (o.quick && n > 1000)
            break;
        float r = std::sqrt(2.0f * w * h / (3.14159265f * n));
        rc |= CompareScene("fixed coverage", w, h, n, r, true, o);
    }
    return rc;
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
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--quick")
            o.quick = true;
    int rc = 0;
    for (const Section &s : kSections) {
        std::printf("== %s\n", s.name);
        rc |= s.run(o);
    }
    return rc;
}
