// The render effect's shading of blobs: samples, lines, light rays.
#include "quillflare/shade/FlareShade.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "host/gbuffer.h"
#include "host/renderinfo.h"
#include "quillflare/shade/FlareBlobEntry.h"
#include "quillflare/shade/FlareBlobLook.h"
#include "quillflare/shade/FlareBlobTrace.h"
#include "quillflare/render/FlareRenderer.h"
#include "quillflare/shade/FlareGather.h"
#include "quillflare/shade/FlareLights.h"
#include "quillflare/helper/FlareParams.h"
#include "quillflare/shade/FlareShadeContext.h"

namespace {

// The share of a chord of length L in front of depth Z for an entry at zb.
float InFront(float zb, float Z, float L) {
    return L <= 0.0f ? 0.0f : Clamp01((zb - Z) / L);
}

bool Partial(unsigned char c) {
    return c > 0 && c < 255;
}

}  // namespace

int IntersectBox(const Ray *ray, float *tNear, float *tFar, const Box3 *box) {
    if (box->IsEmpty())
        return 0;
    float tn = -1.0e15f, tf = 1.0e15f;
    for (int a = 0; a < 3; ++a) {
        float o = ray->p[a], d = ray->dir[a];
        float lo = box->pmin[a], hi = box->pmax[a];
        if (d == 0.0f) {
            if (o < lo || o > hi)
                return 0;
            continue;
        }
        float t1 = (lo - o) / d, t2 = (hi - o) / d;
        if (t1 > t2)
            std::swap(t1, t2);
        tn = std::max(tn, t1);
        tf = std::min(tf, t2);
        if (tn > tf || tf < 0.0f)
            return 0;
    }
    *tNear = tn;
    *tFar = tf;
    return 1;
}

void IlluminateNormal(Color *out, ShadeContext &sc, FlareLightList *lights) {
    *out = Color(0.0f, 0.0f, 0.0f);
    if (!lights)
        return;
    for (int i = 0; i < lights->Count(); ++i) {
        ObjLightDesc *light = lights->Light(i);
        Point3 normal = light ? Normalize(light->LightPosition() - sc.P()) : Point3(0.0f, 0.0f, 1.0f);
        Color c;
        Point3 dir;
        float dot = 0.0f, diffuse = 0.0f;
        if (lights->Illuminate(i, sc, normal, c, dir, dot, diffuse, FLARE_QUERY_ANY))
            *out += c;
    }
}

void FilterShadowColor(Color *out, const Color &c, float t) {
    if (t > 0.5f) {
        float s = 2.0f * (t - 0.5f) * std::max(c.r, std::max(c.g, c.b));
        *out = Color(std::max(c.r - s, 0.0f), std::max(c.g - s, 0.0f), std::max(c.b - s, 0.0f));
    } else {
        float s = (1.0f - std::min(c.r, std::min(c.g, c.b))) * (1.0f - 2.0f * t);
        *out = Color(std::min(c.r + s, 1.0f), std::min(c.g + s, 1.0f), std::min(c.b + s, 1.0f));
    }
}

namespace {

// Where the blob-space ray (origin o, unit direction d) meets the blob: the
// steps of EnterBlob after the ray's transform and apart from the light test.
[[gnu::always_inline]] inline int EnterLocal(const BlobRecord &rec, const Point3 &o, const Point3 &d, float maxT,
                                             BlobEntry *hit) {
    float t0, t1;
    if (!IntersectSphere(Ray(o, d), &t0, &t1, rec.radius))
        return 0;
    return EnterBlobAt(rec, o, d, d, t0, t1, maxT, hit);
}

}  // namespace

int FlareFrameView::EnterBlob(const BlobRecord &rec, const Ray &ray, float maxT, int mode, LightDesc *light,
                              BlobEntry *hit) const {
    const ClusterRecord *cl = rec.cluster;
    Point3 o = ray.p * rec.toLocal;
    Point3 d = Normalize(rec.toLocal.VectorTransform(ray.dir));
    if (!EnterLocal(rec, o, d, maxT, hit))
        return 0;
    if (mode == FLARE_SAMPLE_SHADOW && cl->lights && cl->lights->IsExcluded(light, FLARE_QUERY_SHADOW))
        return 0;
    return 1;
}

namespace {

// ShadeEntry's steps, inline for the line shading, which takes them for every
// pixel it shades.
[[gnu::always_inline]] inline void ShadeEntryIn(const FlareFrameView &fr, FlareShadeContext &sc, const BlobRecord &rec,
                                                const BlobEntry &hit, int mode, Color *colour,
                                                float *density, float *rawDensity, const BlobLookGradients *gradients) {
    const ClusterRecord *cl = rec.cluster;
    float incoming = *density;
    float u = hit.dist / rec.radius;
    Color c;
    float dens;
    if (gradients)
        BlobLookWith(rec, hit.e, hit.o, hit.d, hit.t0, u, &c, &dens, *gradients);
    else
        BlobLook(rec, hit.e, hit.o, hit.d, hit.t0, u, &c, &dens);
    if (mode == FLARE_SAMPLE_CAMERA && cl->lightIllumination) {
        sc.shadow = cl->receiveShadows;
        sc.p = (hit.e * rec.toWorld) * fr.WorldToCam();
        Color L;
        if (cl->illuminationMode == FLARE_ILLUMINATION_ULTRA)
            fr.IlluminateUltra(&L, sc, cl->lights);
        else
            IlluminateNormal(&L, sc, cl->lights);
        BlobLight(rec, L, &c, &dens);
    }
    *rawDensity = dens;
    *density = BlobDensity(rec, dens, hit.fv, hit.w, mode, incoming);
    *colour = c;
}

}  // namespace

void FlareFrameView::ShadeEntry(FlareShadeContext &sc, const BlobRecord &rec, const BlobEntry &hit, int mode,
                                Color *colour, float *density, float *rawDensity) const {
    ShadeEntryIn(*this, sc, rec, hit, mode, colour, density, rawDensity, nullptr);
}

int FlareFrameView::SampleBlob(FlareShadeContext &sc, BlobNode *node, Ray ray, float maxT, Color *colour,
                               float *density, float *rawDensity, int mode, LightDesc *light, Point3 *entry,
                               float *chord) const {
    const BlobRecord &rec = *node->record;
    BlobEntry hit;
    if (!EnterBlob(rec, ray, maxT, mode, light, &hit))
        return 0;
    if (entry)
        *entry = hit.e;
    if (chord)
        *chord = hit.t1 - hit.t0;
    ShadeEntry(sc, rec, hit, mode, colour, density, rawDensity);
    return 1;
}

float FlareFrameView::DepthBehindEdge(int x, int line) const {
    const int w = width, h = height;
    auto cov = [&](int cx, int cy) { return coverageChannel[size_t(cy) * w + cx]; };
    auto z = [&](int cx, int cy) { return depthIn[size_t(cy) * w + cx]; };
    const unsigned char c = cov(x, line);
    const float own = z(x, line);
    const unsigned char Lc = x > 0 ? cov(x - 1, line) : c;
    const unsigned char Rc = x < w - 1 ? cov(x + 1, line) : c;
    const unsigned char Uc = cov(x, std::max(line - 1, 0));
    const unsigned char Dc = cov(x, std::min(line + 1, h - 1));
    auto walkX = [&](int step) {
        int i = x + step;
        int end = step < 0 ? 0 : w - 1;
        while (i != end && Partial(cov(i, line)))
            i += step;
        return i == end && Partial(cov(i, line)) ? own : z(i, line);
    };
    auto walkY = [&](int step) {
        int j = line + step;
        int end = step < 0 ? 0 : h - 1;
        while (j != end && Partial(cov(x, j)))
            j += step;
        return j == end && Partial(cov(x, j)) ? own : z(x, j);
    };
    if (Lc < c)
        return walkX(-1);
    if (Lc == 255) {
        if (Rc < c)
            return z(x - 1, line);
    } else if (Rc < c) {
        return walkX(+1);
    }
    if (Uc < c)
        return walkY(-1);
    if (Uc == 255 && Dc < c)
        return z(x, line - 1);
    if (Dc < c)
        return walkY(+1);
    return own;
}

namespace {

// The camera ray of pixel (x, line), pointing into the scene.
Ray PixelRay(const RenderInfo *ri, int field, int x, int line) {
    Ray ray = ri ? ri->MapScreenToWorldRay(float(x), float(line), field)
                 : Ray(Point3(float(x), float(line), 0.0f), Point3(0.0f, 0.0f, 1.0f));
    ray.dir = -ray.dir;
    return ray;
}

// A camera ray in one blob's space. Every pixel's ray of a camera starts at
// the same point, so its transform is kept for the pixels that follow.
struct LocalRay {
    Point3 worldOrigin, o;
    bool made = false;
    void Origin(const BlobRecord &rec, const Point3 &p) {
        if (!made || p.x != worldOrigin.x || p.y != worldOrigin.y || p.z != worldOrigin.z) {
            worldOrigin = p;
            o = p * rec.toLocal;
            made = true;
        }
    }
};

// The unit direction of a camera ray in the blob's space.
inline Point3 LocalDirection(const BlobRecord &rec, const Ray &ray) {
    return Normalize(rec.toLocal.VectorTransform(ray.dir));
}

// The blobs' axes are the same, bit for bit (blobs that are not turned or
// stretched): then a ray's direction is the same in both blobs' spaces.
inline bool SameAxes(const Matrix3 &a, const Matrix3 &b) {
    for (int i = 0; i < 3; ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(Point3)) != 0)
            return false;
    return true;
}

// Where the pixel's camera ray, of direction d in the blob's space, enters
// the blob, with the blob-space origin kept in local; 0 when it misses.
inline int EnterCameraPixel(const BlobRecord &rec, const Ray &ray, const Point3 &d, LocalRay *local,
                            BlobEntry *hit) {
    local->Origin(rec, ray.p);
    return EnterLocal(rec, local->o, d, FLARE_RAY_FAR, hit);
}

// The per-pixel step of the line shading after the ray has entered the blob.
void ShadeEnteredPixel(const FlareFrameView &fr, FlareShadeContext &sc, BlobNode *node, RowSample *row, int x, int line,
                       GBufReader *reader, const BlobEntry &hit,
                       const BlobLookGradients *gradients = nullptr) {
    const BlobRecord &rec = *node->record;
    const float chord = hit.t1 - hit.t0;
    const size_t pix = size_t(line) * fr.width + x;
    RowSample &pixel = row[x];
    float blobZ = sc.CameraDepth(hit.e * rec.toWorld);
    const float surfaceZ = fr.depthIn[pix];
    const unsigned char coverage = fr.coverageChannel[pix];
    const float inFront = InFront(blobZ, surfaceZ, chord);
    // Behind the surface of a pixel that is no edge: only the row's depth
    // would change.
    if (fr.rowDepthUnused && inFront == 0.0f && !Partial(coverage))
        return;
    Color blobColour;
    float blobDensity = 1.0f, raw = 0.0f;
    ShadeEntryIn(fr, sc, rec, hit, FLARE_SAMPLE_CAMERA, &blobColour, &blobDensity, &raw, gradients);
    pixel.z = blobZ;
    const float coverageShare = coverage * (1.0f / 255.0f);
    float edgeShare = 0.0f;
    const float transparency = rec.transparency;
    // The edge step. A partly covered pixel mixes the surface's colour with
    // the background behind the edge by its coverage. The part of the chord
    // that lies in front of what is behind the edge but not in front of the
    // surface (edgeShare) is laid over that background alone: the background
    // channel gets the blob, and the pixel is mixed again from the surface's
    // colour and the new background.
    if (coverage > 0 && coverage < 255) {
        unsigned char *bgp = fr.bgChannel + pix * 3;
        Color background(bgp[0] * (1.0f / 255.0f), bgp[1] * (1.0f / 255.0f), bgp[2] * (1.0f / 255.0f));
        Color surface((pixel.r - background.r * (1.0f - coverageShare)) / coverageShare,
                      (pixel.g - background.g * (1.0f - coverageShare)) / coverageShare,
                      (pixel.b - background.b * (1.0f - coverageShare)) / coverageShare);
        float zBehind;
        if (reader) {
            zBehind = FLARE_NO_DEPTH;
            if (reader->StartPixel(x) && reader->StartNextLayer()) {
                float lz;
                if (reader->ReadChannelData(GB_Z, &lz))
                    zBehind = lz;
            }
        } else {
            zBehind = fr.DepthBehindEdge(x, line);
        }
        edgeShare = std::max(InFront(blobZ, zBehind, chord) - inFront, 0.0f);
        float keepBackground = std::max(1.0f - edgeShare * blobDensity * transparency, 0.0f);
        Color newBackground(std::min(keepBackground * background.r + edgeShare * blobDensity * blobColour.r, 1.0f),
                            std::min(keepBackground * background.g + edgeShare * blobDensity * blobColour.g, 1.0f),
                            std::min(keepBackground * background.b + edgeShare * blobDensity * blobColour.b, 1.0f));
        // Bytes from [0, 1] only: a negative colour would not truncate into a byte.
        bgp[0] = (unsigned char)(std::max(newBackground.r, 0.0f) * 255.0f);
        bgp[1] = (unsigned char)(std::max(newBackground.g, 0.0f) * 255.0f);
        bgp[2] = (unsigned char)(std::max(newBackground.b, 0.0f) * 255.0f);
        pixel.r = surface.r * coverageShare + newBackground.r * (1.0f - coverageShare);
        pixel.g = surface.g * coverageShare + newBackground.g * (1.0f - coverageShare);
        pixel.b = surface.b * coverageShare + newBackground.b * (1.0f - coverageShare);
    }
    // The part in front of the surface over the whole pixel.
    float keepPixel = std::max(1.0f - inFront * blobDensity * transparency, 0.0f);
    pixel.r = keepPixel * pixel.r + inFront * blobDensity * blobColour.r;
    pixel.g = keepPixel * pixel.g + inFront * blobDensity * blobColour.g;
    pixel.b = keepPixel * pixel.b + inFront * blobDensity * blobColour.b;
    pixel.a = std::min(pixel.a + inFront * blobDensity + edgeShare * blobDensity, 1.0f);
    pixel.density = pixel.density + inFront * blobDensity + edgeShare * (1.0f - coverageShare) * blobDensity;
    if (blobDensity == 0.0f && pixel.z < surfaceZ)
        pixel.z = surfaceZ;
}

// The per-pixel step of the line shading, with the pixel's camera ray made
// by the caller and the blob-space origin kept in local.
void ShadeCameraPixel(const FlareFrameView &fr, FlareShadeContext &sc, BlobNode *node, RowSample *row, int x, int line,
                      GBufReader *reader, const Ray &ray, LocalRay *local) {
    BlobEntry hit;
    if (EnterCameraPixel(*node->record, ray, LocalDirection(*node->record, ray), local, &hit))
        ShadeEnteredPixel(fr, sc, node, row, x, line, reader, hit);
}

}  // namespace

void FlareFrameView::ShadeBlobPixel(FlareShadeContext &sc, BlobNode *node, RowSample *row, int x, int line,
                                    GBufReader *reader) const {
    LocalRay local;
    ShadeCameraPixel(*this, sc, node, row, x, line, reader, PixelRay(renderInfo, field, x, line), &local);
}

namespace {

// The blob's screen square touches line y / column x (the tests the line
// shading makes, kept in one place so the covered spans match them exactly).
inline bool CoversLine(const BlobRecord &rec, int y, float invAspect) {
    return std::fabs((float(y) - rec.screenY) * invAspect) <= rec.screenRadius + 1.0f;
}
inline bool CoversColumn(const BlobRecord &rec, int x) {
    return std::fabs(rec.screenX - float(x)) <= rec.screenRadius + 1.0f;
}

// The run of integers in [lo, hi] that pass test, given that they form one
// run around centre (the tests are distances from a centre): found from the
// rounded bounds and then moved by the test itself, so it is exact.
template <class Test>
void Span(float centre, float reach, int lo, int hi, Test test, int *first, int *last) {
    *first = 0, *last = -1;
    if (!(reach >= 0.0f) || hi < lo)
        return;
    int i0 = lo, i1 = hi;
    // An infinite reach (a blob around the eye) takes every integer.
    if (!std::isinf(reach)) {
        if (!std::isfinite(centre))
            return;
        double a = std::floor(double(centre) - double(reach)) - 1.0;
        double b = std::ceil(double(centre) + double(reach)) + 1.0;
        i0 = a < lo ? lo : (a > hi ? hi : int(a));
        i1 = b > hi ? hi : (b < lo ? lo : int(b));
    }
    while (i0 <= i1 && !test(i0))
        ++i0;
    while (i1 >= i0 && !test(i1))
        --i1;
    if (i0 <= i1)
        *first = i0, *last = i1;
}

// Narrows the run [*first, *last] to the integers in [lo, hi].
void Within(float lo, float hi, int *first, int *last) {
    if (double(lo) > double(*first))
        *first = double(lo) > double(*last) ? *last + 1 : int(std::ceil(double(lo)));
    if (double(hi) < double(*last))
        *last = double(hi) < double(*first) ? *first - 1 : int(std::floor(double(hi)));
}

// The look gradients of the clusters a line meets, taken flat once for all
// its samples; past kClusters clusters the others' gradients are read
// themselves.
class LineGradients {
public:
    const BlobLookGradients *For(const ClusterRecord *cl) {
        for (int i = 0; i < count; ++i)
            if (taken[i].Cluster() == cl)
                return &taken[i];
        if (count == kClusters)
            return nullptr;
        taken[count].Take(cl);
        return &taken[count++];
    }

private:
    static constexpr int kClusters = 4;
    BlobLookGradients taken[kClusters];
    int count = 0;
};

}  // namespace

void FlareFrameView::ShadeBlobRow(BlobNode *node, RowSample *row, int line, GBufReader *reader) const {
    const BlobRecord &rec = *node->record;
    if (!CoversLine(rec, line, invAspect))
        return;
    int x0, x1;
    Span(
        rec.screenX, rec.screenRadius + 1.0f, 0, width - 1, [&](int x) { return CoversColumn(rec, x); }, &x0, &x1);
    if (x1 < x0)
        return;
    FlareShadeContext sc(renderInfo, field);
    LocalRay local;
    for (int x = x0; x <= x1; ++x)
        ShadeCameraPixel(*this, sc, node, row, x, line, reader, PixelRay(renderInfo, field, x, line), &local);
}

void FlareRenderer::IndexRows() {
    rowStart.clear();
    rowNodes.clear();
    if (width <= 0 || height <= 0)
        return;
    // Without memory for the index the lines visit every blob of the list
    // (ShadeRow), with the same result.
    try {
        rowStart.assign(size_t(height) + 1, 0);
        for (ListNode *n = blobs.head; n->succ; n = n->succ) {
            BlobNode *node = reinterpret_cast<BlobNode *>(n);
            BlobRecord &rec = *node->record;
            float reachY = std::fabs(invAspect) > 0.0f ? (rec.screenRadius + 1.0f) / std::fabs(invAspect) : 1.0e30f;
            Span(
                rec.screenY, reachY, 0, height - 1, [&](int y) { return CoversLine(rec, y, invAspect); }, &rec.spanY0,
                &rec.spanY1);
            Span(
                rec.screenX, rec.screenRadius + 1.0f, 0, width - 1, [&](int x) { return CoversColumn(rec, x); },
                &rec.spanX0, &rec.spanX1);
            // In perspective the outline of a blob off the axis lies to one
            // side of its centre's image: the square's pixels beyond the
            // outline's own box (with the square's slack) meet nothing.
            float box[4];
            if (ScreenOutlineOf(renderInfo, rec.radius * rec.stretch, node->camPos, box)) {
                const float slackY = std::max(1.0f, std::fabs(1.0f / invAspect));
                Within(box[0] - 1.0f, box[1] + 1.0f, &rec.spanX0, &rec.spanX1);
                Within(box[2] - slackY, box[3] + slackY, &rec.spanY0, &rec.spanY1);
            }
            if (rec.spanX1 < rec.spanX0)
                rec.spanY1 = rec.spanY0 - 1;
            for (int y = rec.spanY0; y <= rec.spanY1; ++y)
                ++rowStart[size_t(y) + 1];
        }
        for (int y = 0; y < height; ++y)
            rowStart[size_t(y) + 1] += rowStart[size_t(y)];
        rowNodes.resize(rowStart[size_t(height)]);
        std::vector<int> fill(rowStart.begin(), rowStart.end() - 1);
        for (ListNode *n = blobs.head; n->succ; n = n->succ) {
            BlobNode *node = reinterpret_cast<BlobNode *>(n);
            for (int y = node->record->spanY0; y <= node->record->spanY1; ++y)
                rowNodes[size_t(fill[size_t(y)]++)] = node;
        }
    } catch (const std::bad_alloc &) {
        std::vector<int>().swap(rowStart);
        std::vector<BlobNode *>().swap(rowNodes);
    }
}

void FlareFrameView::ShadeRow(RowSample *row, int line, GBufReader *reader) const {
    if (reader)
        reader->StartLine(line);
    if (rowStart.size() != size_t(height) + 1 || line < 0 || line >= height) {
        for (ListNode *n = blobs.head; n->succ; n = n->succ)
            ShadeBlobRow(reinterpret_cast<BlobNode *>(n), row, line, reader);
        return;
    }
    const int k0 = rowStart[size_t(line)], k1 = rowStart[size_t(line) + 1];
    if (k0 == k1)
        return;
    int first = width, last = -1;
    for (int k = k0; k < k1; ++k) {
        const BlobRecord &rec = *rowNodes[size_t(k)]->record;
        first = std::min(first, rec.spanX0);
        last = std::max(last, rec.spanX1);
    }
    // The line in stretches of pixels whose camera rays are made once, when
    // the first blob covers the pixel, for all the blobs that cover it. In a
    // stretch the blobs still composite far to near, as in the whole line:
    // each pixel meets the blobs in list order. A blob's pixels of the
    // stretch first find where their rays enter it, then the pixels that
    // were entered are shaded in order: the entries of neighbouring pixels,
    // which do not wait on each other, run side by side. The rays'
    // directions are kept in the space of the stretch's first blob for the
    // blobs whose axes are the same (all of them unless blobs turn or
    // stretch).
    constexpr int kStretch = 64;
    Ray rays[kStretch];
    Point3 directions[kStretch];
    BlobEntry hits[kStretch];
    FlareShadeContext sc(renderInfo, field);
    LineGradients gradients;
    for (int s0 = first; s0 <= last; s0 += kStretch) {
        const int s1 = std::min(s0 + kStretch - 1, last);
        unsigned long long made = 0, directed = 0;
        const Matrix3 *axes = nullptr;
        for (int k = k0; k < k1; ++k) {
            BlobNode *node = rowNodes[size_t(k)];
            const BlobRecord &rec = *node->record;
            const int x0 = std::max(rec.spanX0, s0), x1 = std::min(rec.spanX1, s1);
            if (!axes)
                axes = &rec.toLocal;
            const bool sameAxes = SameAxes(*axes, rec.toLocal);
            LocalRay local;
            unsigned long long entered = 0;
            for (int x = x0; x <= x1; ++x) {
                const int i = x - s0;
                const unsigned long long bit = 1ull << i;
                if (!(made & bit)) {
                    rays[i] = PixelRay(renderInfo, field, x, line);
                    made |= bit;
                }
                Point3 d;
                if (!sameAxes) {
                    d = LocalDirection(rec, rays[i]);
                } else {
                    if (!(directed & bit)) {
                        directions[i] = LocalDirection(rec, rays[i]);
                        directed |= bit;
                    }
                    d = directions[i];
                }
                if (EnterCameraPixel(rec, rays[i], d, &local, &hits[i]))
                    entered |= bit;
            }
            const BlobLookGradients *look = entered ? gradients.For(rec.cluster) : nullptr;
            for (; entered; entered &= entered - 1) {
                const int i = __builtin_ctzll(entered);
                ShadeEnteredPixel(*this, sc, node, row, s0 + i, line, reader, hits[i], look);
            }
        }
    }
}

int FlareFrameView::TraceBlobs(Ray *ray, float maxT, ListHeader *list, Color *colourAcc, float *alphaAcc, int mode,
                               LightDesc *light) const {
    float tn, tf;
    if (IsListEmpty(const_cast<ListHeader *>(&blobs)) || !list || !IntersectBox(ray, &tn, &tf, &bounds) || tn > maxT)
        return 0;
    FlareShadeContext sc(renderInfo, field);
    return CompositeBlobs(ray, maxT, list, colourAcc, alphaAcc, mode,
                          [&](BlobNode *node, Color *c, float *dens, float *raw) {
                              return SampleBlob(sc, node, *ray, maxT, c, dens, raw, mode, light);
                          });
}

void FlareFrameView::IlluminateUltra(Color *out, ShadeContext &sc, FlareLightList *lights) const {
    LightThroughShadowLists(*this, out, sc, lights,
                            [&](Ray *ray, float len, ListHeader *list, Color *acc, float *alpha, LightDesc *light) {
                                return TraceBlobs(ray, len, list, acc, alpha, FLARE_SAMPLE_LIGHT, light);
                            });
}
