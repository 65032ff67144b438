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
//  - PairGrid: the participants are binned into cells of about "Radius"; each
//    participant meets only the ones of its own and the 26 neighbouring cells,
//    in ascending index, and adds its own side of each pair. Every entry then
//    receives the same terms in the same order as in the direct loop (first
//    its pairs with lower, then with higher indexes), so the sums are bit for
//    bit the same. Entries are independent, so the grid may fill them on
//    several threads without changing a bit.
#pragma once

#include <cstdint>
#include <vector>

#include "host/maths.h"
#include "quillstorms/api.h"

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
// The direct loop over every pair of active participants.
QUILLSTORMS_API void AccumulatePairs(const PairInput &in, const PairSettings &s, PairAccumulator *acc);
// The velocity of a participant after its entry is complete.
QUILLSTORMS_API Point3 ApplyPairEntry(const Point3 &v, const PairAccumulator &e, const PairSettings &s);

// The fast pass. Fills entries exactly as ZeroPairEntries and AccumulatePairs
// would, in time linear in the participants (for a bounded number of
// neighbours per participant).
class QUILLSTORMS_API PairGrid {
public:
    // threads: how many threads fill the entries (0: as many as the machine
    // has processors for 32768 participants or more, else one); the result
    // is the same for every number.
    void Accumulate(const PairInput &in, const PairSettings &s, PairAccumulator *acc, int threads = 1);

private:
    struct Cell {
        int64_t x, y, z;
    };
    // A participant in the grid, with its position and cell.
    struct Member {
        Point3 pos;
        int index;
        Cell cell;
    };
    static uint32_t Column(int64_t y, int64_t z);
    uint32_t Bucket(int64_t x, int64_t y, int64_t z) const;
    // The slot of a cell: in the box table, or its bucket.
    uint32_t Slot(const Cell &c) const;
    void Build(const PairInput &in, const PairSettings &s);
    void Fill(const PairInput &in, const PairSettings &s, PairAccumulator *acc, int from, int to,
              std::vector<int> &hits) const;
    // The members of buckets [from, to) in column (y, z) within one cell of mx
    // along x that pass the box and distance tests.
    void Look(const PairInput &in, const PairSettings &s, const Member &mx, int64_t y, int64_t z, int from, int to,
              std::vector<int> &hits) const;

    // Kept between calls, so that a grid used frame after frame does not
    // allocate again.
    std::vector<uint8_t> placed;   // per participant: in the grid
    std::vector<Cell> cells;       // per participant in the grid
    std::vector<int> bucketStart;  // slot count + 1 offsets into members
    std::vector<int> fill;
    std::vector<Member> members;  // in bucket order, ascending index within a bucket
    std::vector<int> hits;
    uint32_t bucketMask = 0;
    bool dense = false;  // the box table
    Cell origin, dims;   // of the box table
};
