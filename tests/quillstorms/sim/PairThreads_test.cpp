// The threads of the pair pass: one pool for every system, made for frames
// with pair terms only and ended with the last system that used it; and a
// threaded frame that Escape ends, which leaves every particle finite and
// whose next restart gives the bits of one thread.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "tests/quillstorms/SimFixture.h"
#include "tests/quillstorms/sim/ModuleThreads.h"
#include "tests/quillstorms/sim/PairFixture.h"
#include "host/mesh.h"
#include "host/geomobject.h"

namespace {

// Every thread the module makes in this process, from the program's start on.
const bool watching = (ParticleModuleThreads(), true);

int ModuleThreads() {
    return ParticleModuleThreads().Live();
}

class PairThreads : public SimTest {
protected:
    // A system of n particles in a cloud with a few pairs each, stepped one
    // frame on as many threads as it asks for.
    QuillstormsObject *SteppedSystem(int n, bool pairs, int threads) {
        QuillstormsObject *o =
            PairSystem(pairs ? 100.0f : 0.0f, pairs ? 0.5f : 0.0f, 2.4f, QuillstormsObject::PAIRS_GRID, threads);
        PlaceCloud(o, MakeCloud(n, 100.0f * std::cbrt(float(n) / 70536.0f), 2.4f, unsigned(n), false));
        o->valid = TRUE;
        o->UpdateParticles(160, nullptr);
        return o;
    }
    static int Processors() { return ProcessProcessors(); }
};

TEST_F(PairThreads, TwelveSystemsWithPairsShareAtMostProcessorsLessOneThreadsUntilTheLastGoes) {
    const int before = ModuleThreads();
    std::vector<QuillstormsObject *> systems;
    for (int k = 0; k < 12; ++k)
        systems.push_back(SteppedSystem(4096, true, 64));  // each asks for twice the processors
    const int added = ModuleThreads() - before;
    EXPECT_LE(added, Processors() - 1);
    if (Processors() > 1) {
        EXPECT_GT(added + before, 0) << "the count sees the pool's helpers";
    }
    for (QuillstormsObject *o : systems)
        delete o;
    // The threads are asked to end and end on their own.
    EXPECT_TRUE(ParticleModuleThreads().WaitUntilAtMost(before, 60));
}

TEST(ModuleThreadCount, FollowsEveryWayTheModuleHasThreadsStarted) {
    // The module starts its threads itself, through the imports the count
    // follows; nothing of it asks for threads that others would start for it.
    HMODULE module = GetModuleHandleA("quillstorms.dlo");
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(ParticleModuleThreads().Follows());
    for (const char *name : kThreadsStartedElsewhere)
        EXPECT_FALSE(ImportsFunction(module, name)) << name;
}

TEST(PairPoolEnd, EndedAndStartedAgainRightAfterPassesItLosesNoHelper) {
    // The pool's helpers are made by a grid's first pass on several threads
    // and asked to end as soon as the last grid goes: over and over, right
    // after passes that helpers may join late. Every pass keeps the bits of
    // the direct loop (a helper that joined a pass under a slot another has
    // would change them), and in the end every helper has ended (one that
    // took its request to end for a job would wait for ever).
    Cloud c = MakeCloud(3000, 40.0f, 2.5f, 31u, false);
    PairSettings s = MakePairSettings(1.0f, 100.0f, 0.7f, 2.5f);
    std::vector<PairAccumulator> direct(c.pos.size()), entries(c.pos.size());
    AccumulatePairs(c.Input(), s, direct.data());
    const int before = ModuleThreads();
    const int started = ParticleModuleThreads().Started();
    int differing = 0;
    for (int round = 0; round < 300; ++round) {
        PairGrid grid;
        for (int pass = 0; pass < 1 + round % 3; ++pass) {
            grid.Accumulate(c.Input(), s, entries.data(), 8);
            for (size_t i = 0; i < c.pos.size(); ++i)
                differing += !SameBits(direct[i], entries[i]);
        }
    }
    EXPECT_EQ(differing, 0);
    if (ProcessProcessors() > 1) {
        EXPECT_GT(ParticleModuleThreads().Started(), started) << "the rounds made helpers";
    }
    EXPECT_TRUE(ParticleModuleThreads().WaitUntilAtMost(before, 60)) << ModuleThreads() << " still run";
}

TEST_F(PairThreads, ASystemWithoutPairsAddsNoThread) {
    const int before = ModuleThreads();
    QuillstormsObject *o = SteppedSystem(17000, false, 0);
    EXPECT_LE(ModuleThreads(), before);
    delete o;
}

TEST_F(PairThreads, AThreadedFrameEndedByEscapeLeavesFiniteParticlesAndARestartGivesTheBitsOfOneThread) {
    TriObject *tri = CreateNewTriObject();
    MakeSphereMesh(tri->mesh, 10.0f, 8);
    INode *sphere = NewNode("sphere", tri);
    obj->emitterHolder.SetEmitter(sphere);
    block()->SetValue(PID_LIFE_TIME, 0, 2.0f);
    block()->SetValue(PID_BIRTH_TYPE, 0, 0);
    block()->SetValue(PID_RATE, 0, 1200.0f);
    block()->SetValue(PID_SPEED_VARIATION, 0, 40.0f);
    block()->SetValue(PID_DIRECTION_VARIATION, 0, 20.0f);
    block()->SetValue(PID_REPULSION, 0, 50.0f);
    block()->SetValue(PID_BOUNCE, 0, 0.5f);
    block()->SetValue(PID_RADIUS, 0, 3.0f);
    block()->SetValue(PID_FRICTION, 0, 0.5f);
    KeyFireOn(160);
    const TimeValue last = 20 * 160;
    // Finished on one thread, and the polls of the last frame on four.
    obj->pairThreads = 1;
    obj->valid = FALSE;
    obj->UpdateParticles(last, nullptr);
    const std::vector<uint8_t> one = Tables(obj);
    const int live = obj->step.LiveCount();
    ASSERT_GT(live, 100);
    // The last frame again, from the one before, on four threads.
    auto lastFrame = [&](EscapeAt &esc) {
        obj->pairThreads = 4;
        obj->valid = FALSE;
        obj->UpdateParticles(last - 160, nullptr);
        SetEscapeFeed(&EscapeAt::Feed, &esc);
        obj->UpdateParticles(last, nullptr);
        SetEscapeFeed(nullptr, nullptr);
    };
    EscapeAt count{INT_MAX};
    lastFrame(count);
    ASSERT_TRUE(Tables(obj) == one) << "a finished frame has the bits of one thread";
    // The final pass polls once per live particle, after the one poll of the
    // threaded participant pass: Escape there, and halfway through the final pass.
    for (int downFrom : {count.polls - live, count.polls - live / 2}) {
        SCOPED_TRACE(downFrom);
        EscapeAt esc{downFrom};
        lastFrame(esc);
        EXPECT_EQ(esc.polls, downFrom) << "ended at that poll";
        EXPECT_TRUE(obj->valid);
        EXPECT_EQ(obj->tvalid, last);
        EXPECT_FALSE(Tables(obj) == one) << "the frame was not finished";
        int notFinite = 0;
        for (int i = 0; i < obj->parts.Count(); ++i) {
            const ParticleRecord &r = obj->step.Records()[i];
            notFinite += !IsFinite(obj->parts.points[i]) || !IsFinite(obj->parts.vels[i]) ||
                         !std::isfinite(r.spinRate) || !IsFinite(r.spinAxis);
            for (int row = 0; row < 4; ++row)
                notFinite += !IsFinite(r.tm.GetRow(row));
        }
        EXPECT_EQ(notFinite, 0);
        obj->valid = FALSE;
        obj->UpdateParticles(last, nullptr);
        EXPECT_TRUE(Tables(obj) == one) << "the restart";
    }
    obj->emitterHolder.SetEmitter(nullptr);
}

}  // namespace
