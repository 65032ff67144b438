// Where a ray enters a blob, in the blob's own space: the step that the
// render effect's samples and the atmospheric's share once their sphere test
// has found the ray's two distances.
#pragma once

#include <algorithm>

#include "quillflare/shade/FlareGather.h"

// A ray's entry into a blob: the blob-space ray (origin o, direction d), the
// entry point e, the distances t0 <= t1 along d (t0 0 for a ray that starts
// inside), how close the ray passes the centre (dist), the weight of the
// blob's soft rim (w) and the share of the chord before the ray's end (fv).
struct BlobEntry {
    Point3 o, d, e;
    float t0 = 0.0f, t1 = 0.0f, dist = 0.0f, w = 0.0f, fv = 0.0f;
};

// The entry of the blob-space ray (o, d) whose sphere distances are t0 <= t1:
// 1 with hit filled, 0 when the sphere lies beyond maxT or behind the origin
// or the ray passes outside the rim. How close the ray passes the centre is
// measured across the unit blob-space direction `across`. Inline: the line
// shading takes it for every pixel a blob covers.
[[gnu::always_inline]] inline int EnterBlobAt(const BlobRecord &rec, const Point3 &o, const Point3 &d,
                                              const Point3 &across, float t0, float t1, float maxT, BlobEntry *hit) {
    if (t0 > maxT || t1 < 0.0f)
        return 0;
    Point3 e = o + t0 * d;
    float dist = (e - DotProd(e, across) * across).Length();
    float w = rec.radius - dist;
    if (!(w > 0.0f))
        return 0;
    w = std::min(w, 1.0f);
    if (t0 < 0.0f) {
        t0 = 0.0f;
        e = o;
    }
    hit->o = o, hit->d = d, hit->e = e;
    hit->t0 = t0, hit->t1 = t1, hit->dist = dist, hit->w = w;
    hit->fv = t0 == t1 ? (std::min(t1, maxT) - t0) * 1e8f : (std::min(t1, maxT) - t0) / (t1 - t0);
    return 1;
}
