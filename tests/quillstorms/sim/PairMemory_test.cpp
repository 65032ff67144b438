// The pair pass without the memory it asks for: the grid falls back to the
// direct loop, which stops at Escape; a frame without its participants'
// tables still gets its pair terms; and nothing of the pass throws back into
// the host when memory runs out.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "tests/quillstorms/SimFixture.h"
#include "tests/quillstorms/sim/ModuleBudget.h"
#include "tests/quillstorms/sim/ModuleMemory.h"
#include "tests/quillstorms/sim/PairFixture.h"

namespace {

TEST(PairGridMemory, WithoutItsTablesTheGridFillsTheDirectLoopsEntries) {
    Cloud c = MakeCloud(3000, 40.0f, 2.5f, 21u, true);
    PairSettings s = MakePairSettings(1.0f, 100.0f, 0.7f, 2.5f);
    std::vector<PairAccumulator> direct(c.pos.size()), entries(c.pos.size());
    AccumulatePairs(c.Input(), s, direct.data());
    ASSERT_GT(PairsOf(direct), 100);
    for (int threads : {1, 4}) {
        PairGrid grid;
        RefusedModuleMemory none({}, 1024);
        EXPECT_TRUE(grid.Accumulate(c.Input(), s, entries.data(), threads));
        EXPECT_GT(none.Refused(), 0);
        int differing = 0;
        for (size_t i = 0; i < c.pos.size(); ++i)
            differing += !SameBits(direct[i], entries[i]);
        EXPECT_EQ(differing, 0) << threads << " threads";
    }
}

TEST(PairGridMemory, WithoutItsTablesALargeRunStopsAtEscape) {
    // 40,000 participants, a few pairs each: the direct loop would take
    // seconds. With Escape down it stops at its first poll, before any pair.
    const int n = 40000;
    Cloud c = MakeCloud(n, 100.0f * std::cbrt(float(n) / 70536.0f), 2.4f, 5u, false);
    PairSettings s = MakePairSettings(1.0f, 100.0f, 0.5f, 2.4f);
    std::vector<PairAccumulator> entries(n);
    EscapeAt esc{1};
    SetEscapeFeed(&EscapeAt::Feed, &esc);
    bool finished;
    {
        PairGrid grid;
        RefusedModuleMemory none({}, 1024);
        finished = grid.Accumulate(c.Input(), s, entries.data(), 4);
        EXPECT_GT(none.Refused(), 0);
    }
    SetEscapeFeed(nullptr, nullptr);
    EXPECT_FALSE(finished);
    EXPECT_EQ(esc.polls, 1);
    EXPECT_EQ(PairsOf(entries), 0);
}

class PairFrameMemory : public SimTest {
protected:
    void TearDown() override {
        for (QuillstormsObject *o : systems)
            delete o;
        SimTest::TearDown();
    }
    // A system of the cloud's particles with repulsion, bounce and friction.
    QuillstormsObject *System(const Cloud &c, QuillstormsObject::PairPassKind kind, int threads, bool pairs = true) {
        QuillstormsObject *o = PairSystem(pairs ? 100.0f : 0.0f, pairs ? 0.7f : 0.0f, 3.0f, kind, threads);
        systems.push_back(o);
        PlaceCloud(o, c);
        return o;
    }
    static bool SameVelocities(QuillstormsObject *a, QuillstormsObject *b) {
        int n = a->parts.vels.Count();
        return n == b->parts.vels.Count() &&
               std::memcmp(a->parts.vels.Addr(0), b->parts.vels.Addr(0), sizeof(Point3) * n) == 0;
    }
    std::vector<QuillstormsObject *> systems;
};

TEST_F(PairFrameMemory, AFrameWithoutItsTablesGetsItsPairTermsFromTheDirectLoop) {
    // Without the tables of the participants' positions and velocities the
    // direct loop reads the particles where they are, into the entries
    // alone: the same bits. Without the entries too, the frame goes on
    // without pair terms.
    const int n = 600;
    Cloud c = MakeCloud(n, 20.0f, 3.0f, 8u, false);
    const size_t positions = sizeof(Point3) * n, entries = sizeof(PairAccumulator) * n;
    struct Case {
        const char *what;
        std::vector<size_t> refused;
        bool pairTerms;
    } cases[] = {
        {"no positions", {positions}, true},
        {"no positions, no entries", {positions, entries}, false},
    };
    for (QuillstormsObject::PairPassKind kind : {QuillstormsObject::PAIRS_GRID, QuillstormsObject::PAIRS_DIRECT})
        for (const Case &k : cases) {
            SCOPED_TRACE(k.what);
            QuillstormsObject *refused = System(c, kind, 1);
            {
                RefusedModuleMemory out(k.refused);
                refused->valid = TRUE;
                EXPECT_NO_THROW(refused->UpdateParticles(160, nullptr));
                EXPECT_GT(out.Refused(), 0);
            }
            QuillstormsObject *plain = System(c, kind, 1, k.pairTerms);
            plain->valid = TRUE;
            plain->UpdateParticles(160, nullptr);
            EXPECT_TRUE(SameVelocities(refused, plain)) << kind;
            EXPECT_EQ(refused->tvalid, 160);
        }
    // The pair terms change the frame.
    EXPECT_FALSE(SameVelocities(systems[1], systems[3]));
}

TEST_F(PairFrameMemory, UnderABudgetForTheEntriesAloneAFrameKeepsItsPairTerms) {
    // The module may take 50 bytes a participant for the frame: room for the
    // entries, not for them beside the participants' positions, velocities
    // and flags. What it took of those tables is given back for the direct
    // loop, which needs the entries alone: the bits of a frame with memory.
    const int n = 600;
    const size_t perParticipant = 50;
    static_assert(sizeof(PairAccumulator) <= perParticipant, "room for the entries");
    static_assert(sizeof(PairAccumulator) + 2 * sizeof(Point3) + 1 > perParticipant, "not for every table");
    Cloud c = MakeCloud(n, 20.0f, 3.0f, 9u, false);
    for (QuillstormsObject::PairPassKind kind : {QuillstormsObject::PAIRS_GRID, QuillstormsObject::PAIRS_DIRECT}) {
        QuillstormsObject *budgeted = System(c, kind, 1);
        {
            ModuleMemoryBudget budget(perParticipant * n);
            budgeted->valid = TRUE;
            EXPECT_NO_THROW(budgeted->UpdateParticles(160, nullptr));
            EXPECT_GT(budget.Refused(), 0) << "the tables beside the entries";
        }
        QuillstormsObject *plain = System(c, kind, 1);
        plain->valid = TRUE;
        plain->UpdateParticles(160, nullptr);
        QuillstormsObject *without = System(c, kind, 1, false);
        without->valid = TRUE;
        without->UpdateParticles(160, nullptr);
        EXPECT_TRUE(SameVelocities(budgeted, plain)) << kind;
        EXPECT_FALSE(SameVelocities(plain, without)) << "the pair terms change the frame";
        EXPECT_EQ(budgeted->tvalid, 160);
    }
}

TEST(PairFrameTables, TablesThatGrowNeedRoomOnlyForTheirNewSize) {
    // A frame's tables are written whole before every pass: what they held
    // for the frame before is not needed when they grow. So a frame that had
    // 800 participants and now has 1000 needs no more memory than the tables
    // of 1000 (every table), or the entries of 1000 alone. (Each budget
    // leaves room for the exception that says a table did not fit.)
    const int before = 800, now = 1000;
    const size_t row = sizeof(PairAccumulator) + 2 * sizeof(Point3) + sizeof(uint8_t), room = 1024;
    static_assert(sizeof(PairAccumulator) * 1000 <= (sizeof(PairAccumulator) + 2 * sizeof(Point3) + 1) * 800,
                  "the budget of the tables of 800 holds the entries of 1000");
    const struct {
        size_t budget;
        bool every;  // every table of the new size fits, or the entries alone
    } cases[] = {{row * now + room, true}, {row * before + room, false}};
    // The module's first exception on a thread sets up what it needs, from
    // the module's memory: once, before the budgets.
    PairFrame first;
    EXPECT_FALSE(first.Resize(INT_MAX));
    for (const auto &k : cases) {
        SCOPED_TRACE(k.budget);
        PairFrame frame;
        ModuleMemoryBudget budget(k.budget);
        ASSERT_TRUE(frame.Resize(before));
        if (k.every) {
            EXPECT_TRUE(frame.Resize(now));
            EXPECT_EQ(frame.pos.size(), size_t(now));
            EXPECT_EQ(frame.active.size(), size_t(now));
        } else {
            EXPECT_FALSE(frame.Resize(now));
            EXPECT_TRUE(frame.ResizeEntries(now)) << "the entries of the direct loop";
        }
        EXPECT_EQ(frame.acc.size(), size_t(now));
    }
}

TEST_F(PairFrameMemory, AThreadedFrameWithoutMemoryThrowsNothingAndKeepsItsBits) {
    // The second frame finds no table (nothing of 1024 bytes or more) and
    // none of the small blocks in which a function object keeps what its
    // work refers to: the grid falls back to the direct loop, and the
    // threads change the particles as before.
    Cloud c = MakeCloud(3000, 40.0f, 3.0f, 12u, false);
    QuillstormsObject *plain = System(c, QuillstormsObject::PAIRS_GRID, 4);
    QuillstormsObject *refused = System(c, QuillstormsObject::PAIRS_GRID, 4);
    for (QuillstormsObject *o : {plain, refused}) {
        o->valid = TRUE;
        o->UpdateParticles(160, nullptr);
    }
    plain->UpdateParticles(320, nullptr);
    {
        // The first exception of this thread in the module is met before,
        // where the runtime finds the memory it sets up for it.
        RefusedModuleMemory tables({}, 1024);
        std::vector<PairAccumulator> entries(c.pos.size());
        PairGrid().Accumulate(c.Input(), MakePairSettings(1.0f, 1.0f, 0.0f, 3.0f), entries.data(), 1);
        ASSERT_GT(tables.Refused(), 0);
    }
    {
        RefusedModuleMemory none({24, 32}, 1024);
        EXPECT_NO_THROW(refused->UpdateParticles(320, nullptr));
        EXPECT_GT(none.Refused(), 0);
    }
    EXPECT_EQ(refused->tvalid, 320);
    EXPECT_TRUE(Tables(refused) == Tables(plain));
}

}  // namespace
