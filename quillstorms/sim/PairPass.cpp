// The pair terms of repulsion and bounce, the direct loop over all pairs and
// the grid that finds the same pairs among the cells around each participant.
#include "quillstorms/sim/PairPass.h"

#include "host/escape.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <new>
#include <utility>

#include <emmintrin.h>

namespace {

// What one pair (lower index i, higher index j) gives each of its entries.
// A side that does not bounce gives zeros. An entry's bounce sums start at +0
// and never become -0 (rounding to nearest makes a sum -0 only of two terms
// that are -0, a difference only of -0 less +0), so a zero of either sign
// added or taken away leaves them as they are.
struct PairTerms {
    Point3 n;         // unit vector from i to j
    float ownI[4];    // i's reflected motion and its weight, into i's sums
    float ownJ[4];    // the same of j's bounce, into j's
    float pushIntoJ;  // the factor of n in what i's bounce pushes into j's sum
    float pushIntoI;  // and j's into i's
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

// The bounce sums of an entry and what a side adds to them, in four lanes:
// the bounce, then its weight.
__m128 Lanes(const Point3 &p, float w) {
    return _mm_setr_ps(p.x, p.y, p.z, w);
}
// v where on, else zeros.
__m128 Kept(bool on, __m128 v) {
    return _mm_and_ps(_mm_castsi128_ps(_mm_set1_epi32(-int(on))), v);
}

// The terms of a near pair: the lower participant's velocity and start speed,
// the higher one's, and what Near gave for them. Whether a side bounces
// follows no pattern a branch could learn, so both sides' terms are worked
// out whatever their conditions say (a side that does not bounce may get
// infinities there), and the conditions only decide whether they are kept.
inline __attribute__((always_inline)) void Terms(const Point3 &v, float si, const Point3 &vj, float sj, const Point3 &d,
                                                 float d2, const PairSettings &s, PairTerms &t) {
    t.n = d / std::sqrt(d2);
    if (s.bounce == 0.0f) {
        _mm_storeu_ps(t.ownI, _mm_setzero_ps());
        _mm_storeu_ps(t.ownJ, _mm_setzero_ps());
        t.pushIntoJ = t.pushIntoI = 0.0f;
        return;
    }
    float a = t.n % v;
    Point3 rel = v - vj;
    float b = rel % v;
    float w = b / (rel.Length() * si);
    bool onI = (si != 0.0f) & (a > 0.0f) & (b > 0.0f);
    _mm_storeu_ps(t.ownI, Kept(onI, Lanes((v - t.n * (2.0f * a)) * w, w)));
    t.pushIntoJ = _mm_cvtss_f32(Kept(onI, _mm_set_ss(w * si)));
    float aj = -(t.n % vj);
    Point3 relj = vj - v;
    float bj = relj % vj;
    float wj = bj / (relj.Length() * sj);
    bool onJ = (sj != 0.0f) & (aj > 0.0f) & (bj > 0.0f);
    _mm_storeu_ps(t.ownJ, Kept(onJ, Lanes((vj + t.n * (2.0f * aj)) * wj, wj)));
    t.pushIntoI = _mm_cvtss_f32(Kept(onJ, _mm_set_ss(wj * sj)));
}
void SetBounce(PairAccumulator &e, __m128 sums) {
    alignas(16) float lane[4];
    _mm_store_ps(lane, sums);
    e.bounce = Point3(lane[0], lane[1], lane[2]);
    e.weight = lane[3];
}

// The lower participant's side of a pair.
void AddLowSide(PairAccumulator &e, const PairTerms &t, const PairSettings &s) {
    if (s.repulsion != 0.0f) {
        e.repulsion -= t.n;
        ++e.neighbours;
    }
    __m128 sums = _mm_add_ps(Lanes(e.bounce, e.weight), _mm_loadu_ps(t.ownI));
    sums = _mm_sub_ps(sums, Lanes(t.n * t.pushIntoI, 0.0f));
    sums = _mm_add_ps(sums, _mm_setr_ps(-0.0f, -0.0f, -0.0f, t.ownJ[3]));
    SetBounce(e, sums);
}

// The higher participant's side.
void AddHighSide(PairAccumulator &e, const PairTerms &t, const PairSettings &s) {
    if (s.repulsion != 0.0f) {
        e.repulsion += t.n;
        ++e.neighbours;
    }
    __m128 sums = _mm_add_ps(Lanes(e.bounce, e.weight), Lanes(t.n * t.pushIntoJ, t.ownI[3]));
    sums = _mm_add_ps(sums, _mm_loadu_ps(t.ownJ));
    SetBounce(e, sums);
}

void ZeroEntry(const PairInput &in, const PairSettings &s, int i, PairAccumulator &e) {
    e = PairAccumulator();
    if (in.active[i])
        e.startSpeed = StartSpeed(in.vel[i], s);
}

// Cells beyond this index are merged: there, floats are so far apart that
// only equal coordinates can be within "Radius" of each other.
const double kCellLimit = 1099511627776.0;  // 2^40

// floor(x × invCell), clamped, from the floor of twice it, whose last bit
// says whether x lies in the upper half of its cell (upper: 1). The
// conversion truncates toward zero, one less below zero where that is not
// the floor (no call into the runtime).
int64_t CellIndex(float x, double invCell, int &upper) {
    double c = 2.0 * std::clamp(double(x) * invCell, -kCellLimit, kCellLimit);
    int64_t h = int64_t(c);
    h -= double(h) > c;
    upper = int(h & 1);
    return h >> 1;
}

// How far ahead a loop that reads far apart asks for what it will read.
const int kAhead = 16;
void AskFor(const void *p) {
    _mm_prefetch(static_cast<const char *>(p), _MM_HINT_T0);
}
// Both ends of *p: it may lie across two cache lines.
template <typename T>
void AskForWhole(const T *p) {
    AskFor(p);
    AskFor(reinterpret_cast<const char *>(p + 1) - 1);
}

// The lanes of an eight that lie before the end of a row, by how many do.
const int kLanes[9] = {0, 1, 3, 7, 15, 31, 63, 127, 255};

uint32_t Hash3(int64_t x, int64_t y, int64_t z) {
    return uint32_t((uint64_t(x) * 0x9E3779B97F4A7C15ull + uint64_t(y) * 0xC2B2AE3D27D4EB4Full +
                     uint64_t(z) * 0x165667B19E3779F9ull) >>
                    32);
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

namespace {
inline void AddPair(const Point3 &p, const Point3 &v, const Point3 &pj, const Point3 &vj, const PairSettings &s,
                    PairAccumulator &e, PairAccumulator &ej) {
    Point3 d;
    float d2;
    if (!Near(p, pj, s, d, d2))
        return;
    PairTerms t;
    Terms(v, StartSpeed(v, s), vj, StartSpeed(vj, s), d, d2, s, t);
    AddLowSide(e, t, s);
    AddHighSide(ej, t, s);
}
}  // namespace

void AccumulatePair(const PairInput &in, const PairSettings &s, int i, int j, PairAccumulator *acc) {
    AddPair(in.pos[i], in.vel[i], in.pos[j], in.vel[j], s, acc[i], acc[j]);
}

void AccumulatePairOf(const Point3 &p, const Point3 &v, const Point3 &pj, const Point3 &vj, const PairSettings &s,
                      PairAccumulator &e, PairAccumulator &ej) {
    AddPair(p, v, pj, vj, s, e, ej);
}

PairAccumulator ZeroPairEntry(const Point3 &v, bool active, const PairSettings &s) {
    PairAccumulator e;
    if (active)
        e.startSpeed = StartSpeed(v, s);
    return e;
}

namespace {
// The direct loop; with polls, Escape is polled once per participant, and
// ends the loop (false) where it is down.
template <bool polls>
bool DirectPairs(const PairInput &in, const PairSettings &s, PairAccumulator *acc) {
    ZeroPairEntries(in, s, acc);
    for (int i = 0; i < in.count; ++i) {
        if (polls && EscapePressed())
            return false;
        if (!in.active[i])
            continue;
        for (int j = i + 1; j < in.count; ++j)
            if (in.active[j])
                AccumulatePair(in, s, i, j, acc);
    }
    return true;
}
}  // namespace

void AccumulatePairs(const PairInput &in, const PairSettings &s, PairAccumulator *acc) {
    DirectPairs<false>(in, s, acc);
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

namespace {
// The memory of a table given back.
template <typename T>
void GiveBack(std::vector<T> &v) {
    std::vector<T>().swap(v);
}
}  // namespace

// The tables are written whole before every pass, so what they held is not
// needed when they grow: when growing them in place (the old table beside
// the new, with room to grow further) finds no memory, they are given back
// and asked for at exactly their new size.
bool PairFrame::ResizeEntries(int count) {
    try {
        acc.resize(count);
        return true;
    } catch (...) {
    }
    GiveBack(acc);
    try {
        acc.resize(count);
        return true;
    } catch (...) {
        return false;
    }
}

// The entries first, the largest table: when the others cannot be had, they
// are given back (the memory they held serves the direct loop, which then
// needs the entries alone) and the entries kept where they fit.
bool PairFrame::Resize(int count) {
    for (int attempt = 0;; ++attempt) {
        try {
            acc.resize(count);
            pos.resize(count);
            vel.resize(count);
            active.resize(count);
            return true;
        } catch (...) {
        }
        GiveBack(pos);
        GiveBack(vel);
        GiveBack(active);
        if (attempt == 1)
            return false;
        GiveBack(acc);
    }
}

// A pair as the earlier of its members in member order found it, with its
// terms; the later member finds it through a chain of the pairs found for it.
// One cache line.
struct alignas(64) PairGrid::Found {
    PairTerms t;
    int pair;      // the participants' indexes, one exclusive-or the other: each finds the other's
    int64_t next;  // the next pair found for the later member (a thread's slot and place), or -1
};

// One pair of a member's entry: the other participant and the pair.
struct PairGrid::Hit {
    int index;
    const Found *pair;
};

// The members one share of the participants hands on to one range of the
// cells, in index order; on cache lines of its own, as its end moves with
// every member.
struct alignas(64) PairGrid::Hand {
    std::vector<int> members;
};

// What one thread keeps for the cells it fills: the candidates and pairs of one
// member, and the pairs its members found. Each thread's on cache lines of its
// own: the ends of its vectors move with every pair it finds.
struct alignas(64) PairGrid::Scratch {
    std::vector<int> candidates;  // the members inside a member's window
    std::vector<Hit> hits;
    std::vector<Found> found;  // the pairs its members found, in member order
};

// Where a pair found lies: its thread's slot and its place among that
// thread's pairs.
int64_t PairGrid::FoundRef(int slot, size_t place) {
    static_assert(sizeof(Found) == 64, "a found pair fills one cache line");
    return int64_t(slot) << 32 | int64_t(place);
}
const PairGrid::Found &PairGrid::FoundAt(int64_t ref) const {
    return scratches[size_t(ref >> 32)].found[size_t(ref & 0xffffffff)];
}

PairGrid::PairGrid() = default;
PairGrid::PairGrid(const PairGrid &) {}
PairGrid &PairGrid::operator=(const PairGrid &) {
    return *this;
}
PairGrid::~PairGrid() {
    if (pooled)
        PairPool::Leave();
}

// The number of cell (x, y, z), or -1 when it holds no member.
int PairGrid::FindCell(int64_t x, int64_t y, int64_t z) const {
    if (dense) {
        if (x < origin[0] || x >= origin[0] + dims[0] || y < origin[1] || y >= origin[1] + dims[1] || z < origin[2] ||
            z >= origin[2] + dims[2])
            return -1;
        return TableCell(x, y, z);
    }
    for (uint32_t b = Hash3(x, y, z) & slotMask;; b = (b + 1) & slotMask) {
        int c = slots[b];
        if (c < 0 || (cellCoords[c].x == x && cellCoords[c].y == y && cellCoords[c].z == z))
            return c;
    }
}

int PairGrid::PickThreads(int count, int threads) {
    const int processors = PairPool::Processors();
    if (threads <= 0)  // threads pay only when each has enough to do
        threads = std::min(processors, std::max(1, count / kPerThread));
    // Threads beyond the processors only wait for them, each watching for
    // the next pass meanwhile.
    return count < 2 ? 1 : std::min(threads, 2 * processors);
}

bool PairGrid::Share(int threads, int shares, const PairWork<int, int> &work, int *ran, const int *from) {
    threads = std::max(1, std::min(threads, shares));
    // The next share of each block, each on a cache line of its own (beyond
    // kBlocks threads, some threads start in the same block).
    struct alignas(64) Cursor {
        std::atomic<int> next;
        int end;
    } cursors[kBlocks];
    const int blocks = std::min(threads, kBlocks);
    for (int t = 0; t < blocks; ++t) {
        cursors[t].next = from ? from[t] : int(int64_t(shares) * t / blocks);
        cursors[t].end = from ? from[t + 1] : int(int64_t(shares) * (t + 1) / blocks);
    }
    std::atomic<bool> failed(false);
    auto job = [&](int slot) {
        try {
            for (int b = 0; b < blocks; ++b) {
                Cursor &c = cursors[(slot + b) % blocks];
                for (int k; (k = c.next.fetch_add(1)) < c.end;)
                    work(k, slot);
            }
        } catch (...) {  // out of memory: the caller falls back
            failed = true;
            for (int b = 0; b < blocks; ++b)
                cursors[b].next = cursors[b].end;
        }
    };
    if (threads > 1 && !pooled) {
        PairPool::Join();
        pooled = true;
    }
    int used = threads > 1 ? PairPool::Run(threads - 1, job) : (job(0), 1);
    if (ran)
        *ran = used;
    return !failed;
}

// Share fails only when a share throws, and this work must not: every share
// runs, and what Share answers says nothing more.
int PairGrid::ForParticipants(int count, int threads, const PairWork<int, int> &work) {
    threads = PickThreads(count, threads);
    int shares = threads > 1 ? threads * 4 : 1;
    int ran = 1;
    auto share = [&](int k, int) { work(int(int64_t(count) * k / shares), int(int64_t(count) * (k + 1) / shares)); };
    Share(threads, shares, share, &ran);
    return ran;
}

void PairGrid::Build(const PairInput &in, const PairSettings &s, int threads) {
    int n = in.count;
    cellOf.resize(n);
    pieces.clear();
    rangeCount = 1;
    // The tables keep their sizes from pass to pass where they can: each
    // part of them is written before it is read.
    auto empty = [this] {
        cellStart.assign(1, 0);
        order.clear();
    };
    if (!(s.radius > 0.0f && s.radius2 > 0.0f)) {
        std::fill(cellOf.begin(), cellOf.end(), -1);
        empty();
        return;
    }
    // The cells are a little wider than twice the reach of a pair: "Radius"
    // with room for the rounding of the distance test (or the diagonal of the
    // box test when the square of "Radius" is too large for a float). A
    // member's reach then ends inside the next cell on the side of the half
    // of its cell it lies in, with room for the rounding of its place in the
    // cell. Without a "Radius" that any pair can pass, the grid stays empty.
    double r2 = double(s.radius) * double(s.radius);
    if (!std::isfinite(s.radius2))
        r2 *= 3.0;
    double reach2 = r2 * (1.0 + 1.0 / 65536.0) + 0x1p-140;
    double invCell = 0.5 / (std::sqrt(reach2) * (1.0 + 1.0 / 256.0));

    // A participant is a member when it is active and lies where a cell can
    // be worked out. Along each axis a member's cell only grows with its
    // coordinate, so the cells of the corners of the box around the members
    // bound theirs: first that box, in shares of the participants.
    auto isMember = [&in](int i) { return in.active[i] && IsFinite(in.pos[i]); };
    auto cellAt = [&in, invCell](int i, int &half) {
        int ux, uy, uz;
        Cell c = {CellIndex(in.pos[i].x, invCell, ux), CellIndex(in.pos[i].y, invCell, uy),
                  CellIndex(in.pos[i].z, invCell, uz)};
        half = ux | uy << 1 | uz << 2;
        return c;
    };
    halfOf.resize(n);
    // Each share of the tables waits for every thread that joined it: only
    // large runs pay for that.
    const int passThreads = threads;
    if (n < kShareTables)
        threads = 1;
    const int shares = threads > 1 ? threads * 4 : 1;
    struct Box {
        float lo[3], hi[3];
        int members;
    };
    std::vector<Box> boxes(shares);
    auto part = [n, shares](int k) { return int(int64_t(n) * k / shares); };
    if (!Share(threads, shares, [&](int k, int) {
            Box b = {{}, {}, 0};
            // (Without a branch: which participants take part follows no pattern.)
            __m128 lo = _mm_set1_ps(INFINITY), hi = _mm_set1_ps(-INFINITY);
            for (int i = part(k), e = part(k + 1); i < e; ++i) {
                bool on = isMember(i);
                const Point3 &p = in.pos[i];
                __m128 v = _mm_setr_ps(p.x, p.y, p.z, 0.0f);
                lo = _mm_min_ps(lo, _mm_or_ps(Kept(on, v), Kept(!on, _mm_set1_ps(INFINITY))));
                hi = _mm_max_ps(hi, _mm_or_ps(Kept(on, v), Kept(!on, _mm_set1_ps(-INFINITY))));
                b.members += on;
            }
            alignas(16) float l[4], h[4];
            _mm_store_ps(l, lo);
            _mm_store_ps(h, hi);
            std::copy(l, l + 3, b.lo);
            std::copy(h, h + 3, b.hi);
            boxes[k] = b;
        }))
        throw std::bad_alloc();
    int members = 0;
    float boxLo[3] = {INFINITY, INFINITY, INFINITY}, boxHi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (const Box &b : boxes) {
        members += b.members;
        for (int a = 0; a < 3; ++a)
            boxLo[a] = std::min(boxLo[a], b.lo[a]), boxHi[a] = std::max(boxHi[a], b.hi[a]);
    }
    if (members == 0) {
        std::fill(cellOf.begin(), cellOf.end(), -1);
        empty();
        return;
    }
    int64_t lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        int upper;
        lo[a] = CellIndex(boxLo[a], invCell, upper);
        hi[a] = CellIndex(boxHi[a], invCell, upper);
    }

    // A table of every cell of the box around the members when it is not
    // much larger than their number; otherwise a hash of the cells that hold
    // members, numbered in z-y-x order as the table would be.
    // The table has a margin of empty cells, so that the rows around every
    // member lie inside it.
    const int64_t margin[3] = {1, 1, 1};
    double volume = double(hi[0] - lo[0] + 1 + 2 * margin[0]) * double(hi[1] - lo[1] + 1 + 2 * margin[1]) *
                    double(hi[2] - lo[2] + 1 + 2 * margin[2]);
    dense = volume <= 32.0 * members + 1048576.0 && volume < 1073741824.0;
    int count;
    if (dense) {
        for (int a = 0; a < 3; ++a)
            origin[a] = lo[a] - margin[a], dims[a] = hi[a] - lo[a] + 1 + 2 * margin[a];
        count = int(volume);
    } else {
        uint32_t size = 16;
        while (size < uint32_t(members) * 2u)
            size <<= 1;
        slotMask = size - 1;
        slots.assign(size, -1);
        cellCoords.clear();
        auto same = [](const Cell &a, const Cell &b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
        for (int i = 0; i < n; ++i) {
            if (!isMember(i))
                continue;
            int half;
            const Cell c = cellAt(i, half);
            uint32_t b = Hash3(c.x, c.y, c.z) & slotMask;
            while (slots[b] >= 0 && !same(cellCoords[slots[b]], c))
                b = (b + 1) & slotMask;
            if (slots[b] < 0) {
                slots[b] = int(cellCoords.size());
                cellCoords.push_back(c);
            }
        }
        count = int(cellCoords.size());
        std::sort(cellCoords.begin(), cellCoords.end(), Before);
        std::fill(slots.begin(), slots.end(), -1);
        for (int c = 0; c < count; ++c) {
            uint32_t b = Hash3(cellCoords[c].x, cellCoords[c].y, cellCoords[c].z) & slotMask;
            while (slots[b] >= 0)
                b = (b + 1) & slotMask;
            slots[b] = c;
        }
    }

    // The members by cell, in index order within each, made in ranges of
    // the cells. Each share of the participants works out its members'
    // cells and the halves of them they lie in; with several ranges it also
    // hands them on to their ranges in index order, so that each range reads
    // only its own. The ranges are made of bins of the cells (an even split
    // of their numbers: a cell's bin is worked out with a multiplication, and
    // its range looked up). They divide the members evenly as the members of
    // the last pass lay (a frame's particles lie close to where they lay the
    // frame before); without such a pass, they divide the cells evenly.
    const int ranges = rangeCount = threads > 1 ? threads * 4 : 1;
    const uint64_t toBin = (uint64_t(kBins) << 32) / uint64_t(count);
    auto binOf = [toBin](int c) { return int((uint64_t(c) * toBin) >> 32); };
    auto binStart = [&](int b) {
        return b >= kBins ? count : int(std::min<uint64_t>(((uint64_t(b) << 32) + toBin - 1) / toBin, count));
    };
    const bool balanced = ranges > 1 && rangeStarts.size() == size_t(ranges) - 1 && rangeCell == invCell;
    std::vector<int> rangeBin(size_t(ranges) + 1, kBins);  // each range's first bin
    rangeBin[0] = 0;
    for (int r = 1; r < ranges; ++r) {
        int place = balanced ? CellPlace(rangeStarts[r - 1], count) : -1;
        int bin = place < 0 ? int(int64_t(kBins) * r / ranges) : place >= count ? kBins : binOf(place);
        rangeBin[r] = std::max(bin, rangeBin[r - 1]);
    }
    binRange.resize(kBins);
    for (int r = 0; r < ranges; ++r)
        std::fill(binRange.begin() + rangeBin[r], binRange.begin() + rangeBin[r + 1], r);
    auto rangeOf = [this, binOf](int c) { return binRange[size_t(binOf(c))]; };
    auto range = [&](int r) { return binStart(rangeBin[size_t(r)]); };
    std::vector<int> rangeFrom(size_t(ranges) + 1, 0);  // each range's first member
    rangeFrom[ranges] = members;
    const bool handed = ranges > 1;
    if (handed)
        handing.resize(size_t(shares) * ranges);
    if (!Share(threads, shares, [&](int k, int) {
            Hand *mine = handed ? &handing[size_t(k) * ranges] : nullptr;
            for (int r = 0; handed && r < ranges; ++r)
                mine[r].members.clear();
            for (int i = part(k), e = part(k + 1); i < e; ++i) {
                if (!isMember(i)) {
                    cellOf[i] = -1;
                    continue;
                }
                int half;
                const Cell c = cellAt(i, half);
                halfOf[i] = uint8_t(half);
                cellOf[i] = dense ? TableCell(c.x, c.y, c.z) : FindCell(c.x, c.y, c.z);
                if (handed)
                    mine[rangeOf(cellOf[i])].members.push_back(i);
            }
        }))
        throw std::bad_alloc();
    for (int r = 0, sum = 0; handed && r < ranges; ++r) {
        rangeFrom[r] = sum;
        for (int k = 0; k < shares; ++k)
            sum += int(handing[size_t(k) * ranges + r].members.size());
    }

    // The members of range r in index order, to f(i).
    auto forMembers = [&](int r, auto &&f) {
        if (!handed) {
            for (int i = 0; i < n; ++i)
                if (cellOf[i] >= 0)
                    f(i);
        } else {
            for (int k = 0; k < shares; ++k)
                for (int i : handing[size_t(k) * ranges + r].members)
                    f(i);
        }
    };

    // Then each range counts its members by cell, places them in index
    // order and fills what the pass reads of them, in member order: the
    // writes go in order, and the reads far apart are independent of each
    // other.
    cellStart.resize(size_t(count) + 1);
    fillAt.resize(count);
    order.resize(members);
    for (std::vector<float> *axis : {&xs, &ys, &zs}) {
        axis->resize(size_t(members) + 7);
        std::fill(axis->end() - 7, axis->end(), NAN);
    }
    vel.resize(members);
    speed.resize(members);
    halves.resize(members);
    foundFor.resize(members);
    std::vector<std::vector<int>> &kept = occupiedShares;
    kept.resize(ranges);
    pieceEnds.resize(ranges);
    cellStart[count] = members;
    // The pass takes the occupied cells of a range in pieces of some hundred
    // members, first by the thread that placed the range, then by whichever
    // thread is free.
    const int share = passThreads > 1 ? std::max(64, members / (passThreads * 16)) : INT_MAX;
    if (!Share(threads, ranges, [&](int r, int) {
            int from = range(r), to = range(r + 1);
            int first = rangeFrom[r], last = rangeFrom[r + 1];
            std::fill(cellStart.begin() + from, cellStart.begin() + to, 0);
            forMembers(r, [&](int i) { ++cellStart[cellOf[i]]; });
            // Filled apart from the others' (their ends lie side by side),
            // in the memory it had.
            std::vector<int> occupiedHere, ends;
            occupiedHere.swap(kept[r]);
            occupiedHere.clear();
            ends.swap(pieceEnds[r]);
            ends.clear();
            for (int c = from, sum = first, since = 0; c < to; ++c) {
                int held = cellStart[c];
                if (held != 0) {
                    occupiedHere.push_back(c);
                    since += held;
                    if (since >= share) {
                        ends.push_back(int(occupiedHere.size()));
                        since = 0;
                    }
                }
                fillAt[c] = cellStart[c] = sum;
                sum += held;
            }
            if (ends.empty() ? !occupiedHere.empty() : ends.back() != int(occupiedHere.size()))
                ends.push_back(int(occupiedHere.size()));
            kept[r].swap(occupiedHere);
            pieceEnds[r].swap(ends);
            forMembers(r, [&](int i) { order[fillAt[cellOf[i]]++] = i; });
            for (int m = first; m < last; ++m) {
                // The participants lie far apart: each is asked for well
                // before it is read.
                if (m + kAhead < last) {
                    int a = order[m + kAhead];
                    AskForWhole(&in.pos[a]);
                    AskForWhole(&in.vel[a]);
                    AskFor(&halfOf[a]);
                }
                int i = order[m];
                const Point3 &p = in.pos[i];
                xs[m] = p.x;
                ys[m] = p.y;
                zs[m] = p.z;
                vel[m] = in.vel[i];
                halves[m] = halfOf[i];
                speed[m] = StartSpeed(in.vel[i], s);
                foundFor[m] = -1;
            }
        }))
        throw std::bad_alloc();
    for (int r = 0; r < ranges; ++r)
        for (size_t e = 0, from = 0; e < pieceEnds[r].size(); from = pieceEnds[r][e++])
            pieces.push_back({r, int(from), pieceEnds[r][e]});

    // Where the next pass's ranges start: the cells that divide these
    // members evenly.
    rangeStarts.resize(size_t(ranges) - 1);
    rangeCell = invCell;
    for (int r = 1; r < ranges; ++r) {
        int64_t before = int64_t(members) * r / ranges;
        int c = int(std::lower_bound(cellStart.begin(), cellStart.begin() + count, before) - cellStart.begin());
        rangeStarts[r - 1] = CellAt(c, count);
    }
}

PairGrid::Cell PairGrid::CellAt(int c, int count) const {
    if (c >= count)  // past every cell
        return {0, 0, int64_t(1) << 62};
    if (!dense)
        return cellCoords[size_t(c)];
    int64_t x = c % dims[0], y = c / dims[0] % dims[1], z = c / dims[0] / dims[1];
    return {origin[0] + x, origin[1] + y, origin[2] + z};
}

int PairGrid::CellPlace(const Cell &a, int count) const {
    if (!dense)
        return int(std::lower_bound(cellCoords.begin(), cellCoords.begin() + count, a, Before) - cellCoords.begin());
    int64_t x = a.x - origin[0], y = a.y - origin[1], z = a.z - origin[2];
    if (z < 0)
        return 0;
    if (z >= dims[2])
        return count;
    if (y < 0)
        return int(z * dims[1] * dims[0]);
    if (y >= dims[1])
        return int((z + 1) * dims[1] * dims[0]);
    return int((z * dims[1] + y) * dims[0] + std::clamp<int64_t>(x, 0, dims[0]));
}

const int *PairGrid::CellsOf(const Piece &piece) const {
    return piece.from < piece.to ? occupiedShares[size_t(piece.range)].data() : nullptr;
}

void PairGrid::Scan(const PairSettings &s, const Piece &piece, int slot, bool shared, Scratch &scratch,
                    PairScan &counts) {
    // The window: the squared distance a little above "Radius" squared, so
    // that it keeps every pair that Near keeps however the compiler orders
    // the sum; Near then decides.
    const __m128 window = _mm_set1_ps(s.radius2 * (1.0f + 1.0f / 1048576.0f) + 0x1p-140f);
    // Counted here and added once: the threads' counts lie side by side.
    int64_t candidates = 0;
    const int *cells = CellsOf(piece);
    for (int oc = piece.from; oc < piece.to; ++oc) {
        int c = cells[oc];
        int cb = cellStart[c], ce = cellStart[c + 1];
        for (int k = cb; k < ce; ++k) {
            // Of the four rows of two cells along x that hold everything
            // within reach of the member (its own cell and the next one on
            // the side of the half it lies in, along each axis), the members
            // after it: the rows above its own, and in its own the members
            // after it. In the table a row of cells along x is one stretch
            // of members, and the cells are numbered in z-y-x order.
            struct Row {
                int from, to;
            } rows[4];
            int nrows = 0;
            size_t around = 0;
            int side = halves[k];
            int ox = side & 1, oy = side >> 1 & 1, oz = side >> 2;
            auto add = [&](int from, int to, int dy, int dz) {
                if (dz < 0 || (dz == 0 && dy < 0))
                    return;
                if (dz == 0 && dy == 0)
                    from = k + 1;
                if (from < to) {
                    rows[nrows++] = {from, to};
                    around += to - from;
                }
            };
            if (dense) {
                for (int dz = oz - 1; dz <= oz; ++dz)
                    for (int dy = oy - 1; dy <= oy; ++dy) {
                        int base = c + int((dz * dims[1] + dy) * dims[0]) + ox;
                        add(cellStart[base - 1], cellStart[base + 1], dy, dz);
                    }
            } else {
                const Cell &own = cellCoords[c];
                for (int dz = oz - 1; dz <= oz; ++dz)
                    for (int dy = oy - 1; dy <= oy; ++dy) {
                        // The two cells follow each other when both hold members.
                        int a = FindCell(own.x + ox - 1, own.y + dy, own.z + dz);
                        int b = FindCell(own.x + ox, own.y + dy, own.z + dz);
                        if (a >= 0 || b >= 0)
                            add(cellStart[a >= 0 ? a : b], cellStart[(b >= 0 ? b : a) + 1], dy, dz);
                    }
            }
            if (scratch.candidates.size() < around)
                scratch.candidates.resize(around);
            const Point3 p(xs[k], ys[k], zs[k]);
            int me = order[k];
            // First the members inside the window, eight at a time (the
            // tables of positions by axis go on for seven members past the
            // last, so that a row's last eight can be read whole); then the
            // tests of those. The window holds no member at the distance 0,
            // which Near keeps out too, and so not the member itself.
            const __m128 px = _mm_set1_ps(p.x), py = _mm_set1_ps(p.y), pz = _mm_set1_ps(p.z);
            int *cand = scratch.candidates.data();
            int nc = 0;
            auto inWindow = [&](int at) {
                __m128 dx = _mm_sub_ps(_mm_loadu_ps(&xs[at]), px);
                __m128 dy = _mm_sub_ps(_mm_loadu_ps(&ys[at]), py);
                __m128 dz = _mm_sub_ps(_mm_loadu_ps(&zs[at]), pz);
                __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
                return _mm_movemask_ps(_mm_and_ps(_mm_cmpgt_ps(d2, _mm_setzero_ps()), _mm_cmple_ps(d2, window)));
            };
            for (int q = 0; q < nrows; ++q) {
                int g = rows[q].from, to = rows[q].to;
                do {
                    int bits = (inWindow(g) | inWindow(g + 4) << 4) & kLanes[std::min(to - g, 8)];
                    // Most eights hold none.
                    for (; bits != 0; bits &= bits - 1)
                        cand[nc++] = g + __builtin_ctz(unsigned(bits));
                    g += 8;
                } while (g < to);
            }
            candidates += nc;
            // Each pair once, with its terms worked out from its lower index
            // to its higher, as the direct loop works them.
            ownFrom[k] = int(scratch.found.size());
            for (int c2 = 0; c2 < nc; ++c2) {
                int j = cand[c2];
                int other = order[j];
                const Point3 pj(xs[j], ys[j], zs[j]);
                Point3 d;
                float d2;
                if (!(other < me ? Near(pj, p, s, d, d2) : Near(p, pj, s, d, d2)))
                    continue;
                Found f;
                f.pair = me ^ other;
                if (other < me)
                    Terms(vel[j], speed[j], vel[k], speed[k], d, d2, s, f.t);
                else
                    Terms(vel[k], speed[k], vel[j], speed[j], d, d2, s, f.t);
                // Another thread may find a pair for the same member only
                // when there is one.
                int64_t ref = FoundRef(slot, scratch.found.size());
                if (shared)
                    f.next = __atomic_exchange_n(&foundFor[j], ref, __ATOMIC_RELAXED);
                else
                    f.next = std::exchange(foundFor[j], ref);
                scratch.found.push_back(f);
            }
            ownTo[k] = int(scratch.found.size());
            ownSlot[k] = slot;
        }
    }
    counts.candidates += candidates;
}

void PairGrid::Assemble(const PairSettings &s, PairAccumulator *out, const Piece &piece, Scratch &scratch,
                        PairScan &counts) const {
    int64_t neighbours = 0;
    const int *cells = CellsOf(piece);
    for (int oc = piece.from; oc < piece.to; ++oc) {
        int c = cells[oc];
        for (int k = cellStart[c], ce = cellStart[c + 1]; k < ce; ++k) {
            // (Written through a pointer: the vectors of the threads'
            // scratches lie side by side, and their ends are left alone.)
            Hit *hit = scratch.hits.data();
            int nh = 0;
            auto add = [&](int index, const Found &pair) {
                if (size_t(nh) == scratch.hits.size()) {
                    scratch.hits.resize(std::max<size_t>(16, scratch.hits.size() * 2));
                    hit = scratch.hits.data();
                }
                hit[nh++] = {index, &pair};
            };
            int me = order[k];
            // The entries lie far apart: each is asked for well before it is written.
            if (size_t(k) + kAhead < order.size())
                AskForWhole(&out[order[size_t(k) + kAhead]]);
            const std::vector<Found> &own = scratches[ownSlot[k]].found;
            for (int f = ownFrom[k]; f < ownTo[k]; ++f)
                add(me ^ own[f].pair, own[f]);
            for (int64_t ref = foundFor[k]; ref >= 0;) {
                const Found &f = FoundAt(ref);
                add(me ^ f.pair, f);
                ref = f.next;
            }
            // In ascending index, as the direct loop adds them.
            for (int a = 1; a < nh; ++a)
                for (int b = a; b > 0 && hit[b].index < hit[b - 1].index; --b)
                    std::swap(hit[b], hit[b - 1]);
            neighbours += nh;
            PairAccumulator e;
            e.startSpeed = speed[k];
            for (int a = 0; a < nh; ++a) {
                if (me < hit[a].index)
                    AddLowSide(e, hit[a].pair->t, s);
                else
                    AddHighSide(e, hit[a].pair->t, s);
            }
            out[me] = e;
        }
    }
    counts.neighbours += neighbours;
}

bool PairGrid::Accumulate(const PairInput &in, const PairSettings &s, PairAccumulator *acc, int threads) {
    scan = PairScan();
    try {
        threads = PickThreads(in.count, threads);
        Build(in, s, threads);
        int members = int(order.size());
        if (pieces.empty())  // one share at the least, for the entries outside
            pieces.push_back({0, 0, 0});
        int shares = int(pieces.size());
        threads = std::max(1, std::min(threads, shares));
        // Each thread starts with the pieces of the ranges it placed, as Share
        // gave them out.
        const int blocks = std::min(threads, kBlocks);
        pieceFrom.resize(size_t(blocks) + 1);
        for (int t = 0; t < blocks; ++t) {
            int first = int(int64_t(rangeCount) * t / blocks);
            pieceFrom[t] = rangeCount > 1 ? int(std::lower_bound(pieces.begin(), pieces.end(), first,
                                                                 [](const Piece &p, int r) { return p.range < r; }) -
                                                pieces.begin())
                                          : int(int64_t(shares) * t / blocks);
        }
        pieceFrom[blocks] = shares;
        if (scratches.size() < size_t(threads))
            scratches.resize(threads);
        for (Scratch &sc : scratches)
            sc.found.clear();
        ownFrom.resize(members);
        ownTo.resize(members);
        ownSlot.resize(members);
        std::vector<PairScan> counts(threads);
        // The entries of the participants outside the grid go with the first share.
        bool filled = Share(
            threads, shares,
            [&](int k, int slot) {
                if (k == 0)
                    for (int i = 0; i < in.count; ++i)
                        if (cellOf[i] < 0)
                            ZeroEntry(in, s, i, acc[i]);
                Scan(s, pieces[k], slot, threads > 1, scratches[slot], counts[slot]);
            },
            &scan.threads, pieceFrom.data());
        if (!filled ||
            !Share(
                threads, shares, [&](int k, int slot) { Assemble(s, acc, pieces[k], scratches[slot], counts[slot]); },
                nullptr, pieceFrom.data()))
            throw std::bad_alloc();
        for (const PairScan &c : counts) {
            scan.candidates += c.candidates;
            scan.neighbours += c.neighbours;
        }
    } catch (...) {
        // Without the memory for the tables the direct loop fills the entries
        // with the same bits, only slower: so slowly for a large run that it
        // polls Escape as the one-thread pass does.
        scan = PairScan();
        scan.threads = 1;
        return DirectPairs<true>(in, s, acc);
    }
    return true;
}
