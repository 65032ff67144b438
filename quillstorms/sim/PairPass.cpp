// The pair terms of repulsion and bounce, the direct loop over all pairs and
// the grid that finds the same pairs among neighbouring columns.
#include "quillstorms/sim/PairPass.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <new>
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

// The terms of a near pair: the lower participant's velocity and start speed,
// the higher one's, and what Near gave for them.
void Terms(const Point3 &v, float si, const Point3 &vj, float sj, const Point3 &d, float d2, const PairSettings &s,
           PairTerms &t) {
    t.n = d / std::sqrt(d2);
    if (s.bounce == 0.0f)
        return;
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

// The cell of a bound of a window: the first or the last cell it may reach
// (a bound that is no number, as an endless one times a cell of no width
// gives, reaches every cell).
int64_t BoundCell(double v, double invCell, bool upper) {
    double c = std::floor(v * invCell);
    if (std::isnan(c))
        c = upper ? kCellLimit : -kCellLimit;
    return int64_t(std::clamp(c, -kCellLimit, kCellLimit));
}

uint32_t Hash(int64_t y, int64_t z) {
    return uint32_t((uint64_t(y) * 0xC2B2AE3D27D4EB4Full + uint64_t(z) * 0x165667B19E3779F9ull) >> 32);
}

// Columns of half the reach: two on either side hold every partner.
const int kSide = 2, kSpan = 2 * kSide + 1;

// Rounding in the cells and bounds of a column, relative to the coordinates:
// far above what double arithmetic loses there.
const double kSlack = 1.0 / 1125899906842624.0;  // 2^-50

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
    Point3 d;
    float d2;
    if (!Near(in.pos[i], in.pos[j], s, d, d2))
        return;
    PairTerms t;
    Terms(in.vel[i], StartSpeed(in.vel[i], s), in.vel[j], StartSpeed(in.vel[j], s), d, d2, s, t);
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

bool PairFrame::Resize(int count) {
    try {
        pos.resize(count);
        vel.resize(count);
        active.resize(count);
        acc.resize(count);
        return true;
    } catch (...) {
        return false;
    }
}

// Threads that help the passes of one grid. They wait between passes, so that
// a pass wakes them instead of starting threads.
class PairWorkers {
public:
    ~PairWorkers() {
        {
            std::lock_guard<std::mutex> hold(lock);
            quit = true;
        }
        wake.notify_all();
        for (std::thread &t : threads)
            t.join();
    }

    // Runs job(0) on the caller and job(1) .. job(helpers) on helper threads
    // (fewer when no more threads can be started); returns once every one
    // has finished, with how many ran, the caller included.
    int Run(int helpers, const std::function<void(int)> &job) {
        if (threads.size() < size_t(helpers)) {
            try {
                threads.reserve(helpers);
                while (threads.size() < size_t(helpers)) {
                    int slot = int(threads.size()) + 1;
                    threads.emplace_back([this, slot, seen = generation] { Loop(slot, seen); });
                }
            } catch (...) {  // the threads there are do the work
            }
        }
        helpers = std::min(helpers, int(threads.size()));
        {
            std::lock_guard<std::mutex> hold(lock);
            current = &job;
            asked = helpers;
            running = helpers;
            ++generation;
        }
        if (helpers > 0)
            wake.notify_all();
        job(0);
        std::unique_lock<std::mutex> hold(lock);
        finished.wait(hold, [this] { return running == 0; });
        current = nullptr;
        return helpers + 1;
    }

private:
    void Loop(int slot, unsigned seen) {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            wake.wait(hold, [&] { return quit || generation != seen; });
            if (quit)
                return;
            seen = generation;
            if (slot > asked)
                continue;
            const std::function<void(int)> *job = current;
            hold.unlock();
            (*job)(slot);
            hold.lock();
            if (--running == 0)
                finished.notify_one();
        }
    }

    std::mutex lock;
    std::condition_variable wake, finished;
    std::vector<std::thread> threads;
    const std::function<void(int)> *current = nullptr;
    unsigned generation = 0;
    int asked = 0, running = 0;
    bool quit = false;
};

// A participant that passed the tests of a pair, as its partner found it.
struct PairGrid::Hit {
    int index;   // the other participant
    int member;  // its place among the members
    Point3 d;    // what Near gave for the pair, from its lower to its higher index
    float d2;
};

PairGrid::PairGrid() = default;
PairGrid::PairGrid(const PairGrid &) {}
PairGrid &PairGrid::operator=(const PairGrid &) {
    return *this;
}
PairGrid::~PairGrid() {
    delete workers;
}

// The column of cells (y, z), or -1 when it holds no member.
int PairGrid::FindColumn(int64_t y, int64_t z) const {
    if (dense) {
        if (y < originY || y >= originY + dimY || z < originZ || z >= originZ + dimZ)
            return -1;
        return int((z - originZ) * dimY + (y - originY));
    }
    for (uint32_t b = Hash(y, z) & slotMask;; b = (b + 1) & slotMask) {
        int c = slots[b];
        if (c < 0 || (columnCells[c].y == y && columnCells[c].z == z))
            return c;
    }
}

// The columns are a little wider than half the reach of a pair, so that the
// two columns on either side of a participant's own in y and in z hold all
// its partners. The reach is "Radius" with room for the rounding of the
// distance test (or the diagonal of the box test when the square of "Radius"
// is too large for a float). Without a "Radius" that any pair can pass, the
// grid stays empty.
void PairGrid::Build(const PairInput &in, const PairSettings &s) {
    int n = in.count;
    columnOf.assign(n, -1);
    columnStart.assign(1, 0);
    order.clear();
    if (!(s.radius > 0.0f && s.radius2 > 0.0f))
        return;
    double r2 = double(s.radius) * double(s.radius);
    if (!std::isfinite(s.radius2))
        r2 *= 3.0;
    reach2 = r2 * (1.0 + 1.0 / 65536.0) + 0x1p-140;
    cell = std::sqrt(reach2) / kSide * (1.0 + 1.0 / 256.0);
    invCell = 1.0 / cell;
    invStretch = invCell;

    cells.resize(n);
    int members = 0;
    int64_t lo[2] = {INT64_MAX, INT64_MAX}, hi[2] = {INT64_MIN, INT64_MIN};
    for (int i = 0; i < n; ++i) {
        if (!in.active[i] || !IsFinite(in.pos[i]))
            continue;
        Cell c = {CellIndex(in.pos[i].y, invCell), CellIndex(in.pos[i].z, invCell)};
        cells[i] = c;
        columnOf[i] = 0;
        lo[0] = std::min(lo[0], c.y), hi[0] = std::max(hi[0], c.y);
        lo[1] = std::min(lo[1], c.z), hi[1] = std::max(hi[1], c.z);
        ++members;
    }
    if (members == 0)
        return;

    // A table of every column of the box around the members when it is not
    // much larger than their number; otherwise a hash of the columns that
    // hold members, numbered in the order of their cells.
    double area = double(hi[0] - lo[0] + 1) * double(hi[1] - lo[1] + 1);
    dense = area <= 4.0 * members + 4096.0;
    int count;
    if (dense) {
        originY = lo[0], originZ = lo[1];
        dimY = hi[0] - lo[0] + 1, dimZ = hi[1] - lo[1] + 1;
        count = int(dimY * dimZ);
        for (int i = 0; i < n; ++i)
            if (columnOf[i] >= 0)
                columnOf[i] = int((cells[i].z - originZ) * dimY + (cells[i].y - originY));
    } else {
        uint32_t size = 16;
        while (size < uint32_t(members) * 2u)
            size <<= 1;
        slotMask = size - 1;
        slots.assign(size, -1);
        columnCells.clear();
        for (int i = 0; i < n; ++i) {
            if (columnOf[i] < 0)
                continue;
            uint32_t b = Hash(cells[i].y, cells[i].z) & slotMask;
            while (slots[b] >= 0 && !(columnCells[slots[b]].y == cells[i].y && columnCells[slots[b]].z == cells[i].z))
                b = (b + 1) & slotMask;
            if (slots[b] < 0) {
                slots[b] = int(columnCells.size());
                columnCells.push_back(cells[i]);
            }
        }
        // Numbered in z-y order, so that neighbouring columns lie near in memory.
        count = int(columnCells.size());
        std::vector<Cell> sorted(columnCells);
        std::sort(sorted.begin(), sorted.end(),
                  [](const Cell &a, const Cell &b) { return a.z != b.z ? a.z < b.z : a.y < b.y; });
        columnCells.swap(sorted);
        std::fill(slots.begin(), slots.end(), -1);
        for (int c = 0; c < count; ++c) {
            uint32_t b = Hash(columnCells[c].y, columnCells[c].z) & slotMask;
            while (slots[b] >= 0)
                b = (b + 1) & slotMask;
            slots[b] = c;
        }
        for (int i = 0; i < n; ++i)
            if (columnOf[i] >= 0)
                columnOf[i] = FindColumn(cells[i].y, cells[i].z);
    }

    // The members by column, in index order, then by x within each column.
    columnStart.assign(size_t(count) + 1, 0);
    for (int i = 0; i < n; ++i)
        if (columnOf[i] >= 0)
            ++columnStart[columnOf[i] + 1];
    for (int c = 0; c < count; ++c)
        columnStart[c + 1] += columnStart[c];
    fillAt.assign(columnStart.begin(), columnStart.end() - 1);
    order.resize(members);
    for (int i = 0; i < n; ++i)
        if (columnOf[i] >= 0)
            order[fillAt[columnOf[i]]++] = i;
    xs.resize(members);
    for (int k = 0; k < members; ++k)
        xs[k] = in.pos[order[k]].x;
    for (int c = 0; c < count; ++c) {
        int b = columnStart[c], e = columnStart[c + 1];
        if (e - b > 24) {
            keys.resize(e - b);
            for (int k = b; k < e; ++k)
                keys[k - b] = {xs[k], order[k]};
            std::sort(keys.begin(), keys.end());
            for (int k = b; k < e; ++k)
                xs[k] = keys[k - b].first, order[k] = keys[k - b].second;
            continue;
        }
        for (int k = b + 1; k < e; ++k)  // most columns hold a few members
            for (int j = k; j > b && (xs[j] < xs[j - 1] || (xs[j] == xs[j - 1] && order[j] < order[j - 1])); --j) {
                std::swap(xs[j], xs[j - 1]);
                std::swap(order[j], order[j - 1]);
            }
    }
    // The stretches of each column: of all when they cost no more than a few
    // entries per member in all, else of those that cost that each.
    stretchLow.resize(count);
    stretchAt.resize(count);
    stretchStart.clear();
    double total = 0.0;
    for (int c = 0; c < count; ++c) {
        int b = columnStart[c], e = columnStart[c + 1];
        if (b < e)
            total += double(CellIndex(xs[e - 1], invStretch)) - double(CellIndex(xs[b], invStretch)) + 2.0;
    }
    bool all = total <= 8.0 * members + 4096.0;
    for (int c = 0; c < count; ++c) {
        int b = columnStart[c], e = columnStart[c + 1];
        stretchAt[c] = -1;
        if (b == e)
            continue;
        int64_t first = CellIndex(xs[b], invStretch), last = CellIndex(xs[e - 1], invStretch);
        if (!all && double(last) - double(first) > 4.0 * (e - b) + 16.0)
            continue;
        stretchLow[c] = first;
        stretchAt[c] = int(stretchStart.size());
        int k = b;
        for (int64_t t = first; t <= last; ++t) {
            stretchStart.push_back(k);
            while (k < e && CellIndex(xs[k], invStretch) == t)
                ++k;
        }
        stretchStart.push_back(e);
    }
    pos.resize(members);
    vel.resize(members);
    speed.resize(members);
    for (int k = 0; k < members; ++k) {
        int i = order[k];
        pos[k] = in.pos[i];
        vel[k] = in.vel[i];
        speed[k] = StartSpeed(in.vel[i], s);
    }
}

void PairGrid::Fill(const PairSettings &s, PairAccumulator *acc, int fromColumn, int toColumn, std::vector<Hit> &hits,
                    std::vector<int> &scratch, PairScan &counts) const {
    // A column around that holds members, by its offset (z, y) in 0 .. 4.
    struct Run {
        int from, to, dz, dy, stretches;  // stretches: -1 when searched
        int64_t low;                      // its first stretch
        int last;                         // its last stretch, from low
    };
    const double reach = std::sqrt(reach2), wideSlack = reach * (1.0 + kSlack);
    for (int c = fromColumn; c < toColumn; ++c) {
        int cb = columnStart[c], ce = columnStart[c + 1];
        if (cb == ce)
            continue;
        int64_t cy, cz;
        if (dense) {
            cy = originY + c % dimY;
            cz = originZ + c / dimY;
        } else {
            cy = columnCells[c].y;
            cz = columnCells[c].z;
        }
        Run runs[kSpan * kSpan];
        int nruns = 0;
        size_t around = 0;
        for (int dz = -kSide; dz <= kSide; ++dz)
            for (int dy = -kSide; dy <= kSide; ++dy) {
                int k = FindColumn(cy + dy, cz + dz);
                if (k < 0 || columnStart[k] == columnStart[k + 1])
                    continue;
                Run &r = runs[nruns++];
                r = Run{columnStart[k], columnStart[k + 1], dz + kSide, dy + kSide, stretchAt[k], stretchLow[k], 0};
                if (r.stretches >= 0)
                    r.last = int(CellIndex(xs[r.to - 1], invStretch) - r.low);
                around += r.to - r.from;
            }
        if (scratch.size() < around)
            scratch.resize(around);
        for (int k = cb; k < ce; ++k) {
            const Point3 &p = pos[k];
            int me = order[k];
            // The squared gaps from p to the columns around, in y and in z:
            // the distance to the nearest bound, less the rounding.
            double gap2[2][kSpan];
            const double at[2] = {double(p.y), double(p.z)};
            const int64_t own[2] = {cy, cz};
            for (int a = 0; a < 2; ++a) {
                gap2[a][kSide] = 0.0;
                for (int o = 1; o <= kSide; ++o) {
                    double up = double(own[a] + o) * cell, down = double(own[a] - o + 1) * cell;
                    double g = up - at[a] - (std::fabs(at[a]) + std::fabs(up)) * kSlack;
                    gap2[a][kSide + o] = g > 0.0 ? g * g : 0.0;
                    g = at[a] - down - (std::fabs(at[a]) + std::fabs(down)) * kSlack;
                    gap2[a][kSide - o] = g > 0.0 ? g * g : 0.0;
                }
            }
            // Every window lies within the reach of px: the stretches it
            // covers are the same for every column around. Within them, a
            // member is tested when its distance in x is inside the window
            // that the gaps leave in that column (squared, with room for the
            // rounding).
            double px = p.x, apx = std::fabs(px);
            double wide = wideSlack + apx * kSlack;
            double room = 4.0 * kSlack * (apx > 0.0 ? reach2 + reach * apx : reach2);  // an endless reach at 0 too
            int64_t sa = BoundCell(px - wide, invStretch, false), sb = BoundCell(px + wide, invStretch, true);
            // First the members in the windows, without a branch on each;
            // then the distance tests of those.
            int *cand = scratch.data();
            int nc = 0;
            for (int q = 0; q < nruns; ++q) {
                const Run &r = runs[q];
                double w2 = reach2 - gap2[0][r.dy] - gap2[1][r.dz] + room;
                int j, to;
                if (r.stretches >= 0) {
                    int64_t a = std::min<int64_t>(std::max<int64_t>(sa - r.low, 0), r.last + 1);
                    int64_t b = std::max<int64_t>(std::min<int64_t>(sb - r.low, r.last), a - 1);
                    const int *at = &stretchStart[r.stretches];
                    j = at[a];
                    to = at[b + 1];
                } else {
                    double lo = px - wide, hi = px + wide;
                    j = int(std::lower_bound(xs.begin() + r.from, xs.begin() + r.to, lo,
                                             [](float x, double v) { return double(x) < v; }) -
                            xs.begin());
                    to = int(std::upper_bound(xs.begin() + j, xs.begin() + r.to, hi,
                                              [](double v, float x) { return v < double(x); }) -
                             xs.begin());
                }
                for (; j < to; ++j) {
                    double dx = double(xs[j]) - px;
                    cand[nc] = j;
                    nc += (dx * dx <= w2) & (j != k);
                }
            }
            counts.candidates += nc;
            hits.clear();
            for (int c2 = 0; c2 < nc; ++c2) {
                int j = cand[c2];
                int other = order[j];
                Hit h;
                if (other < me ? Near(pos[j], p, s, h.d, h.d2) : Near(p, pos[j], s, h.d, h.d2)) {
                    h.index = other;
                    h.member = j;
                    hits.push_back(h);
                }
            }
            // In ascending index, as the direct loop adds them.
            for (size_t a = 1; a < hits.size(); ++a)
                for (size_t b = a; b > 0 && hits[b].index < hits[b - 1].index; --b)
                    std::swap(hits[b], hits[b - 1]);
            counts.neighbours += int64_t(hits.size());
            PairAccumulator e;
            e.startSpeed = speed[k];
            for (const Hit &h : hits) {
                PairTerms t;
                if (h.index < me) {
                    Terms(vel[h.member], speed[h.member], vel[k], speed[k], h.d, h.d2, s, t);
                    AddHighSide(e, t, s);
                } else {
                    Terms(vel[k], speed[k], vel[h.member], speed[h.member], h.d, h.d2, s, t);
                    AddLowSide(e, t, s);
                }
            }
            acc[me] = e;
        }
    }
}

void PairGrid::Accumulate(const PairInput &in, const PairSettings &s, PairAccumulator *acc, int threads) {
    scan = PairScan();
    try {
        Build(in, s);
        for (int i = 0; i < in.count; ++i)
            if (columnOf[i] < 0)
                ZeroEntry(in, s, i, acc[i]);
        int members = int(order.size());
        int count = int(columnStart.size()) - 1;
        if (threads <= 0)  // threads pay only when each has enough to do
            threads =
                std::min(int(std::max(1u, std::thread::hardware_concurrency())), std::max(1, members / kPerThread));
        if (threads > 1 && members < 2)
            threads = 1;
        if (threads <= 1) {
            hitBuffers.resize(1);
            candidateBuffers.resize(1);
            Fill(s, acc, 0, count, hitBuffers[0], candidateBuffers[0], scan);
            scan.threads = 1;
            return;
        }
        // Shares of some hundred members, taken by whichever thread is free.
        int share = std::max(64, members / (threads * 16));
        chunks.assign(1, 0);
        for (int c = 0, since = 0; c < count; ++c) {
            since += columnStart[c + 1] - columnStart[c];
            if (since >= share) {
                chunks.push_back(c + 1);
                since = 0;
            }
        }
        if (chunks.back() != count)
            chunks.push_back(count);
        int shares = int(chunks.size()) - 1;
        threads = std::min(threads, shares);
        hitBuffers.resize(threads);
        candidateBuffers.resize(threads);
        std::vector<PairScan> counts(threads);
        if (!workers)
            workers = new (std::nothrow) PairWorkers;
        std::atomic<int> next(0);
        std::atomic<bool> failed(false);
        std::function<void(int)> job = [&](int slot) {
            try {
                for (int k; (k = next.fetch_add(1)) < shares;)
                    Fill(s, acc, chunks[k], chunks[k + 1], hitBuffers[slot], candidateBuffers[slot], counts[slot]);
            } catch (...) {  // out of memory for the hits: the direct loop takes over
                failed = true;
                next = shares;
            }
        };
        scan.threads = workers ? workers->Run(threads - 1, job) : (job(0), 1);
        if (failed)
            throw std::bad_alloc();
        for (const PairScan &c : counts) {
            scan.candidates += c.candidates;
            scan.neighbours += c.neighbours;
        }
    } catch (...) {
        // Without the memory for the tables the direct loop fills the entries
        // with the same bits, only slower.
        AccumulatePairs(in, s, acc);
        scan = PairScan();
        scan.threads = 1;
    }
}
