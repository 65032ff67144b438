// The pair terms of repulsion and bounce, the direct loop over all pairs and
// the grid that finds the same pairs among neighbouring cells.
#include "quillstorms/PairPass.h"

#include <algorithm>
#include <climits>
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

// Two tables of cells. When the box around the participants holds not many
// more cells than participants, every cell of the box has its slot, row by
// row. Otherwise the cells are hashed by columns: the cells of one (y, z)
// column lie in consecutive buckets. Either way the three cells x - 1, x,
// x + 1 of a row are one run of slots, and a participant looks into 9 runs.
uint32_t PairGrid::Column(int64_t y, int64_t z) {
    return uint32_t((uint64_t(y) * 0xC2B2AE3D27D4EB4Full + uint64_t(z) * 0x165667B19E3779F9ull) >> 32);
}

uint32_t PairGrid::Bucket(int64_t x, int64_t y, int64_t z) const {
    return (Column(y, z) + uint32_t(x)) & bucketMask;
}

// The cells are a little wider than "Radius" so that rounding can never put
// the two members of a pair that passes the box test two cells apart.
void PairGrid::Build(const PairInput &in, const PairSettings &s) {
    int n = in.count;
    placed.assign(n, 0);
    cells.resize(n);
    int inGrid = 0;
    bool usable = IsPositiveFinite(s.radius) && s.radius2 > 0.0f;
    if (usable) {
        double invCell = 1.0 / (double(s.radius) * (1.0 + 1.0 / 1024.0));
        for (int i = 0; i < n; ++i) {
            if (!in.active[i] || !IsFinite(in.pos[i]))
                continue;
            cells[i] = {CellIndex(in.pos[i].x, invCell), CellIndex(in.pos[i].y, invCell),
                        CellIndex(in.pos[i].z, invCell)};
            placed[i] = 1;
            ++inGrid;
        }
    }
    dense = false;
    if (inGrid > 0) {
        int64_t lo[3] = {INT64_MAX, INT64_MAX, INT64_MAX}, hi[3] = {INT64_MIN, INT64_MIN, INT64_MIN};
        for (int i = 0; i < n; ++i)
            if (placed[i]) {
                const int64_t c[3] = {cells[i].x, cells[i].y, cells[i].z};
                for (int a = 0; a < 3; ++a)
                    lo[a] = std::min(lo[a], c[a]), hi[a] = std::max(hi[a], c[a]);
            }
        // A table of every cell of the box around the participants when it
        // is not much larger than their number: its rows are read in order.
        double volume = double(hi[0] - lo[0] + 1) * double(hi[1] - lo[1] + 1) * double(hi[2] - lo[2] + 1);
        if (volume <= 16.0 * inGrid + 4096.0) {
            dense = true;
            origin = {lo[0], lo[1], lo[2]};
            dims = {hi[0] - lo[0] + 1, hi[1] - lo[1] + 1, hi[2] - lo[2] + 1};
        }
    }
    uint32_t slots = 16;
    if (dense) {
        slots = uint32_t(dims.x * dims.y * dims.z);
    } else {
        while (slots < uint32_t(inGrid) * 2u && slots < (1u << 30))
            slots <<= 1;
    }
    bucketMask = slots - 1;  // with a hash
    bucketStart.assign(size_t(slots) + 1, 0);
    for (int i = 0; i < n; ++i)
        if (placed[i])
            ++bucketStart[Slot(cells[i]) + 1];
    for (uint32_t b = 0; b < slots; ++b)
        bucketStart[b + 1] += bucketStart[b];
    members.resize(inGrid);
    fill.assign(bucketStart.begin(), bucketStart.end() - 1);
    for (int i = 0; i < n; ++i)
        if (placed[i])
            members[fill[Slot(cells[i])]++] = {in.pos[i], i, cells[i]};
}

uint32_t PairGrid::Slot(const Cell &c) const {
    if (dense)
        return uint32_t(((c.z - origin.z) * dims.y + (c.y - origin.y)) * dims.x + (c.x - origin.x));
    return Bucket(c.x, c.y, c.z);
}

// The later of the two participants of a pair is always the second argument
// of the tests, as in the direct loop.
void PairGrid::Look(const PairInput &in, const PairSettings &s, const Member &mx, int64_t y, int64_t z, int from,
                    int to, std::vector<int> &hits) const {
    for (int k = from; k < to; ++k) {
        const Member &my = members[k];
        if (my.cell.y != y || my.cell.z != z || my.index == mx.index || my.cell.x < mx.cell.x - 1 ||
            my.cell.x > mx.cell.x + 1)
            continue;
        Point3 d;
        float d2;
        if (my.index < mx.index ? Near(my.pos, mx.pos, s, d, d2) : Near(mx.pos, my.pos, s, d, d2))
            hits.push_back(my.index);
    }
}

void PairGrid::Fill(const PairInput &in, const PairSettings &s, PairAccumulator *acc, int from, int to,
                    std::vector<int> &hits) const {
    uint32_t buckets = bucketMask + 1;
    for (int k = from; k < to; ++k) {
        const Member &mx = members[k];
        int x = mx.index;
        ZeroEntry(in, s, x, acc[x]);
        hits.clear();
        for (int64_t z = mx.cell.z - 1; z <= mx.cell.z + 1; ++z)
            for (int64_t y = mx.cell.y - 1; y <= mx.cell.y + 1; ++y) {
                if (dense) {
                    if (z < origin.z || z >= origin.z + dims.z || y < origin.y || y >= origin.y + dims.y)
                        continue;
                    int64_t x0 = std::max(mx.cell.x - 1, origin.x), x1 = std::min(mx.cell.x + 1, origin.x + dims.x - 1);
                    uint32_t a = Slot({x0, y, z}), b = Slot({x1, y, z});
                    Look(in, s, mx, y, z, bucketStart[a], bucketStart[b + 1], hits);
                    continue;
                }
                uint32_t b = Bucket(mx.cell.x - 1, y, z);
                if (b + 3 <= buckets) {
                    Look(in, s, mx, y, z, bucketStart[b], bucketStart[b + 3], hits);
                } else {  // the run wraps round the end of the table
                    Look(in, s, mx, y, z, bucketStart[b], bucketStart[buckets], hits);
                    Look(in, s, mx, y, z, bucketStart[0], bucketStart[b + 3 - buckets], hits);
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
    for (int i = 0; i < in.count; ++i)
        if (!placed[i])
            ZeroEntry(in, s, i, acc[i]);
    int count = int(members.size());
    if (threads <= 0)  // threads pay only for large runs
        threads = count >= 32768 ? int(std::max(1u, std::thread::hardware_concurrency())) : 1;
    threads = std::max(1, std::min(threads, count));
    if (threads <= 1) {
        Fill(in, s, acc, 0, count, hits);
        return;
    }
    std::vector<std::thread> workers;
    int chunk = (count + threads - 1) / threads;
    for (int k = 0; k < threads; ++k) {
        int from = k * chunk, to = std::min(count, from + chunk);
        if (from >= to)
            break;
        workers.emplace_back([this, &in, &s, acc, from, to] {
            std::vector<int> own;
            Fill(in, s, acc, from, to, own);
        });
    }
    for (std::thread &w : workers)
        w.join();
}
