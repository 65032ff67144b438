// The pair terms of repulsion and bounce, the direct loop over all pairs and
// the grid that finds the same pairs among neighbouring cells.
#include "quillstorms/PairPass.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

// What one pair (lower index i, higher index j) gives each of its entries.
struct PairTerms {
    Point3 n;  // unit vector from i to j
    bool bounceI = false, bounceJ = false;
    Point3 ownI, pushJ;  // i's reflected motion into i's sum; its push into j's
    float weightI = 0.0f;
    Point3 ownJ, pushI;  // the same for j's bounce
    float weightJ = 0.0f;
};

float StartSpeed(const Point3 &v, const PairSettings &s) {
    return s.bounce != 0.0f ? v.Length() : 0.0f;
}

// The quick box test, then the distance test: a pair counts when pj lies in
// the box of half-extent "Radius" around p and their distance is above 0 and
// at most "Radius". Written so that a position that is not a number never
// counts. d is pj - p.
bool Near(const Point3 &p, const Point3 &pj, const PairSettings &s, Point3 &d, float &d2) {
    d = pj - p;
    if (!(std::fabs(d.x) <= s.radius && std::fabs(d.y) <= s.radius && std::fabs(d.z) <= s.radius))
        return false;
    d2 = d.LengthSquared();
    return d2 > 0.0f && d2 <= s.radius2;
}

bool Terms(const PairInput &in, const PairSettings &s, int i, int j, PairTerms &t) {
    const Point3 &p = in.pos[i], &v = in.vel[i];
    const Point3 &pj = in.pos[j], &vj = in.vel[j];
    Point3 d;
    float d2;
    if (!Near(p, pj, s, d, d2))
        return false;
    t.n = d / std::sqrt(d2);
    if (s.bounce == 0.0f)
        return true;
    float si = StartSpeed(v, s), sj = StartSpeed(vj, s);
    if (si != 0.0f) {
        float a = t.n % v;
        Point3 rel = v - vj;
        float b = rel % v;
        if (a > 0.0f && b > 0.0f) {
            float w = b / (rel.Length() * si);
            t.bounceI = true;
            t.ownI = (v - t.n * (2.0f * a)) * w;
            t.pushJ = t.n * (w * si);
            t.weightI = w;
        }
    }
    if (sj != 0.0f) {
        float a = -(t.n % vj);
        Point3 rel = vj - v;
        float b = rel % vj;
        if (a > 0.0f && b > 0.0f) {
            float w = b / (rel.Length() * sj);
            t.bounceJ = true;
            t.ownJ = (vj + t.n * (2.0f * a)) * w;
            t.pushI = t.n * (w * sj);
            t.weightJ = w;
        }
    }
    return true;
}

// The lower participant's side of a pair.
void AddLowSide(PairAccumulator &e, const PairTerms &t, const PairSettings &s) {
    if (s.repulsion != 0.0f) {
        e.repulsion -= t.n;
        ++e.neighbours;
    }
    if (t.bounceI) {
        e.bounce += t.ownI;
        e.weight += t.weightI;
    }
    if (t.bounceJ) {
        e.bounce -= t.pushI;
        e.weight += t.weightJ;
    }
}

// The higher participant's side.
void AddHighSide(PairAccumulator &e, const PairTerms &t, const PairSettings &s) {
    if (s.repulsion != 0.0f) {
        e.repulsion += t.n;
        ++e.neighbours;
    }
    if (t.bounceI) {
        e.bounce += t.pushJ;
        e.weight += t.weightI;
    }
    if (t.bounceJ) {
        e.bounce += t.ownJ;
        e.weight += t.weightJ;
    }
}

void ZeroEntry(const PairInput &in, const PairSettings &s, int i, PairAccumulator &e) {
    e = PairAccumulator();
    if (in.active[i])
        e.startSpeed = StartSpeed(in.vel[i], s);
}

// Cells beyond this index are merged: there, floats are so far apart that
// only equal coordinates can be within "Radius" of each other.
const double kCellLimit = 1099511627776.0;  // 2^40

int64_t CellIndex(float x, double invCell) {
    double c = std::floor(double(x) * invCell);
    return int64_t(std::clamp(c, -kCellLimit, kCellLimit));
}

bool Finite(const Point3 &p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

PairSettings MakePairSettings(float dtf, float repulsion, float bounce, float radius) {
    PairSettings s;
    s.repulsion = dtf * repulsion * 0.0001f;
    s.bounce = dtf * bounce;
    s.radius = radius;
    s.radius2 = radius * radius;
    return s;
}

void ZeroPairEntries(const PairInput &in, const PairSettings &s, PairAccumulator *acc) {
    for (int i = 0; i < in.count; ++i)
        ZeroEntry(in, s, i, acc[i]);
}

void AccumulatePair(const PairInput &in, const PairSettings &s, int i, int j, PairAccumulator *acc) {
    PairTerms t;
    if (!Terms(in, s, i, j, t))
        return;
    AddLowSide(acc[i], t, s);
    AddHighSide(acc[j], t, s);
}

void AccumulatePairs(const PairInput &in, const PairSettings &s, PairAccumulator *acc) {
    ZeroPairEntries(in, s, acc);
    for (int i = 0; i < in.count; ++i) {
        if (!in.active[i])
            continue;
        for (int j = i + 1; j < in.count; ++j)
            if (in.active[j])
                AccumulatePair(in, s, i, j, acc);
    }
}

// A denominator of 0 (a negative "Bounce" that cancels the weight) leaves the
// velocity to the repulsion instead of dividing by zero.
Point3 ApplyPairEntry(const Point3 &v, const PairAccumulator &e, const PairSettings &s) {
    Point3 r = v;
    if (s.bounce != 0.0f && e.weight != 0.0f) {
        float den = 1.0f + e.weight * s.bounce;
        if (den != 0.0f)
            r = (r + e.bounce * s.bounce) / den;
    }
    if (s.repulsion != 0.0f && e.neighbours != 0)
        r = r + e.repulsion * (s.repulsion / float(e.neighbours));
    return r;
}

uint32_t PairGrid::Bucket(const Cell &c) const {
    uint64_t h = uint64_t(c.x) * 0x9E3779B97F4A7C15ull;
    h ^= uint64_t(c.y) * 0xC2B2AE3D27D4EB4Full + (h >> 29);
    h ^= uint64_t(c.z) * 0x165667B19E3779F9ull + (h >> 31);
    h ^= h >> 33;
    return uint32_t(h) & bucketMask;
}

// The cells are a little wider than "Radius" so that rounding can never put
// the two members of a pair that passes the box test two cells apart.
void PairGrid::Build(const PairInput &in, const PairSettings &s) {
    int n = in.count;
    cells.resize(n);
    placed.assign(n, 0);
    int inGrid = 0;
    bool usable = s.radius > 0.0f && std::isfinite(s.radius) && s.radius2 > 0.0f;
    if (usable) {
        invCell = 1.0 / (double(s.radius) * (1.0 + 1.0 / 1024.0));
        for (int i = 0; i < n; ++i) {
            if (!in.active[i] || !Finite(in.pos[i]))
                continue;
            cells[i] = {CellIndex(in.pos[i].x, invCell), CellIndex(in.pos[i].y, invCell),
                        CellIndex(in.pos[i].z, invCell)};
            placed[i] = 1;
            ++inGrid;
        }
    }
    uint32_t buckets = 16;
    while (buckets < uint32_t(inGrid) * 2u && buckets < (1u << 30))
        buckets <<= 1;
    bucketMask = buckets - 1;
    bucketStart.assign(buckets + 1, 0);
    for (int i = 0; i < n; ++i)
        if (placed[i])
            ++bucketStart[Bucket(cells[i]) + 1];
    for (uint32_t b = 0; b < buckets; ++b)
        bucketStart[b + 1] += bucketStart[b];
    members.resize(inGrid);
    std::vector<int> fill(bucketStart.begin(), bucketStart.end() - 1);
    for (int i = 0; i < n; ++i)
        if (placed[i])
            members[fill[Bucket(cells[i])]++] = i;
}

void PairGrid::Fill(const PairInput &in, const PairSettings &s, PairAccumulator *acc, int from, int to,
                    std::vector<int> &hits) const {
    for (int x = from; x < to; ++x) {
        ZeroEntry(in, s, x, acc[x]);
        if (!placed[x])
            continue;
        hits.clear();
        const Cell &home = cells[x];
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    Cell c = {home.x + dx, home.y + dy, home.z + dz};
                    uint32_t b = Bucket(c);
                    for (int k = bucketStart[b]; k < bucketStart[b + 1]; ++k) {
                        int y = members[k];
                        if (y == x || !(cells[y] == c))
                            continue;
                        Point3 d;
                        float d2;
                        if (y < x ? Near(in.pos[y], in.pos[x], s, d, d2) : Near(in.pos[x], in.pos[y], s, d, d2))
                            hits.push_back(y);
                    }
                }
        std::sort(hits.begin(), hits.end());
        for (int y : hits) {
            PairTerms t;
            if (y < x) {
                if (Terms(in, s, y, x, t))
                    AddHighSide(acc[x], t, s);
            } else if (Terms(in, s, x, y, t)) {
                AddLowSide(acc[x], t, s);
            }
        }
    }
}

void PairGrid::Accumulate(const PairInput &in, const PairSettings &s, PairAccumulator *acc, int threads) {
    Build(in, s);
    if (threads <= 0)
        threads = int(std::max(1u, std::thread::hardware_concurrency()));
    threads = std::max(1, std::min(threads, in.count / 1024));
    if (threads <= 1) {
        std::vector<int> hits;
        Fill(in, s, acc, 0, in.count, hits);
        return;
    }
    std::vector<std::thread> workers;
    int chunk = (in.count + threads - 1) / threads;
    for (int k = 0; k < threads; ++k) {
        int from = k * chunk, to = std::min(in.count, from + chunk);
        if (from >= to)
            break;
        workers.emplace_back([this, &in, &s, acc, from, to] {
            std::vector<int> hits;
            Fill(in, s, acc, from, to, hits);
        });
    }
    for (std::thread &w : workers)
        w.join();
}
