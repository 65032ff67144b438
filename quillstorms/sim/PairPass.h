// Mutual repulsion and bounce between the participants of a dynamics run.
//
// Every pair closer than "Radius" pushes both apart (repulsion) and, when one
// moves toward the other, reflects part of its motion (bounce). Each
// participant gathers what its pairs give it in one PairAccumulator entry;
// the velocity change is made from the entry afterwards. Every pair term is
// computed from the velocities before any of them changed and from the
// positions at the start of the step, so the entries do not depend on the
// order in which participants change their velocities.
//
// Two ways fill the entries with the same bits:
//  - AccumulatePairs, the direct loop: each participant i meets every later
//    active j; what the pair gives to either entry is added at once.
//  - PairGrid: the participants are counted into cells two reaches wide
//    (the reach is "Radius" and a little room for rounding) and stored in
//    cell order, along x first. Whatever is within reach of a participant
//    lies in its own cell or the next one on the side of the half it lies
//    in, along each axis: the four rows of two cells along x of those eight,
//    each one stretch of memory. Each pair is found once, by its earlier
//    member in cell order, which looks only at the members after it: the
//    members of those rows are tested eight at a time against a window a
//    little wider than "Radius" (a pass is bound by mispredicted branches,
//    not by the tests), and those inside it by the distance test of the
//    direct loop; the pair's terms are worked out once, from its lower
//    index to its higher, and kept for both. Then each member meets its
//    pairs in ascending index and adds its own side of each: every entry
//    receives the same terms in the same order as in the direct loop
//    (first its pairs with lower, then with higher indexes), so the sums
//    are bit for bit the same. The pairs are found, and the entries made,
//    in shares that may run on several threads without changing a bit; the
//    tables are filled in shares on the same threads, which every grid of
//    the module shares (PairPool).
//
// So a finished frame gives the same bits on every number of threads. A
// frame that Escape ends does not: on one thread the pass stops at the
// participant where the key is seen, on several it polls once before the
// threads change their shares, so what the frame has changed by then
// depends on the threads (every particle keeps a valid state, and the next
// restart gives the same bits on every number of threads again).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "host/maths.h"
#include "quillstorms/QuillstormsExport.h"
#include "quillstorms/sim/PairPool.h"

struct PairAccumulator {
    Point3 repulsion;
    Point3 bounce;
    int neighbours = 0;
    float weight = 0.0f;      // bounce weight
    float startSpeed = 0.0f;  // |velocity| before the pass, when bounce is on
};

// What one whole frame's pair interaction uses.
struct PairSettings {
    float repulsion = 0.0f;  // dtf × "Repulsion" × 0.0001
    float bounce = 0.0f;     // dtf × "Bounce"
    float radius = 0.0f;     // "Radius"
    float radius2 = 0.0f;    // "Radius" squared
};

QUILLSTORMS_API PairSettings MakePairSettings(float dtf, float repulsion, float bounce, float radius);

// The participants of one pass: positions at the start of the step and
// velocities before the pass, with a flag per participant (0: takes no part).
struct PairInput {
    const Point3 *pos = nullptr;
    const Point3 *vel = nullptr;
    const uint8_t *active = nullptr;
    int count = 0;
};

// Zeroes every entry and sets the start speeds (with bounce on).
QUILLSTORMS_API void ZeroPairEntries(const PairInput &in, const PairSettings &s, PairAccumulator *acc);
// What the pair (i, j), i < j, gives both entries, as the direct loop adds it.
QUILLSTORMS_API void AccumulatePair(const PairInput &in, const PairSettings &s, int i, int j, PairAccumulator *acc);
// The same from the participants' positions and velocities, into their entries.
QUILLSTORMS_API void AccumulatePairOf(const Point3 &p, const Point3 &v, const Point3 &pj, const Point3 &vj,
                                      const PairSettings &s, PairAccumulator &e, PairAccumulator &ej);
// A participant's entry as ZeroPairEntries leaves it.
QUILLSTORMS_API PairAccumulator ZeroPairEntry(const Point3 &v, bool active, const PairSettings &s);
// The direct loop over every pair of active participants.
QUILLSTORMS_API void AccumulatePairs(const PairInput &in, const PairSettings &s, PairAccumulator *acc);
// The velocity of a participant after its entry is complete.
QUILLSTORMS_API Point3 ApplyPairEntry(const Point3 &v, const PairAccumulator &e, const PairSettings &s);

// What the last pass of a grid did.
struct PairScan {
    int64_t candidates = 0;  // participants inside a member's window, whose distance was tested (a pair once)
    int64_t neighbours = 0;  // pairs found, each counted by both of its participants
    int threads = 0;         // threads the filling of the entries was shared among
};

// The participants of one pass and their entries, as a system gathers them
// for each whole frame (where the pass cannot read them in the system's own
// tables). A grid keeps one, so that a system stepped frame after frame does
// not allocate and clear them again.
struct PairFrame {
    std::vector<Point3> pos, vel;
    std::vector<uint8_t> active;
    std::vector<PairAccumulator> acc;
    // Sized for count participants; false when the memory cannot be had,
    // with only the entries kept then (the other tables give their memory
    // back for the direct loop, which needs the entries alone).
    QUILLSTORMS_API bool Resize(int count);
    // Only the entries sized so.
    QUILLSTORMS_API bool ResizeEntries(int count);
    PairInput Input() const { return {pos.data(), vel.data(), active.data(), int(pos.size())}; }
};

// The fast pass. Fills entries exactly as ZeroPairEntries and AccumulatePairs
// would, in time linear in the participants (for a bounded number of
// neighbours per participant).
class QUILLSTORMS_API PairGrid {
public:
    PairGrid();
    // A copy starts with empty tables and threads of its own.
    PairGrid(const PairGrid &);
    PairGrid &operator=(const PairGrid &);
    ~PairGrid();

    // threads: in how many shares the threads fill the entries (0: as many
    // as the machine has processors, fewer for small runs, where more would
    // not pay; never more than twice the processors); the pool's threads and
    // the caller take them, at most one thread per processor. The result is
    // the same for every number. When the tables cannot be had, the direct
    // loop fills the entries instead, polling Escape: false when the key
    // ended it (the entries are then incomplete).
    bool Accumulate(const PairInput &in, const PairSettings &s, PairAccumulator *acc, int threads = 1);
    const PairScan &LastScan() const { return scan; }
    // The tables a system gathers its participants into.
    PairFrame &Frame() { return frame; }
    // Runs work(from, to) over the participants 0 .. count - 1 in shares on
    // the grid's threads (threads as for Accumulate); answers how many
    // threads they were shared among.
    // The work must not throw.
    int ForParticipants(int count, int threads, const PairWork<int, int> &work);

    // How many participants a thread takes at the least when threads is 0.
    static const int kPerThread = 1024;
    // From how many participants on the tables are filled on the threads too.
    static const int kShareTables = 8192;
    // The threads a pass of count participants takes when asked for threads.
    static int PickThreads(int count, int threads);
    // How many threads Share gives a block of shares of their own at the most.
    static constexpr int kBlocks = 64;

private:
    struct Cell {
        int64_t x, y, z;
    };
    // Whether cell a comes before cell b in z-y-x order.
    static bool Before(const Cell &a, const Cell &b) {
        return a.z != b.z ? a.z < b.z : a.y != b.y ? a.y < b.y : a.x < b.x;
    }
    // Some of the occupied cells of one range of the cells: its list's from .. to - 1.
    struct Piece {
        int range, from, to;
    };
    struct Hit;
    struct Scratch;
    struct Hand;
    void Build(const PairInput &in, const PairSettings &s, int threads);
    // Runs work(share, thread) for every share 0 .. shares - 1 on up to
    // threads threads (the caller one of them), with how many ran in *ran;
    // false when a share ran out of memory. Thread t first takes the shares
    // of a block of its own, from[t] .. from[t + 1] - 1 for the first
    // min(threads, kBlocks) threads (without from, the shares split evenly),
    // in order, then helps with the other blocks: a thread meets again what
    // it made in a job before, in its own caches.
    bool Share(int threads, int shares, const PairWork<int, int> &work, int *ran = nullptr, const int *from = nullptr);
    // Of the count cells of this pass: the coordinates of cell c (c = count:
    // a place past every cell), and the number of the first cell at or
    // after a in z-y-x order (count when none is).
    Cell CellAt(int c, int count) const;
    int CellPlace(const Cell &a, int count) const;
    // The cell (x, y, z), or -1 when it holds no member.
    int FindCell(int64_t x, int64_t y, int64_t z) const;
    // The number of cell (x, y, z) of the box's table, which holds it.
    int TableCell(int64_t x, int64_t y, int64_t z) const {
        return int(((z - origin[2]) * dims[1] + (y - origin[1])) * dims[0] + (x - origin[0]));
    }
    struct Found;
    static int64_t FoundRef(int slot, size_t place);
    const Found &FoundAt(int64_t ref) const;
    const int *CellsOf(const Piece &piece) const;
    // The pairs of the members of the piece's cells with later members, into
    // the thread's scratch (slot); shared: other threads scan at the same
    // time.
    void Scan(const PairSettings &s, const Piece &piece, int slot, bool shared, Scratch &scratch, PairScan &counts);
    // Then their entries, into out by participant: each written at once
    // where its participant lies (far apart, and side by side with entries
    // of other threads', which costs less than putting them in place
    // afterwards).
    void Assemble(const PairSettings &s, PairAccumulator *out, const Piece &piece, Scratch &scratch,
                  PairScan &counts) const;

    // Kept between calls, so that a grid used frame after frame does not
    // allocate again.
    std::vector<uint8_t> halfOf;                   // per participant: the halves of its cell it lies in
    std::vector<uint8_t> halves;                   // the same per member
    std::vector<int> cellOf;                       // per participant: its cell, or -1 outside the grid
    std::vector<int> cellStart;                    // per cell its first member, with an end entry
    std::vector<std::vector<int>> occupiedShares;  // per range of the cells: those that hold members, in order
    std::vector<std::vector<int>> pieceEnds;       // per range: where each piece of its occupied cells ends
    std::vector<Cell> cellCoords;                  // of the hashed cells, in z-y-x order
    std::vector<int> slots;                        // the hash: a cell or -1
    std::vector<int> fillAt;
    std::vector<int> order;                    // members in cell order, by index within a cell
    std::vector<Hand> handing;                 // by share of the participants and range of the cells
    std::vector<float> xs, ys, zs;             // per member: its position by axis, and seven more
    std::vector<Point3> vel;                   // per member
    std::vector<float> speed;                  // per member: start speed
    std::vector<Piece> pieces;                 // the shares of the pass, in cell order
    int rangeCount = 1;                        // of the cells, as they were placed
    static constexpr int kBins = 2048;         // of the cells, which make up the ranges
    std::vector<int> binRange;                 // per bin: its range
    std::vector<Cell> rangeStarts;             // where the ranges after the first start for the next pass
    double rangeCell = 0.0;                    // the cells' size (its inverse) they were found for
    std::vector<int> pieceFrom;                // per block of Share: its first piece
    std::vector<int64_t> foundFor;             // per member: the last pair found for it by an earlier member, or -1
    std::vector<int> ownFrom, ownTo, ownSlot;  // per member: where the pairs it found lie
    std::vector<Scratch> scratches;            // per thread
    bool dense = false;                        // the cells are every cell of the box (else the hashed ones)
    int64_t origin[3] = {0, 0, 0}, dims[3] = {0, 0, 0};  // of the box
    uint32_t slotMask = 0;                               // of the hash
    PairScan scan;
    PairFrame frame;
    bool pooled = false;  // joined the pool on the first pass with more than one thread
};
