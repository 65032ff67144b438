// The grid of the pair pass: the pairs it finds at the edges of its cells
// and of what floats can hold, its entries beside the direct loop's on every
// number of threads, and how few participants it tests per pair it finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "tests/quillstorms/sim/ModuleThreads.h"
#include "tests/quillstorms/sim/PairFixture.h"
#include "quillstorms/sim/PairPass.h"

namespace {

struct Participants {
    std::vector<Point3> pos, vel;
    std::vector<uint8_t> active;
    void Add(const Point3 &p, const Point3 &v = Point3(0.01f, -0.02f, 0.005f), bool on = true) {
        pos.push_back(p);
        vel.push_back(v);
        active.push_back(on ? 1 : 0);
    }
    PairInput Input() const { return {pos.data(), vel.data(), active.data(), int(pos.size())}; }
};

// The grid's entries on every number of threads (one grid used again and
// again, and a fresh one) against the direct loop's; answers the direct
// loop's entries.
std::vector<PairAccumulator> ExpectDirectBits(const Participants &c, const PairSettings &s, const char *what) {
    int n = int(c.pos.size());
    std::vector<PairAccumulator> direct(n);
    AccumulatePairs(c.Input(), s, direct.data());
    PairGrid kept;
    for (int threads : {1, 2, 3, 8, 64, 0}) {
        for (PairGrid *grid : {&kept, &kept}) {
            std::vector<PairAccumulator> entries(n);
            grid->Accumulate(c.Input(), s, entries.data(), threads);
            int differing = 0;
            for (int i = 0; i < n; ++i)
                differing += !SameBits(direct[i], entries[i]);
            EXPECT_EQ(differing, 0) << what << ", " << threads << " threads";
        }
        std::vector<PairAccumulator> entries(n);
        PairGrid().Accumulate(c.Input(), s, entries.data(), threads);
        for (int i = 0; i < n; ++i)
            EXPECT_TRUE(SameBits(direct[i], entries[i])) << what << ", fresh grid, " << threads << " threads, " << i;
    }
    return direct;
}

TEST(PairGrid, FindsThePairsAtTheReachAroundEachParticipant) {
    // "Radius" 1, partners around a centre in every direction: 6 exactly 1
    // away along the axes (the sums are exact), 12 on diagonals 0.6, 0.8 of
    // the three planes (1 away, give or take a rounding that the distance
    // test decides alike in both passes) and 6 at 1.0001, which the box test
    // refuses: the centre has 6 to 18 neighbours.
    Participants c;
    const Point3 centre(3.0f, 2.0f, -1.0f);
    c.Add(centre);
    for (float a : {1.0f, -1.0f}) {
        c.Add(centre + Point3(0.0f, a, 0.0f));
        c.Add(centre + Point3(0.0f, 0.0f, a));
        c.Add(centre + Point3(0.0f, a * 0.6f, a * 0.8f));
        c.Add(centre + Point3(0.0f, a * 0.8f, -a * 0.6f));
        c.Add(centre + Point3(a * 0.6f, 0.0f, a * 0.8f));
        c.Add(centre + Point3(a * 0.8f, a * 0.6f, 0.0f));
        c.Add(centre + Point3(-a * 0.6f, 0.0f, a * 0.8f));
        c.Add(centre + Point3(a * 0.6f, -a * 0.8f, 0.0f));
        c.Add(centre + Point3(a, 0.0f, 0.0f));
        c.Add(centre + Point3(0.0f, a * 1.0001f, 0.0f));
        c.Add(centre + Point3(0.0f, 0.0f, a * 1.0001f));
        c.Add(centre + Point3(a * 1.0001f, 0.0f, 0.0f));
    }
    PairSettings s = MakePairSettings(1.0f, 100.0f, 1.0f, 1.0f);
    std::vector<PairAccumulator> direct = ExpectDirectBits(c, s, "around a centre");
    EXPECT_GE(direct[0].neighbours, 6);
    EXPECT_LE(direct[0].neighbours, 18);
}

TEST(PairGrid, FindsEveryPairAcrossTheHalvesOfItsCells) {
    // A participant looks only into the cells beside the half of its own
    // cell that it lies in. Centres on either side of a half and of a cell's
    // edge, along every axis, each with partners just inside and just
    // outside "Radius" along the axes and the diagonals: the grid must find
    // what the direct loop finds. (The cells are a little over twice
    // "Radius" wide.)
    const float radius = 1.0f, width = 2.0f * radius * (1.0f + 1.0f / 256.0f);
    const float at[] = {0.001f, 0.499f, 0.5f, 0.501f, 0.999f};
    Participants c;
    int centre = 0;
    for (float fx : at)
        for (float fy : at)
            for (float fz : at) {
                // Each centre in cells of its own, 4 cells from the next.
                int k = centre++;
                Point3 cell(float(k % 5 * 4), float(k / 5 % 5 * 4 - 3), float(k / 25 * 4 - 9));
                Point3 p = (cell + Point3(fx, fy, fz)) * width;
                c.Add(p);
                for (float reach : {radius * 0.999f, radius * 1.001f})
                    for (int dz = -1; dz <= 1; ++dz)
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx)
                                if (dx != 0 || dy != 0 || dz != 0)
                                    c.Add(p + Normalize(Point3(float(dx), float(dy), float(dz))) * reach);
            }
    PairSettings s = MakePairSettings(1.0f, 100.0f, 0.5f, radius);
    std::vector<PairAccumulator> direct = ExpectDirectBits(c, s, "across the halves");
    // Every centre has its 26 partners just inside.
    for (size_t i = 0; i < c.pos.size(); i += 53)
        EXPECT_GE(direct[i].neighbours, 26) << i;
}

TEST(PairGrid, KeepsTheDirectLoopsBitsWhereFloatsRunOut) {
    struct Case {
        const char *what;
        float radius;
        std::vector<Point3> at;
        int pairs;  // worked out in the comment above each
    };
    const float inf = INFINITY;
    Case cases[] = {
        // "Radius" 1e20: its square is no float, so every pair inside the
        // box of half-extent 1e20 passes the distance test (d2 <= inf), here
        // the corner at 0.9e20 along every axis (1.56e20 away) too: 1 pair.
        {"square of Radius too large",
         1e20f,
         {Point3(0.0f, 0.0f, 0.0f), Point3(9e19f, 9e19f, 9e19f), Point3(0.0f, 3e20f, 0.0f)},
         1},
        // An endless "Radius" pairs everything that has a distance: the two
        // at (0,0,0) have none; each pairs with the other two, and those
        // two with each other: 5 pairs.
        {"endless Radius",
         inf,
         {Point3(0.0f, 0.0f, 0.0f), Point3(1e30f, 0.0f, 0.0f), Point3(0.0f, -1e30f, 1.0f), Point3(0.0f, 0.0f, 0.0f)},
         5},
        // 1e-20: a square of 1e-40, below the normal floats. Around the
        // origin, 1e-20 along x (the same square as "Radius": within) and
        // (0, 0.5e-20, 0.5e-20) are within, 2e-20 along y is not, nor are
        // the others with each other (1.22e-20 and more apart); the two at
        // (1,1,1) have no distance: 2 pairs.
        {"tiny Radius",
         1e-20f,
         {Point3(1.0f, 1.0f, 1.0f), Point3(1.0f, 1.0f, 1.0f), Point3(0.0f, 0.0f, 0.0f), Point3(1e-20f, 0.0f, 0.0f),
          Point3(0.0f, 0.5e-20f, 0.5e-20f), Point3(0.0f, 2e-20f, 0.0f)},
         2},
        // Far out, where the cells are merged: equal y and z, x 1 apart
        // (1 pair), and a float step away in y, which is far beyond "Radius".
        {"beyond the cells",
         2.0f,
         {Point3(5.0f, 1e30f, -1e30f), Point3(6.0f, 1e30f, -1e30f), Point3(5.0f, std::nextafter(1e30f, inf), -1e30f)},
         1},
    };
    for (const Case &k : cases) {
        Participants c;
        for (const Point3 &p : k.at)
            c.Add(p, Point3(0.3f, 0.1f, -0.2f));
        PairSettings s = MakePairSettings(1.0f, 100.0f, 0.5f, k.radius);
        std::vector<PairAccumulator> direct = ExpectDirectBits(c, s, k.what);
        EXPECT_EQ(PairsOf(direct), k.pairs) << k.what;
    }
}

TEST(PairGrid, HashedCellsAndCrowdsKeepTheBits) {
    // A wide cloud with a far outlier (the cells are hashed), a crowd in
    // one row of cells along x, inactive participants and positions that
    // are not numbers among them. One more row holds 40 pairs 0.5 apart
    // along x, each pair 1e5 from the next.
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> u(-30.0f, 30.0f), w(-1.0f, 1.0f);
    Participants c;
    for (int i = 0; i < 2500; ++i) {
        Point3 p(u(gen), u(gen), u(gen));
        if (i % 5 == 0)
            p = Point3(u(gen), 0.1f, 0.2f);  // the crowded row along x
        if (i == 99)
            p = Point3(0.0f, 1e25f, 0.0f);
        if (i % 97 == 3)
            p.z = NAN;
        c.Add(p, Point3(w(gen), w(gen), w(gen)) * 0.01f, i % 13 != 6);
    }
    const int firstFar = int(c.pos.size());
    for (int k = 0; k < 40; ++k)
        for (float dx : {0.0f, 0.5f})
            c.Add(Point3(1e5f * float(k) + dx, 45.1f, 45.2f), Point3(w(gen), w(gen), w(gen)) * 0.01f);
    for (float repulsion : {0.0f, 50.0f})
        for (float bounce : {0.0f, 0.7f}) {
            if (repulsion == 0.0f && bounce == 0.0f)
                continue;
            std::vector<PairAccumulator> direct =
                ExpectDirectBits(c, MakePairSettings(1.0f, repulsion, bounce, 1.5f), "hashed and crowded");
            if (repulsion != 0.0f) {
                EXPECT_GT(PairsOf(direct), 1000) << "the crowd pairs";
                for (int i = firstFar; i < int(c.pos.size()); ++i)
                    EXPECT_EQ(direct[i].neighbours, 1) << "far along x, " << i;
            }
        }
}

TEST(PairGrid, TestsAtMostThreeParticipantsPerPairItFinds) {
    // An even cloud with about 4 others within "Radius" of each: only the
    // participants inside a window a hair wider than "Radius" are tested
    // for their distance, of the eight cells around each (15 times the
    // volume of the sphere of "Radius"). The pairs found are the direct
    // loop's, counted from both sides.
    std::mt19937 gen(3);
    const float extent = 40.0f, radius = 2.0f;
    std::uniform_real_distribution<float> u(0.0f, extent);
    Participants c;
    int n = int(4.0 / (4.18879 * radius * radius * radius) * extent * extent * extent);
    for (int i = 0; i < n; ++i)
        c.Add(Point3(u(gen), u(gen), u(gen)));
    PairSettings s = MakePairSettings(1.0f, 100.0f, 0.0f, radius);
    std::vector<PairAccumulator> direct(n), grid(n);
    AccumulatePairs(c.Input(), s, direct.data());
    // The threads a pass shares its work among are at most the processors
    // the process has.
    const int processors = ProcessProcessors();
    PairGrid g;
    for (int threads : {1, 4}) {
        g.Accumulate(c.Input(), s, grid.data(), threads);
        EXPECT_EQ(g.LastScan().neighbours, 2 * int64_t(PairsOf(direct)));
        EXPECT_GT(g.LastScan().neighbours, 3 * int64_t(n));
        EXPECT_LE(double(g.LastScan().candidates), 3.0 * double(g.LastScan().neighbours)) << threads << " threads";
        EXPECT_EQ(g.LastScan().threads, std::min(threads, processors));
    }
    // Left to itself, the grid takes every processor, but no more than one
    // per kPerThread participants.
    g.Accumulate(c.Input(), s, grid.data(), 0);
    EXPECT_EQ(g.LastScan().threads, std::min(processors, n / PairGrid::kPerThread));
}

TEST(PairGrid, ALargeRunFillsItsTablesInSharesWithTheBitsOfOneThread) {
    // Enough participants that the tables are filled on the threads too,
    // with inactive ones and positions that are not numbers among them.
    std::mt19937 gen(11);
    const int n = PairGrid::kShareTables + 5000;
    // As dense as 70,536 participants in a cube of 100: a few pairs each.
    const float extent = 100.0f * std::cbrt(float(n) / 70536.0f);
    std::uniform_real_distribution<float> u(0.0f, extent), w(-1.0f, 1.0f);
    Participants c;
    for (int i = 0; i < n; ++i) {
        Point3 p(u(gen), u(gen), u(gen));
        if (i % 101 == 7)
            p.x = NAN;
        c.Add(p, Point3(w(gen), w(gen), w(gen)) * 0.01f, i % 11 != 3);
    }
    PairSettings s = MakePairSettings(1.0f, 100.0f, 0.5f, 2.4f);
    // One grid through every cloud: each pass divides its cells among the
    // threads as the members of the pass before lay, which here lay
    // elsewhere (the whole cloud moved; then half of it far away, where the
    // cells are hashed).
    PairGrid g;
    const Point3 moves[] = {Point3(0.0f, 0.0f, 0.0f), Point3(37.0f, -23.0f, 11.0f), Point3(0.0f, 0.0f, 0.0f),
                            Point3(9000.0f, 0.0f, -7000.0f)};
    for (int m = 0; m < 4; ++m) {
        for (int i = m == 3 ? n / 2 : 0; i < n; ++i)
            c.pos[i] += moves[m];
        std::vector<PairAccumulator> one(n), many(n);
        PairGrid().Accumulate(c.Input(), s, one.data(), 1);
        ASSERT_GT(PairsOf(one), n / 2) << "the cloud has pairs to compare";
        for (int threads : {8, 3, 8, 8, 1, 8}) {
            g.Accumulate(c.Input(), s, many.data(), threads);
            int differing = 0;
            for (int i = 0; i < n; ++i)
                differing += !SameBits(one[i], many[i]);
            EXPECT_EQ(differing, 0) << "cloud " << m << ", " << threads << " threads";
        }
    }
}

TEST(PairGrid, ACopyPassesOnItsOwn) {
    Participants c;
    for (int i = 0; i < 3000; ++i)
        c.Add(Point3(float(i % 30), float(i / 30 % 10), float(i / 300)) * 0.7f);
    PairSettings s = MakePairSettings(1.0f, 100.0f, 0.5f, 1.0f);
    std::vector<PairAccumulator> direct(c.pos.size()), a(c.pos.size()), b(c.pos.size());
    AccumulatePairs(c.Input(), s, direct.data());
    PairGrid first;
    first.Accumulate(c.Input(), s, a.data(), 4);
    PairGrid second(first);
    first = second;
    second.Accumulate(c.Input(), s, b.data(), 4);
    first.Accumulate(c.Input(), s, a.data(), 3);
    for (size_t i = 0; i < c.pos.size(); ++i) {
        ASSERT_TRUE(SameBits(direct[i], a[i])) << i;
        ASSERT_TRUE(SameBits(direct[i], b[i])) << i;
    }
}

}  // namespace
